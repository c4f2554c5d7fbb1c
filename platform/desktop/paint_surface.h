// What the program's own windows (the toolkit's dialogs, the loading window)
// are painted on: a software drawing surface over a window or over a picture
// in memory, kept apart from the game's OpenGL device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct PaintRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct PaintColor {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// How 32-bit pixels handed to the surface are laid out.
enum class PixelLayout : uint8_t {
  kArgbWords,  // one uint32_t 0xAARRGGBB per pixel
  kBgraBytes,  // the bytes B, G, R, A per pixel
};

class PaintSurface {
 public:
  // A picture held by the surface for repeated drawing (glyphs); freed by
  // FreeTexture or with the surface.
  struct Texture;

  // A surface over a picture in memory of width x height pixels; null when
  // the size is not positive or the memory cannot be had.
  static std::unique_ptr<PaintSurface> InMemory(int width, int height);
  ~PaintSurface();
  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;

  // Drawing stays inside the clip rectangle until it is cleared.
  void SetClip(const PaintRect& clip);
  void ClearClip();
  // The whole surface in one colour (the clip does not apply).
  void Clear(const PaintColor& c);
  // Filled rectangles, points and lines, blended by the colour's alpha.
  void Fill(const PaintRect& r, const PaintColor& c);
  void Point(int x, int y, const PaintColor& c);
  void Line(int x0, int y0, int x1, int y1, const PaintColor& c);

  // A texture of width x height pixels, rows pitch bytes apart, blended by
  // its alpha where drawn; null for an empty size.
  Texture* MakeTexture(const void* pixels, int width, int height, int pitch, PixelLayout layout);
  void FreeTexture(Texture* texture);
  // Draws the texture's part src (all of it when null) stretched to dst, its
  // colours multiplied by tint (white and opaque: as it is).
  void Draw(Texture* texture, const PaintRect* src, const PaintRect& dst, const PaintColor& tint = PaintColor{255, 255, 255, 255});
  // Draws a picture once: MakeTexture, Draw, FreeTexture.
  void DrawPicture(const void* pixels, int width, int height, int pitch, PixelLayout layout, const PaintRect* src,
                   const PaintRect& dst);

  // The surface's size in pixels; false when it cannot be read.
  bool OutputSize(int& width, int& height) const;
  // What the surface holds in area (all of it when null), 0xAARRGGBB row by
  // row into argb (area's width x height entries).
  bool ReadPixels(const PaintRect* area, uint32_t* argb) const;
  // Shows what was painted (a window's surface); a surface in memory only
  // finishes its drawing.
  void Present();
  // A surface in memory: its pixels as R, G, B, A bytes row by row.
  bool CopyRgba(std::vector<uint8_t>& rgba) const;

 private:
  friend class ToolWindow;
  struct Parts;
  explicit PaintSurface(std::unique_ptr<Parts> parts);
  // A surface over a window's renderer (an SDL_Renderer*), which it owns.
  static std::unique_ptr<PaintSurface> OverRenderer(void* renderer);
  std::unique_ptr<Parts> parts_;
};

}  // namespace platform
