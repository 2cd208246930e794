# cmake -DINPUT=file -DOUTPUT=header -DSYMBOL=NAME [-DDROP_COMMENTS=ON]
#   -P embed_text.cmake:
# writes header with `inline constexpr char NAME[]`, the bytes of file and
# a NUL, so that a text of the sources is built into the program and no
# file is installed for it. With DROP_COMMENTS, the lines after the first
# that hold only a // comment are left out: a script that a program hands
# to an interpreter on every request is compiled there each time, its
# comments too.
set(source "${INPUT}")
if(DROP_COMMENTS)
  file(READ "${INPUT}" text)
  string(FIND "${text}" "\n" first_end)
  string(SUBSTRING "${text}" 0 ${first_end} first)
  string(SUBSTRING "${text}" ${first_end} -1 rest)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" rest "${rest}")
  set(source "${OUTPUT}.text")
  file(WRITE "${source}" "${first}${rest}")
endif()
file(READ "${source}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_text.cmake; do not edit.\n"
  "#pragma once\n"
  "inline constexpr char ${SYMBOL}[] = {${bytes}'\\0'};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
if(DROP_COMMENTS)
  file(REMOVE "${source}")
endif()
