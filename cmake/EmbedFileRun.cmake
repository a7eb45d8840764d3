file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
if(KIND STREQUAL "binary")
  file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n#include <span>\n"
  "namespace embedded { static const unsigned char data_[] = {${bytes}};\n"
  "extern const std::span<const unsigned char> ${SYMBOL}(data_, sizeof(data_)); }\n")
else()
  file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
  "namespace embedded { static const char data_[] = {${bytes} 0};\n"
  "extern const std::string_view ${SYMBOL}(data_, sizeof(data_) - 1); }\n")
endif()
