# quorvane_embed(<target> <symbol> <file>): compiles a data file into the target as
# `extern const unsigned char <symbol>[]` (NUL-terminated) and `extern const unsigned long <symbol>Size`.
function(quorvane_embed target symbol file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  file(WRITE ${out}.tmp
    "// Generated from ${file}; do not edit.\n"
    "extern const unsigned char ${symbol}[];\nextern const unsigned long ${symbol}Size;\n"
    "const unsigned char ${symbol}[] = {${bytes}0};\nconst unsigned long ${symbol}Size = ${size};\n")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE ${out})
endfunction()
