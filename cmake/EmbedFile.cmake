# Turns a file into a C++ source that holds its bytes, so the default level and the default
# font ship inside the binary and rebuild when the file changes.
#   embed_text_file: `extern const std::string_view embedded::SYMBOL`
#   embed_binary_file: `extern const std::span<const unsigned char> embedded::SYMBOL`
function(_embed_file target input symbol kind)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DKIND=${kind}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFileRun.cmake"
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedFileRun.cmake"
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE "${output}")
endfunction()

function(embed_text_file target input symbol)
  _embed_file(${target} ${input} ${symbol} text)
endfunction()

function(embed_binary_file target input symbol)
  _embed_file(${target} ${input} ${symbol} binary)
endfunction()
