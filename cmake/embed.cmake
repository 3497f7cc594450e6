# vz_embed(OUT_CPP SYMBOL INPUT): a .cpp defining
#   extern const unsigned char SYMBOL[]; extern const unsigned long SYMBOL_size;
# with the bytes of INPUT, remade whenever INPUT changes.
function(vz_embed out_cpp symbol input)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out_cpp} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_run.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed_run.cmake
    VERBATIM)
endfunction()
