# Writes one variant of an extension: cmake -DBODY=kova-windows.js
# -DWRAPPER=extension-NN.js.in -DOUTPUT=.../extension.js -P assemble.cmake
# The wrapper's first line is the license's SPDX line; the body's own is
# left out, so that the variant has that line once, at its top.
file(READ ${BODY} KOVA_EXTENSION_BODY)
string(REGEX REPLACE "^// SPDX-License-Identifier: [^\n]*\n" "" KOVA_EXTENSION_BODY
  "${KOVA_EXTENSION_BODY}")
configure_file(${WRAPPER} ${OUTPUT} @ONLY)
