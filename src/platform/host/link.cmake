# The PC under the console layer: window, audio and input (SDL2), PNG files (zlib),
# and ISO 9660 images.
target_link_libraries(${KOVIR_TARGET} PUBLIC SDL2::SDL2 PNG::PNG ZLIB::ZLIB PkgConfig::ISO9660)
