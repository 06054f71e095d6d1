# The movie encoder and the colour conversion.
target_link_libraries(${KOVIR_TARGET} PUBLIC PkgConfig::LIBAV)
