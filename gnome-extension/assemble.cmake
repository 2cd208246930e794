# Writes one variant of the extension: cmake -DBODY=kova-windows.js
# -DWRAPPER=extension-NN.js.in -DOUTPUT=.../extension.js -P assemble.cmake
file(READ ${BODY} KOVA_WINDOWS_BODY)
configure_file(${WRAPPER} ${OUTPUT} @ONLY)
