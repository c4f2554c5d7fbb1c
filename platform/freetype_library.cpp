/*
 * Holds the process's one FreeType library in a function-local static, made on the first call and
 * left null when initialisation fails.
 */
#include "platform/freetype_library.h"

namespace platform {

namespace {

struct LibraryHolder {
  FT_Library library = nullptr;
  LibraryHolder() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~LibraryHolder() {
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

FT_Library FreeTypeLibrary() {
  static LibraryHolder holder;
  return holder.library;
}

}  // namespace platform
