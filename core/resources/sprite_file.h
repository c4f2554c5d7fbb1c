// Sprite files and background files as the game loads them at run time: the
// int32 magic 1234321, then one zlib-compressed block. Every length and
// count is checked against the bytes that remain before anything is made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/resources/sprite_mask.h"

class TBitmap32;

constexpr int32_t kResourceFileMagic = 1234321;

enum class EResourceFileResult {
  kOk,
  kUnread,    // no such file or its block does not inflate: the resource is left untouched
  kBadData,   // the magic matched, the rest did not read: the resource is emptied
};

// What a sprite file holds: version 800, origin, frames and the mask settings.
struct RSpriteFileContent {
  int32_t xorigin = 0, yorigin = 0;
  std::vector<std::unique_ptr<TBitmap32>> frames;
  int32_t shape = 0;
  int32_t tolerance = 0;
  bool separate_masks = false;
  int32_t box_mode = 0;
  RBoundingBox box;
};

EResourceFileResult ReadSpriteFile(const std::vector<uint8_t>& bytes, RSpriteFileContent& out);

// A background file: version 710, a flag and six integers that are skipped,
// then the image record.
EResourceFileResult ReadBackgroundFile(const std::vector<uint8_t>& bytes, TBitmap32& image);
