# cmake -DFROM=<folder or file> -DTO=<folder> -P GzipFiles.cmake
# Writes <TO>/<name>.gz for FROM (a file) or for every file in FROM (a folder), compressed
# as Debian wants manual pages and changelogs: gzip -9, without the name and time stamp.
find_program(GZIP gzip REQUIRED)
if(IS_DIRECTORY "${FROM}")
  file(GLOB files LIST_DIRECTORIES false "${FROM}/*")
else()
  set(files "${FROM}")
endif()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  execute_process(COMMAND "${GZIP}" -9nc "${f}" OUTPUT_FILE "${TO}/${name}.gz"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
endforeach()
