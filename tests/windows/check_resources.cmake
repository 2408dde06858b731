# Fails unless the .exe (EXE) carries the version resource for VERSION and the manifest's
# settings. windres (RC) reads the resources of a built program back as a resource script.
execute_process(COMMAND ${RC} -J coff -i ${EXE} -O rc OUTPUT_VARIABLE script RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres cannot read the resources of ${EXE}")
endif()
string(REPLACE "." ", " commas "${VERSION}")
foreach(expected
    "FILEVERSION ${commas}, 0"
    "PRODUCTVERSION ${commas}, 0"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"ProductName\", \"tolvane-cli\""
    "VALUE \"FileDescription\", \"Tolvane portal CLI\""
    "VALUE \"OriginalFilename\", \"tolvane-cli.exe\""
    "1 24 /* RT_MANIFEST */"
    "version=\"\"${VERSION}.0\"\""
    ">true</longPathAware>"
    ">UTF-8</activeCodePage>"
    "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
    "<requestedExecutionLevel level=\"\"asInvoker\"\"")
  string(FIND "${script}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the resources of ${EXE}: ${expected}\n${script}")
  endif()
endforeach()
