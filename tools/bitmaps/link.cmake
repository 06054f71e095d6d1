# Text of the demo disc's pictures is set in a free font at disc-build time.
find_package(Freetype REQUIRED)
target_link_libraries(${KOVIR_TARGET} PUBLIC Freetype::Freetype)
