# Run by cpack once it has made the package (CPACK_POST_BUILD_SCRIPTS).
# CPack gives every package with a shared library under /usr/lib a
# postinst and a postrm that call ldconfig; kova's package has Debian's
# ldconfig trigger (packaging/triggers) for that, as Debian asks, so the
# package is made again with dpkg-deb without those two scripts. A script
# that holds anything but CPack's ldconfig call stops the build instead.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "[.]deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig-scripts")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}"
    RESULT_VARIABLE extracted ERROR_VARIABLE said)
  if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}: ${said}")
  endif()
  foreach(script postinst postrm)
    if(NOT EXISTS "${tree}/DEBIAN/${script}")
      continue()
    endif()
    file(READ "${tree}/DEBIAN/${script}" text)
    if(NOT text MATCHES "^#!/bin/sh\n+set -e\n+if \\[ \"[$]1\" = \"(configure|remove)\" \\]; then\n[ \t]*ldconfig\nfi\n*$")
      message(FATAL_ERROR "the package's ${script} holds more than CPack's ldconfig call:\n${text}")
    endif()
    file(REMOVE "${tree}/DEBIAN/${script}")
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
    RESULT_VARIABLE built OUTPUT_QUIET ERROR_VARIABLE said)
  file(REMOVE_RECURSE "${tree}")
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not make ${deb} again: ${said}")
  endif()
endforeach()
