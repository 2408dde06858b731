# cmake -DFROM=<file> -DTO=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedText.cmake
# Writes a C++ source whose function <ns>::<name>() returns the bytes of FROM as a
# std::string_view, so a program carries a file from the source tree without reading it at
# run time.
file(READ "${FROM}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Lines of 16 bytes keep the file readable by tools that dislike long lines.
string(REGEX REPLACE "(('[^']+',){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${TO}.tmp" "// Written by cmake/EmbedText.cmake at build time. Do not edit.\n"
  "#include <string_view>\n\nnamespace ${NAMESPACE} {\nnamespace {\n"
  "constexpr char kBytes[${size} + 1] = {\n${bytes}'\\0'};\n}  // namespace\n\n"
  "std::string_view ${FUNCTION}() {\n  return std::string_view(kBytes, ${size});\n}\n\n"
  "}  // namespace ${NAMESPACE}\n")
# Unchanged output keeps its time stamp, so nothing is rebuilt for nothing.
file(COPY_FILE "${TO}.tmp" "${TO}" ONLY_IF_DIFFERENT)
file(REMOVE "${TO}.tmp")
