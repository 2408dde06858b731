# The Windows program's version resource and application manifest, compiled by windres from
# src/main/windows and linked into `target`.
function(tolvane_windows_resources target)
  enable_language(RC)
  set(TOLVANE_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(dir ${PROJECT_SOURCE_DIR}/src/main/windows)
  set(TOLVANE_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/tolvane-cli.manifest)
  configure_file(${dir}/tolvane-cli.manifest ${TOLVANE_MANIFEST_FILE} @ONLY)
  configure_file(${dir}/tolvane-cli.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tolvane-cli.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tolvane-cli.rc)
  # windres does not see that the resource script reads the manifest.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tolvane-cli.rc PROPERTIES
    OBJECT_DEPENDS ${TOLVANE_MANIFEST_FILE})
endfunction()
