# CMake toolchain file: the console's CPU (ARM11, ARMv6K with VFP, ARM
# state, hard-float) under Linux, with Debian's cross GCC, run by qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(KESTAL_CONSOLE_CPU_FLAGS "-march=armv6k -mfpu=vfp -mfloat-abi=hard -marm")
set(CMAKE_C_FLAGS_INIT "${KESTAL_CONSOLE_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KESTAL_CONSOLE_CPU_FLAGS}")

# The armhf libraries of Debian's multi-arch packages.
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "")

# Programs built here run under qemu-arm: test discovery, the tests, and the
# build steps that call our own tools.
find_program(KESTAL_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KESTAL_QEMU_ARM}")
