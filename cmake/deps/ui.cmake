# FreeType text and fontconfig font lookup for the window toolkit.
find_package(Freetype REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(rt_platform PRIVATE Freetype::Freetype PkgConfig::FONTCONFIG)
