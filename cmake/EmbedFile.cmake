# Embeds one file into a program as a byte array: run as a script
# (cmake -DSRC=file -DOUT=file.cpp -DNAME=kName -DHEADER=Header.hpp -P this),
# it writes OUT defining `const unsigned char NAME[]` and `const size_t
# NAME##Size` in namespace tool, declared in HEADER.

file(READ "${SRC}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(from "${SRC}" NAME)
file(WRITE "${OUT}.tmp"
  "// ${from}, embedded by cmake/EmbedFile.cmake.\n"
  "// Generated at build time; do not edit.\n\n"
  "#include \"${HEADER}\"\n\n"
  "namespace tool {\n\n"
  "const unsigned char ${NAME}[] = {${bytes}};\n"
  "const size_t ${NAME}Size = ${size};\n\n"
  "} // namespace tool\n")
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")
