# The movie decoders: demuxer, MPEG-1 video decoder and picture conversion.
target_link_libraries(${KOVIR_TARGET} PUBLIC PkgConfig::LIBAV)
