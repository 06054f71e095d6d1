# The PC under the console layer: window, audio and input (SDL2), PNG files (zlib),
# ISO 9660 images, and the movie decoders.
target_link_libraries(${KOVIR_TARGET} PUBLIC SDL2::SDL2 PNG::PNG ZLIB::ZLIB PkgConfig::ISO9660 PkgConfig::LIBAV)
