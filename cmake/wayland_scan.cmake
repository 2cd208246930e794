# cmake -DSCANNER=wayland-scanner -DXML=protocol.xml -DHEADER=name-client-protocol.h
#   -DCODE=name-protocol.c -DLOG=name-scanner.log -P wayland_scan.cmake:
# the client header and the code of one protocol; with -DSIDE=server the
# server's header instead, and with no CODE no code. What the scanner says
# goes to LOG, not to the build's output: Debian's own XML of some
# protocols draws "since version not increasing" warnings on every build,
# which are not kova's to mend. A failure shows it whole.
if(NOT SIDE)
  set(SIDE client)
endif()
execute_process(COMMAND ${SCANNER} ${SIDE}-header ${XML} ${HEADER}
  RESULT_VARIABLE header_result ERROR_VARIABLE header_said OUTPUT_VARIABLE header_said)
set(code_result 0)
if(CODE)
  execute_process(COMMAND ${SCANNER} private-code ${XML} ${CODE}
    RESULT_VARIABLE code_result ERROR_VARIABLE code_said OUTPUT_VARIABLE code_said)
endif()
file(WRITE ${LOG} "${header_said}${code_said}")
if(NOT header_result EQUAL 0 OR NOT code_result EQUAL 0)
  message(FATAL_ERROR "wayland-scanner failed on ${XML}:\n${header_said}${code_said}")
endif()
