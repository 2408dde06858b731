# What `cmake --install` puts in place, and the Debian packages made from the same files:
# tolvane-cli (component cli) and, when it is built, tolvane-portal (component portal).

include(GNUInstallDirs)

# The changelog's newest entry names the version the packages carry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tolvane-cli \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${PROJECT_VERSION}: "
                      "add its entry")
endif()

# Debian wants changelogs and manual pages gzip-compressed; they are compressed at build time.
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${packaging_dir}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/packaging/changelog
          -DTO=${packaging_dir}/doc -P ${PROJECT_SOURCE_DIR}/cmake/GzipFiles.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/cmake/GzipFiles.cmake)
set(packaging_files ${packaging_dir}/doc/changelog.gz)

# Each package's documentation folder holds its copyright and its changelog. Both packages
# are native (made here, no Debian revision), so the changelog is changelog.gz.
function(tolvane_package_docs component package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${packaging_dir}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

install(TARGETS tolvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane-cli COMPONENT cli)
tolvane_package_docs(cli tolvane-cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tolvane-cli.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolvane-cli COMPONENT cli)

if(NOT CMAKE_CROSSCOMPILING)
  # Each shell's own default folder under the prefix, named as that shell looks for it.
  install(FILES ${TOLVANE_DOCS_DIR}/completions/bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvane-cli
          COMPONENT cli)
  install(FILES ${TOLVANE_DOCS_DIR}/completions/zsh
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _tolvane-cli
          COMPONENT cli)
  install(FILES ${TOLVANE_DOCS_DIR}/completions/fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME tolvane-cli.fish
          COMPONENT cli)
  install(DIRECTORY ${TOLVANE_DOCS_DIR}/man1-gz/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT cli)
endif()

set(packages cli)
if(TARGET tolvane-portal)
  add_custom_command(OUTPUT ${packaging_dir}/man1/tolvane-portal.1.gz
    COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/src/portal/tolvane-portal.1
            -DTO=${packaging_dir}/man1 -P ${PROJECT_SOURCE_DIR}/cmake/GzipFiles.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/src/portal/tolvane-portal.1
            ${PROJECT_SOURCE_DIR}/cmake/GzipFiles.cmake)
  list(APPEND packaging_files ${packaging_dir}/man1/tolvane-portal.1.gz)
  install(TARGETS tolvane-portal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT portal)
  install(FILES ${packaging_dir}/man1/tolvane-portal.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT portal)
  tolvane_package_docs(portal tolvane-portal)
  list(APPEND packages portal)
endif()
add_custom_target(tolvane_packaging_files ALL DEPENDS ${packaging_files})

# `cpack -G DEB` in the build tree: one package per component. The runtime dependencies are
# computed from each program's shared libraries (dpkg-shlibdeps, from dpkg-dev), never listed
# by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_CONTACT "Tolvane <support@tolvane.com>" CACHE STRING
    "Maintainer named in the Debian packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${packages})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Descriptions: the summary line, then lines within 80 columns.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tolvane-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "bash-completion, tolvane-portal")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "command-line client for the Tolvane portal API\n\
Reads and changes the records of the Tolvane portal (sites, units, tenants,\n\
locks and more) over its REST API, one command per run, printing JSON or\n\
aligned tables. Includes manual pages and bash, zsh and fish completion.")
set(CPACK_DEBIAN_PORTAL_PACKAGE_NAME tolvane-portal)
set(CPACK_DEBIAN_PORTAL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PORTAL_DESCRIPTION
    "local stand-in of the Tolvane portal API, for trying tolvane-cli\n\
Serves the portal's REST API on loopback with a made-up demo estate, kept in\n\
memory or in an SQLite file, so commands and scripts can be tried without a\n\
real portal. Prints the environment lines that point tolvane-cli at it, and\n\
serves its API description at /openapi.yaml.")
include(CPack)
