# Read by cpack before it packages: a Debian package installs under /usr,
# and the paths that the manual pages name were fixed when the tree was
# configured, so a .deb comes only from a tree configured for /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KOVA_CONFIGURED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "kova: this tree installs under ${CPACK_KOVA_CONFIGURED_PREFIX}; "
    "configure a tree with -DCMAKE_INSTALL_PREFIX=/usr for the Debian package")
endif()
