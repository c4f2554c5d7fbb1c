/*
 * Keeps the texture table and draws its textures as quads. Each id indexes g_textures; a used
 * entry holds the device texture, the image size and the power-of-two size it was padded to, and a
 * freed slot is reused by the next CreateTexture. Uploads copy the image plus one repeated edge
 * column and row. Every draw turns a picture part, origin, scale, angle and colours into four
 * vertices at the current drawing depth, with texture coordinates divided by the padded size. The
 * device side empties the whole table through the hook registered below.
 */
#include "graphics/textures.h"

#include <cmath>

#include "base/rounding.h"
#include "graphics/bitmap.h"
#include "graphics/depth_3d.h"
#include "graphics/draw_device.h"
#include "graphics/color.h"

namespace {

std::vector<RTexture> g_textures;

RTexture* Entry(int32_t id) {
  // Every public function looks its id up here; negative, too large and freed ids all give
  // nullptr.
  if (id < 0 || id >= int32_t(g_textures.size()) || !g_textures[size_t(id)].used) return nullptr;
  return &g_textures[size_t(id)];
}

// The smallest power of two at least v, held at 2^30 so the shift cannot overflow: 100 gives 128,
// 128 stays 128, and 0 or less gives 1.
int32_t NextPowerOfTwo(int32_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Pixel positions and tile sizes are int32; far coordinates and huge scales
// are held to that range.
int32_t RoundEven(double v) { return RoundToInt32Clamped(v); }

platform::GlVertex V(double x, double y, uint32_t argb, double u, double v) {
  platform::GlVertex o;
  o.x = float(x);
  o.y = float(y);
  // The depth is read as each vertex is made, so a quad lies at the depth current when it is
  // drawn.
  o.z = DrawingDepth();
  o.argb = argb;
  o.u = float(u);
  o.v = float(v);
  return o;
}

// Four corners in the order top-left, top-right, bottom-right, bottom-left make a fan of two
// triangles that covers the quad.
void DrawQuad(const platform::GlVertex (&q)[4]) { platform::GlDraw(platform::kGlTriangleFan, q, 4); }

void PrepareQuadState(platform::GlTexture texture) {
  platform::GlSetWrap(false);
  platform::GlSetTexture(texture);
}

// Corner offsets (L, T), (R, T), (R, B), (L, B) from (x, y), turned by angle.
void TurnedCorners(double x, double y, double L, double T, double R, double B, double angle, double (&cx)[4],
                   double (&cy)[4]) {
  // The angle is in radians. Rotation is about (x, y) with y downward, so a positive angle turns
  // counterclockwise on screen: at pi / 2 the offset (10, 0) lands at (x, y - 10). Angles under
  // 0.001 skip the trigonometry.
  const double dx[4] = {L, R, R, L}, dy[4] = {T, T, B, B};
  if (std::fabs(angle) < 0.001) {
    for (int i = 0; i < 4; ++i) {
      cx[i] = x + dx[i];
      cy[i] = y + dy[i];
    }
    return;
  }
  const double s = std::sin(angle), c = std::cos(angle);
  for (int i = 0; i < 4; ++i) {
    cx[i] = x + dx[i] * c + dy[i] * s;
    cy[i] = y - dx[i] * s + dy[i] * c;
  }
}

// Places the tile start on the grid of the tile size, then at or before the
// area's near edge.
double AlignTileStart(double start, int32_t tile, double area_near) {
  // The C++ remainder keeps the sign of s, so the start first lands in (-tile, 0]; it then steps
  // on while the next tile would still start before the near edge. Start 70, tile 32, near edge
  // 100: r is 6 and the start -26, then 6, 38 and 70, whose tile reaches 102.
  int32_t s = RoundEven(start);
  const int32_t r = s - (s / tile) * tile;
  s = r > 0 ? r - tile : r;
  double v = s;
  while (v + tile < area_near) v += tile;
  return v;
}

}  // namespace

// The size the device gives a texture for an image of this size (powers of
// two, at most the largest texture side).
static void CheckTextureRequirements(int32_t& width, int32_t& height) {
  // With a largest side of 2048, an image of 100 by 300 gets 128 by 512; sizes below 1 count as 1.
  const int32_t max = platform::GlMaxTextureSize();
  width = std::min(NextPowerOfTwo(std::max(width, 1)), max);
  height = std::min(NextPowerOfTwo(std::max(height, 1)), max);
}

int32_t CreateTexture(int32_t width, int32_t height, bool render_target) {
  if (width < 1 || height < 1 || !DeviceExists()) return -1;
  // The first unused slot; the table grows only after the device has made the texture, so a
  // failure leaves the table unchanged.
  size_t slot = 0;
  while (slot < g_textures.size() && g_textures[slot].used) ++slot;
  int32_t w = width, h = height;
  CheckTextureRequirements(w, h);
  const platform::GlTexture t = platform::GlTextureCreate(w, h, render_target);
  if (t == 0) return -1;
  if (slot == g_textures.size()) g_textures.emplace_back();
  RTexture& e = g_textures[slot];
  // An unused entry that still holds a device texture has it released before the entry is
  // replaced.
  if (e.texture != 0) platform::GlTextureFree(e.texture);
  e = RTexture{t, width, height, w, h, true};
  return int32_t(slot);
}

static bool UploadTexturePixels(int32_t id, const uint32_t* pixels) {
  RTexture* e = Entry(id);
  if (e == nullptr || pixels == nullptr) return false;
  // The upload covers one column and row beyond the image where the texture has room, while pixels
  // holds image_width by image_height values; an image that fills its texture exactly is uploaded
  // as it is.
  const int32_t uw = std::min(e->image_width + 1, e->texture_width);
  const int32_t uh = std::min(e->image_height + 1, e->texture_height);
  if (e->image_width == e->texture_width && e->image_height == e->texture_height)
    return platform::GlTextureUpload(e->texture, 0, 0, uw, uh, pixels, uw * 4);
  // The column and row after the image repeat its last ones, so linear
  // filtering at the right and bottom edges mixes in nothing foreign.
  std::vector<uint32_t> buffer(size_t(uw) * size_t(uh), 0);
  const int32_t cw = std::min(e->image_width, uw);
  const int32_t ch = std::min(e->image_height, uh);
  for (int32_t y = 0; y < ch; ++y) {
    uint32_t* row = &buffer[size_t(y) * size_t(uw)];
    const uint32_t* src = pixels + size_t(y) * size_t(e->image_width);
    std::copy(src, src + cw, row);
    if (cw < uw && cw > 0) row[cw] = row[cw - 1];
  }
  // An image of 100 by 60 in a 128 by 64 texture uploads 101 by 61: column 100 repeats column 99,
  // and the extra row, copied once the columns are done, repeats row 59 with its extra column.
  if (ch < uh && ch > 0)
    std::copy(&buffer[size_t(ch - 1) * size_t(uw)], &buffer[size_t(ch) * size_t(uw)], &buffer[size_t(ch) * size_t(uw)]);
  return platform::GlTextureUpload(e->texture, 0, 0, uw, uh, buffer.data(), uw * 4);
}

int32_t CreateTextureFromBitmap(const TBitmap32* bitmap) {
  if (bitmap == nullptr) return -1;
  const int32_t id = CreateTexture(bitmap->Width(), bitmap->Height(), false);
  if (id < 0) return -1;
  // A failed upload frees the slot again, so no half-made texture stays in the table.
  if (!UploadTexturePixels(id, bitmap->Pixels())) {
    FreeTexture(id);
    return -1;
  }
  return id;
}

int32_t CreateTextureFromAlphaMap(int32_t width, int32_t height, const uint8_t* alpha) {
  if (alpha == nullptr || width < 1 || height < 1) return -1;
  const int32_t id = CreateTexture(width, height, false);
  if (id < 0) return -1;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  // Each coverage byte becomes the alpha of a white pixel: 0x80 gives 0x80FFFFFF.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(alpha[i]) << 24 | 0x00FFFFFFu;
  if (!UploadTexturePixels(id, pixels.data())) {
    FreeTexture(id);
    return -1;
  }
  return id;
}

void FreeTexture(int32_t id) {
  RTexture* e = Entry(id);
  if (e == nullptr) return;
  // The entry is then reset to its defaults, which marks the slot unused for the next
  // CreateTexture.
  platform::GlTextureFree(e->texture);
  *e = RTexture();
}

static void ClearTextureTable() {
  // Releases the device textures of every entry, used or not, then empties the table, so ids start
  // again at 0.
  for (RTexture& e : g_textures)
    if (e.texture != 0) platform::GlTextureFree(e.texture);
  g_textures.clear();
}

namespace {
// Registered during static initialisation; the constant exists only to make the call.
const bool kClearHookInstalled = (SetClearTexturesHook(ClearTextureTable), true);
}  // namespace

bool TextureExists(int32_t id) { return Entry(id) != nullptr; }
const RTexture* GetTextureEntry(int32_t id) { return Entry(id); }

double GetTextureWidthRatio(int32_t id) {
  const RTexture* e = Entry(id);
  // The share of the texture width the image fills (an image 100 wide in a 128 wide texture gives
  // 0.78125); 1.0 for a missing id.
  return e ? double(e->image_width) / e->texture_width : 1.0;
}

double GetTextureHeightRatio(int32_t id) {
  const RTexture* e = Entry(id);
  return e ? double(e->image_height) / e->texture_height : 1.0;
}

// Textures live in video memory from creation: preloading and priorities
// have nothing left to do.
void PreloadTexture(int32_t) {}
void SetTexturePriority(int32_t, int32_t) {}

void SelectTexture(int32_t id) {
  const RTexture* e = Entry(id);
  // A missing id binds handle 0, the value CreateTexture treats as a failed texture.
  platform::GlSetTexture(e ? e->texture : 0);
}

// Quad emitters: corners in order top-left, top-right, bottom-right,
// bottom-left of the image; clamp addressing is set and left set.
static void EmitTexturedQuad(platform::GlTexture texture, uint32_t argb, double x1, double y1, double x2, double y2,
                             double ul, double vt, double ur, double vb) {
  PrepareQuadState(texture);
  const platform::GlVertex q[4] = {V(x1, y1, argb, ul, vt), V(x2, y1, argb, ur, vt), V(x2, y2, argb, ur, vb),
                                   V(x1, y2, argb, ul, vb)};
  DrawQuad(q);
}

static void EmitGradientTexturedQuad(platform::GlTexture texture, uint32_t argb1, uint32_t argb2, double x1, double y1,
                                     double x2, double y2, double x3, double y3, double x4, double y4, double ul,
                                     double vt, double ur, double vb, uint32_t argb3, uint32_t argb4);

static void EmitRotatedTexturedQuad(platform::GlTexture texture, uint32_t argb, double x1, double y1, double x2,
                                    double y2, double x3, double y3, double x4, double y4, double ul, double vt,
                                    double ur, double vb) {
  // A solid quad: the one colour goes to all four corners.
  EmitGradientTexturedQuad(texture, argb, argb, x1, y1, x2, y2, x3, y3, x4, y4, ul, vt, ur, vb, argb, argb);
}

static void EmitGradientTexturedQuad(platform::GlTexture texture, uint32_t argb1, uint32_t argb2, double x1, double y1,
                                     double x2, double y2, double x3, double y3, double x4, double y4, double ul,
                                     double vt, double ur, double vb, uint32_t argb3, uint32_t argb4) {
  PrepareQuadState(texture);
  // The corner colours argb1 to argb4 go top-left, top-right, bottom-right, bottom-left, although
  // argb3 and argb4 are passed after the texture coordinates.
  const platform::GlVertex q[4] = {V(x1, y1, argb1, ul, vt), V(x2, y2, argb2, ur, vt), V(x3, y3, argb3, ur, vb),
                                   V(x4, y4, argb4, ul, vb)};
  DrawQuad(q);
}

void DrawTexture(int32_t id, double x, double y) {
  const RTexture* e = Entry(id);
  if (e == nullptr) return;
  // The corners sit half a pixel up and left, as in every draw here, and the texture coordinates
  // stop at the image's share of the padded texture.
  EmitTexturedQuad(e->texture, 0xFFFFFFFFu, x - 0.5, y - 0.5, x + e->image_width - 0.5, y + e->image_height - 0.5,
                   0, 0, double(e->image_width) / e->texture_width, double(e->image_height) / e->texture_height);
}

void DrawTextureExt(int32_t id, int32_t colour, double xorig, double yorig, double x, double y, double xscale,
                    double yscale, double angle, double alpha) {
  const RTexture* e = Entry(id);
  if (e == nullptr) return;
  const uint32_t argb = ColorAlphaToARGB(colour, alpha);
  // The origin scales with the image: a 32 by 32 image with origin (16, 16) at scale 2 spans -32.5
  // to 31.5 around (x, y). The angle is in radians.
  const double L = -xorig * xscale - 0.5, T = -yorig * yscale - 0.5;
  const double R = L + e->image_width * xscale, B = T + e->image_height * yscale;
  const double ur = double(e->image_width) / e->texture_width, vb = double(e->image_height) / e->texture_height;
  if (std::fabs(angle) < 0.001) {
    EmitTexturedQuad(e->texture, argb, x + L, y + T, x + R, y + B, 0, 0, ur, vb);
    return;
  }
  double cx[4], cy[4];
  TurnedCorners(x, y, L, T, R, B, angle, cx, cy);
  EmitRotatedTexturedQuad(e->texture, argb, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 0, 0, ur, vb);
}

void DrawTexturePart(int32_t id, int32_t colour, double left, double top, double width, double height, double x,
                     double y, double xscale, double yscale, double angle, double alpha) {
  DrawTextureGeneral(id, colour, colour, left, top, width, height, x, y, xscale, yscale, angle, colour, colour, alpha);
}

void DrawTextureGeneral(int32_t id, int32_t colour1, int32_t colour2, double left, double top, double width,
                        double height, double x, double y, double xscale, double yscale, double angle,
                        int32_t colour3, int32_t colour4, double alpha) {
  const RTexture* e = Entry(id);
  if (e == nullptr) return;
  // The part is given in image pixels and drawn with its top-left at (x, y); its texture
  // coordinates divide by the padded size, so left 10 and width 20 in a 128 wide texture run from
  // 0.078125 to 0.234375.
  const double L = -0.5, T = -0.5, R = width * xscale - 0.5, B = height * yscale - 0.5;
  const double ul = left / e->texture_width, vt = top / e->texture_height;
  const double ur = (left + width) / e->texture_width, vb = (top + height) / e->texture_height;
  double cx[4], cy[4];
  TurnedCorners(x, y, L, T, R, B, angle, cx, cy);
  const uint32_t a1 = ColorAlphaToARGB(colour1, alpha), a2 = ColorAlphaToARGB(colour2, alpha);
  const uint32_t a3 = ColorAlphaToARGB(colour3, alpha), a4 = ColorAlphaToARGB(colour4, alpha);
  EmitGradientTexturedQuad(e->texture, a1, a2, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], ul, vt, ur, vb,
                           a3, a4);
}

void DrawTextureTiled(int32_t id, bool horizontal, bool vertical, double xorig, double yorig, double x, double y,
                      double xscale, double yscale, double area_left, double area_top, double area_width,
                      double area_height, int32_t colour, double alpha) {
  const RTexture* e = Entry(id);
  if (e == nullptr) return;
  // The step is the scaled image size, rounded; a step below 1, as from a scale of zero or less,
  // draws nothing.
  const int32_t tw = RoundEven(e->image_width * xscale), th = RoundEven(e->image_height * yscale);
  if (tw < 1 || th < 1) return;
  // Every tile uses the same texture, so the state is set once for the whole loop.
  PrepareQuadState(e->texture);
  const uint32_t argb = ColorAlphaToARGB(colour, alpha);
  const double L = -xorig * xscale - 0.5, T = -yorig * yscale - 0.5;
  const double R = L + e->image_width * xscale, B = T + e->image_height * yscale;
  const double ur = double(e->image_width) / e->texture_width, vb = double(e->image_height) / e->texture_height;
  // Without horizontal tiling, one column stands at the rounded x and is drawn only if it starts
  // before the area's right edge; the vertical case works the same way.
  double xs = horizontal ? AlignTileStart(x, tw, area_left) : RoundEven(x);
  while (xs < area_left + area_width) {
    double ys = vertical ? AlignTileStart(y, th, area_top) : RoundEven(y);
    while (ys < area_top + area_height) {
      const platform::GlVertex q[4] = {V(xs + L, ys + T, argb, 0, 0), V(xs + R, ys + T, argb, ur, 0),
                                       V(xs + R, ys + B, argb, ur, vb), V(xs + L, ys + B, argb, 0, vb)};
      DrawQuad(q);
      if (!vertical) break;
      ys += th;
    }
    if (!horizontal) break;
    xs += tw;
  }
}
