# cmake -DINPUT=file -DOUTPUT=header -DSYMBOL=NAME -P embed_text.cmake:
# writes header with `inline constexpr char NAME[]`, the bytes of file and
# a NUL, so that a text of the sources is built into the program and no
# file is installed for it.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_text.cmake; do not edit.\n"
  "#pragma once\n"
  "inline constexpr char ${SYMBOL}[] = {${bytes}'\\0'};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
