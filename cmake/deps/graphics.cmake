# Image decoding (JPEG, GIF) and the OpenGL device of the drawing layer.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(rt_platform PUBLIC JPEG::JPEG GIF::GIF)
target_link_libraries(rt_engine INTERFACE JPEG::JPEG GIF::GIF)
