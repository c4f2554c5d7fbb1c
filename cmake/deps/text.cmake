# Fonts of the game's text: FreeType rasterises the glyph atlases, and the
# faces are found through fontconfig (by the toolkit's font lookup, which the
# text layer reuses). Linked here as well so the text layer states its needs.
find_package(Freetype REQUIRED)
target_link_libraries(rt_platform PRIVATE Freetype::Freetype)
