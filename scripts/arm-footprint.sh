#!/bin/sh
# Reports the engine's static memory and code size on the console's CPU, from
# the bare-metal ARM build: by subsystem, the largest tables by name, and the
# whole linked program.
# Usage: scripts/arm-footprint.sh [BUILD_DIR] [TABLES]
#   BUILD_DIR  the bare-metal build (default build-arm-eabi; scripts/build-console-cpu.sh makes it)
#   TABLES     how many of the largest tables to name (default 20)
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build-arm-eabi}
TABLES=${2:-20}
OBJDIR="$BUILD/CMakeFiles/kestal_engine.dir/src"
PROGRAM="$BUILD/console_link_check"
if [ ! -d "$OBJDIR" ] || [ ! -f "$PROGRAM" ]; then
  echo "arm-footprint: no bare-metal build in $BUILD (run scripts/build-console-cpu.sh)" >&2
  exit 1
fi

OBJECTS=$(find "$OBJDIR" -name '*.obj' | sort)

# The subsystem of an object is its folder under src/.
subsystem_of() {
  echo "$1" | sed "s|^$OBJDIR/||; s|/.*||"
}

echo "Engine footprint on ARMv6K ($(arm-none-eabi-g++ -dumpversion), bare metal, newlib)"
echo
echo "By subsystem, bytes (code: machine code; const: read-only data; data: initialised; bss: zeroed)"
for obj in $OBJECTS; do
  sub=$(subsystem_of "$obj")
  arm-none-eabi-size -A "$obj" | awk -v group="$sub" '
    $1 ~ /^\.text/   { code += $2 }
    $1 ~ /^\.rodata/ { ro += $2 }
    $1 ~ /^\.data/   { data += $2 }
    $1 ~ /^\.bss/    { bss += $2 }
    END { print group, code + 0, ro + 0, data + 0, bss + 0 }'
done | awk '
  { code[$1] += $2; ro[$1] += $3; data[$1] += $4; bss[$1] += $5 }
  END {
    printf "%-10s %10s %10s %10s %10s %10s\n", "subsystem", "code", "const", "data", "bss", "static"
    for (s in code) {
      printf "%-10s %10d %10d %10d %10d %10d\n", s, code[s], ro[s], data[s], bss[s], data[s] + bss[s] | "sort -k6 -n -r"
      tc += code[s]; tr += ro[s]; td += data[s]; tb += bss[s]
    }
    close("sort -k6 -n -r")
    printf "%-10s %10d %10d %10d %10d %10d\n", "total", tc, tr, td, tb, td + tb
    printf "\nstatic memory (data + bss): %.2f MiB; code: %.1f KiB; read-only data: %.1f KiB\n",
      (td + tb) / 1048576, tc / 1024, tr / 1024
  }'

echo
echo "Source files holding 64 KiB or more of static memory (bytes)"
for obj in $OBJECTS; do
  file=$(echo "$obj" | sed "s|^$OBJDIR/||; s|\.obj\$||")
  arm-none-eabi-size -A "$obj" | awk -v file="$file" '
    $1 ~ /^\.(data|bss)/ { n += $2 }
    END { if (n >= 65536) printf "%10d  src/%s\n", n, file }'
done | sort -k1 -n -r

echo
echo "Largest tables (bytes, subsystem, symbol)"
for obj in $OBJECTS; do
  sub=$(subsystem_of "$obj")
  arm-none-eabi-nm -S -C --radix=d "$obj" | awk -v group="$sub" '
    NF >= 4 && $3 ~ /^[bBdDrR]$/ {
      name = $4; for (i = 5; i <= NF; i++) name = name " " $i
      printf "%d %s %s\n", $2, group, name
    }'
done | sort -k1 -n -r | head -n "$TABLES" | awk '{ size = $1; group = $2; $1 = ""; $2 = ""; sub(/^ +/, ""); printf "%10d  %-10s %s\n", size, group, $0 }'

echo
echo "Linked bare-metal program (engine + newlib + libstdc++ + contract stubs)"
arm-none-eabi-size "$PROGRAM" | awk 'NR == 1 { printf "%10s %10s %10s\n", $1, $2, $3 } NR == 2 { printf "%10d %10d %10d\n", $1, $2, $3 }'
