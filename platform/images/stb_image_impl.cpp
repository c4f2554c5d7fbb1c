// The PNG, BMP, TGA and PSD decoder from Debian's stb package, compiled once
// here. It is outside code: its own harmless zero-length copies from a null
// buffer are exempt from the sanitizer's non-null check (see
// cmake/deps/graphics.cmake), which nothing of ours in this file could hide.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
