// A decoded picture: the bitmaps that the game settings carry as BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CStream;

namespace platform {

struct RPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // B, G, R, A per pixel, rows from the top
};

// Decodes a Windows BMP file held in memory; false when it is not one.
bool DecodeBmpPicture(const uint8_t* data, size_t size, RPicture& out);

// Optional bitmap of the game data: a boolean, then (when true) a compressed
// block holding a BMP file. An image that cannot be decoded reads as none;
// the block is consumed either way.
std::shared_ptr<RPicture> ReadBitmap(CStream& s);

}  // namespace platform
