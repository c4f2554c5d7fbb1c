// CBackground: a single-image resource and the texture made from it.
#pragma once

#include <cstdint>
#include <memory>

class CStream;
class TBitmap32;

class CBackground {
 public:
  CBackground();
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Always present; empty when the background has no picture.
  std::unique_ptr<TBitmap32> image;
  // Texture id of the picture, -1 for none; made when the graphics are prepared.
  int32_t texture = -1;

  // Empties the image and forgets the texture.
  void Clear();
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetTexture() const { return texture; }

  // Reads the game-data background record (version 710, then the image
  // record). False for another version and for data that ends early or whose
  // image size exceeds what remains.
  bool LoadFromStream(CStream& s);
};
