# The movie decoders' headers; the libraries themselves are opened when the
# first movie plays (av_lib.h).
target_link_libraries(${KOVIR_TARGET} PUBLIC kovir_av_headers ${CMAKE_DL_LIBS})
