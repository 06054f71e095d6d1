# The font writer rasterises the demo disc's glyphs with FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(${KOVIR_TARGET} PRIVATE Freetype::Freetype)
