/*
 * Manages off-screen drawing surfaces, each a render-target texture held in a slot table indexed
 * by surface id, with freed slots reused lowest first. SetSurfaceTarget sends drawing into a
 * surface by saving the current render target and setting the viewport and projection to the
 * surface size. ResetSurfaceTarget restores the saved target and the device region. The drawing
 * calls forward to the texture drawing functions, converting angles from degrees to radians.
 * Reading back and copying clip their rectangles to the surface bounds, and a hook registered at
 * start-up frees every surface before a device reset.
 */
#include "graphics/surface.h"

#include <cmath>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_device.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"

// Declared early so the reset hook below can name it. Its definition follows FreeSurface, which it
// calls for each slot.
static void FreeAllSurfaces();

namespace {

// The surfaces by id (a freed one stays as an unused slot), the one drawing
// goes into (-1: the screen) and the render target that was current when
// drawing went into a surface.
struct SurfacesState {
  // The index is the surface id.
  std::vector<RSurface> surfaces;
  // Id drawing goes into, or -1 for the screen.
  int32_t target = -1;
  // True only while kept_target holds a render target to return to.
  bool screen_kept = false;
  platform::GlTexture kept_target = 0;
};
SurfacesState g_surfaces;

// Render targets do not survive a device reset: the device frees every
// surface before it resets.
const bool kResetHookInstalled = (SetFreeAllSurfacesHook(FreeAllSurfaces), true);

// Null for a negative, too large or freed id; every public call checks through it.
const RSurface* Entry(int32_t id) {
  if (id < 0 || id >= int32_t(g_surfaces.surfaces.size()) || !g_surfaces.surfaces[size_t(id)].used) return nullptr;
  return &g_surfaces.surfaces[size_t(id)];
}

// The device texture behind a surface (0 when there is none).
platform::GlTexture DeviceTexture(const RSurface& s) {
  const RTexture* t = GetTextureEntry(s.texture);
  return t != nullptr ? t->texture : 0;
}

double Radians(double degrees) { return degrees * M_PI / 180.0; }

// Both sides must lie in 1..the device's maximum texture size, and the pixel count, computed in 64
// bits, must not exceed kMaxSurfacePixels.
bool AcceptableSize(int32_t width, int32_t height) {
  const int32_t max = platform::GlMaxTextureSize();
  return width >= 1 && height >= 1 && width <= max && height <= max &&
         int64_t(width) * height <= kMaxSurfacePixels;
}

}  // namespace

int32_t CreateSurface(int32_t width, int32_t height) {
  if (!DeviceExists() || !AcceptableSize(width, height)) return -1;
  // The free slot is found first, but the vector grows only after the texture exists, so a failed
  // creation leaves the table as it was.
  size_t slot = 0;
  while (slot < g_surfaces.surfaces.size() && g_surfaces.surfaces[slot].used) ++slot;
  const int32_t texture = CreateTexture(width, height, true);
  if (texture < 0) return -1;
  if (slot == g_surfaces.surfaces.size()) g_surfaces.surfaces.emplace_back();
  g_surfaces.surfaces[slot] = RSurface{texture, width, height, true};
  return int32_t(slot);
}

bool SurfaceExists(int32_t id) { return Entry(id) != nullptr; }

void FreeSurface(int32_t id) {
  if (Entry(id) == nullptr) return;
  // Freeing the current target first tries to switch back to the saved render target.
  if (g_surfaces.target == id && !ResetSurfaceTarget()) {
    // Without a way back, the device falls back to the screen as the
    // texture goes; nothing may still point at the freed surface.
    g_surfaces.target = -1;
    g_surfaces.screen_kept = false;
  }
  RSurface& s = g_surfaces.surfaces[size_t(id)];
  FreeTexture(s.texture);
  // The slot stays in the vector, unused, for reuse.
  s = RSurface{};
}

static void FreeAllSurfaces() {
  // Goes over every slot; FreeSurface's check skips the unused ones.
  for (int32_t id = 0; id < int32_t(g_surfaces.surfaces.size()); ++id) FreeSurface(id);
}

int32_t GetSurfaceWidth(int32_t id) {
  const RSurface* s = Entry(id);
  return s ? s->width : -1;
}

int32_t GetSurfaceHeight(int32_t id) {
  const RSurface* s = Entry(id);
  return s ? s->height : -1;
}

int32_t GetSurfaceTexture(int32_t id) {
  const RSurface* s = Entry(id);
  return s ? s->texture : -1;
}

int32_t GetSurfaceTarget() { return g_surfaces.target; }

bool SetSurfaceTarget(int32_t id) {
  const RSurface* s = Entry(id);
  if (!DeviceExists() || s == nullptr) return false;
  // Asking for the current target again changes nothing.
  if (g_surfaces.target == id) return true;
  const platform::GlTexture texture = DeviceTexture(*s);
  if (texture == 0) return false;
  // Any surface target is released first, so the render target saved next is the screen's rather
  // than another surface's. If the switch below then fails, drawing stays on the screen.
  if (g_surfaces.target >= 0) ResetSurfaceTarget();
  const platform::GlTexture screen = platform::GlGetRenderTarget();
  if (!platform::GlSetRenderTarget(texture)) return false;
  g_surfaces.kept_target = screen;
  g_surfaces.screen_kept = true;
  // The viewport and projection follow the surface size, so drawing coordinates are surface
  // pixels.
  SetDeviceViewport(0, 0, s->width, s->height);
  SetViewProjection(0, 0, s->width, s->height, 0);
  g_surfaces.target = id;
  return true;
}

bool ResetSurfaceTarget() {
  if (!DeviceExists() || !g_surfaces.screen_kept) return false;
  // On failure nothing changes and the surface stays the target.
  if (!platform::GlSetRenderTarget(g_surfaces.kept_target)) return false;
  int32_t w, h;
  // The device region size restores the screen's viewport and projection.
  GetDeviceRegionSize(w, h);
  SetDeviceViewport(0, 0, w, h);
  SetViewProjection(0, 0, w, h, 0);
  g_surfaces.screen_kept = false;
  g_surfaces.kept_target = 0;
  g_surfaces.target = -1;
  return true;
}

void DrawSurface(int32_t id, double x, double y) {
  if (const RSurface* s = Entry(id)) DrawTexture(s->texture, x, y);
}

void DrawSurfaceExt(int32_t id, int32_t colour, double x, double y, double xscale, double yscale, double angle,
                    double alpha) {
  // Angles arrive in degrees and are passed on in radians.
  if (const RSurface* s = Entry(id))
    DrawTextureExt(s->texture, colour, 0, 0, x, y, xscale, yscale, Radians(angle), alpha);
}

void DrawSurfaceStretched(int32_t id, int32_t colour, double x, double y, double width, double height,
                          double alpha) {
  const RSurface* s = Entry(id);
  // The scale is the wanted size over the surface size: a 128-wide surface drawn 256 wide gets
  // xscale 2. Sizes not above 0, NaN included, draw nothing.
  if (s == nullptr || !(width > 0) || !(height > 0) || s->width < 1 || s->height < 1) return;
  DrawTextureExt(s->texture, colour, 0, 0, x, y, width / s->width, height / s->height, 0, alpha);
}

void DrawSurfacePart(int32_t id, int32_t colour, double left, double top, double width, double height, double x,
                     double y, double xscale, double yscale, double alpha) {
  if (const RSurface* s = Entry(id))
    DrawTexturePart(s->texture, colour, left, top, width, height, x, y, xscale, yscale, 0, alpha);
}

void DrawSurfaceGeneral(int32_t id, int32_t colour1, int32_t colour2, double left, double top, double width,
                        double height, double x, double y, double xscale, double yscale, double angle,
                        int32_t colour3, int32_t colour4, double alpha) {
  if (const RSurface* s = Entry(id))
    DrawTextureGeneral(s->texture, colour1, colour2, left, top, width, height, x, y, xscale, yscale, Radians(angle),
                       colour3, colour4, alpha);
}

void DrawSurfaceTiled(int32_t id, bool horizontal, bool vertical, double x, double y, double xscale, double yscale,
                      double area_left, double area_top, double area_width, double area_height, int32_t colour,
                      double alpha) {
  if (const RSurface* s = Entry(id))
    DrawTextureTiled(s->texture, horizontal, vertical, 0, 0, x, y, xscale, yscale, area_left, area_top, area_width,
                     area_height, colour, alpha);
}

std::unique_ptr<TPlatformBitmap> SurfacePartToBitmap(int32_t id, int32_t x, int32_t y, int32_t width,
                                                     int32_t height) {
  const RSurface* s = Entry(id);
  if (!DeviceExists() || s == nullptr) return nullptr;
  // A negative origin moves to 0 without shrinking the size. The size is then cut at the surface
  // edge, in 64 bits so x + width cannot overflow: on a surface 100 wide, x 90 with width 20 reads
  // 10 columns.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (int64_t(x) + width > s->width) width = s->width - x;
  if (int64_t(y) + height > s->height) height = s->height - y;
  if (width < 1 || height < 1) return nullptr;
  return TargetPartToBitmap(DeviceTexture(*s), x, y, width, height);
}

std::unique_ptr<TPlatformBitmap> SurfaceToBitmap(int32_t id) {
  return SurfacePartToBitmap(id, 0, 0, GetSurfaceWidth(id), GetSurfaceHeight(id));
}

int32_t GetSurfacePixel(int32_t id, int32_t x, int32_t y) {
  const std::unique_ptr<TPlatformBitmap> bitmap = SurfacePartToBitmap(id, x, y, 1, 1);
  // Returns 0 for a missing surface or a point outside it.
  return bitmap ? int32_t(bitmap->GetColor(0, 0)) : 0;
}

void CopySurfacePart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys, int32_t ws,
                     int32_t hs) {
  const RSurface* d = Entry(destination);
  const RSurface* s = Entry(source);
  if (!DeviceExists() || d == nullptr || s == nullptr) return;
  // 64-bit, so that extreme arguments clip instead of overflowing.
  int64_t X = x, Y = y, XS = xs, YS = ys, WS = ws, HS = hs;
  // A negative source origin moves the destination by the same amount and shrinks the size: xs -3,
  // ws 10 and x 5 become xs 0, width 7 and x 8.
  if (XS < 0) X -= XS, WS += XS, XS = 0;
  if (YS < 0) Y -= YS, HS += YS, YS = 0;
  WS = std::min(WS, s->width - XS);
  HS = std::min(HS, s->height - YS);
  // The same clipping is then applied for a negative destination origin, this time moving the
  // source.
  if (X < 0) XS -= X, WS += X, X = 0;
  if (Y < 0) YS -= Y, HS += Y, Y = 0;
  WS = std::min(WS, d->width - X);
  HS = std::min(HS, d->height - Y);
  // Nothing is copied when clipping leaves no area.
  if (WS < 1 || HS < 1) return;
  platform::GlCopyRect(DeviceTexture(*d), int32_t(X), int32_t(Y), DeviceTexture(*s), int32_t(XS), int32_t(YS),
                       int32_t(WS), int32_t(HS));
}

void CopySurface(int32_t destination, int32_t x, int32_t y, int32_t source) {
  // For a missing source, CopySurfacePart returns at its own check before the sizes matter.
  CopySurfacePart(destination, x, y, source, 0, 0, GetSurfaceWidth(source), GetSurfaceHeight(source));
}

void ResetSurfaces() {
  FreeAllSurfaces();
  // Assigning a fresh state drops the slots, so ids start again at 0, and clears the saved render
  // target.
  g_surfaces = SurfacesState{};
}
