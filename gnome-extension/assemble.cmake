# Writes one variant of an extension: cmake -DBODY=kova-windows.js
# -DWRAPPER=extension-NN.js.in -DOUTPUT=.../extension.js -P assemble.cmake
file(READ ${BODY} KOVA_EXTENSION_BODY)
configure_file(${WRAPPER} ${OUTPUT} @ONLY)
