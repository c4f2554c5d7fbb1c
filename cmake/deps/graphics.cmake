# Image decoding (JPEG, GIF) and the OpenGL device of the drawing layer.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(rt_platform PRIVATE JPEG::JPEG GIF::GIF)
target_link_libraries(rt_engine INTERFACE JPEG::JPEG GIF::GIF)
# The stb decoder copies zero bytes from a null buffer on some inputs: harmless,
# but the sanitizer's non-null check would stop on it inside outside code.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/images/stb_image_impl.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-sanitize=nonnull-attribute")
