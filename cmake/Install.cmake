# What `cmake --install` puts in place, and the Debian package made from the same files.

include(GNUInstallDirs)

install(TARGETS tolvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(NOT CMAKE_CROSSCOMPILING)
  # Each shell's own default folder under the prefix, named as that shell looks for it.
  install(FILES ${TOLVANE_DOCS_DIR}/completions/bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvane-cli)
  install(FILES ${TOLVANE_DOCS_DIR}/completions/zsh
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _tolvane-cli)
  install(FILES ${TOLVANE_DOCS_DIR}/completions/fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME tolvane-cli.fish)
  install(DIRECTORY ${TOLVANE_DOCS_DIR}/man1/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# `cpack -G DEB` in the build tree. The runtime dependencies are computed from the program's
# shared libraries (dpkg-shlibdeps, from dpkg-dev), never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_CONTACT "Tolvane <support@tolvane.com>" CACHE STRING
    "Maintainer named in the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client for the Tolvane portal API")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads and changes the records of the Tolvane portal (sites, units, tenants, locks and\n\
more) over its REST API, one command per run, printing JSON or aligned tables. Includes\n\
manual pages and bash, zsh and fish completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
