# Writes one variant of the extension: cmake -DBODY=kova-windows.js
# -DWRAPPER=extension-NN.js.in -DOUTPUT=.../extension.js -P assemble.cmake
# The wrapper's first line is the license's SPDX line; the body's own is
# left out, so that the variant has that line once, at its top.
file(READ ${BODY} KOVA_WINDOWS_BODY)
string(REGEX REPLACE "^// SPDX-License-Identifier: [^\n]*\n" "" KOVA_WINDOWS_BODY
  "${KOVA_WINDOWS_BODY}")
configure_file(${WRAPPER} ${OUTPUT} @ONLY)
