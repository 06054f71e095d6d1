# The movie encoder and the colour conversion, through the player's loader of
# the libraries (platform/movie/av_lib.h).
target_link_libraries(${KOVIR_TARGET} PUBLIC kovir_av_headers)
