// Drawing surfaces: off-screen pictures the game draws into and then draws,
// copies, reads back or saves. Each surface is a render-target texture of the
// texture table, so the texture drawing routines draw it and its texture id
// can texture primitives.
//
// Invariants: a surface id is an index into the table; it exists while its
// entry is used, and a used entry always holds a live render-target texture.
// The drawing target is the screen (id -1) or one existing surface; while a
// surface is the target, the screen's render target is kept so that
// ResetSurfaceTarget can return to it. Every reset of the device frees all
// surfaces first (render targets do not survive one), so ids never outlive
// their textures.
#pragma once

#include <cstdint>
#include <memory>

class TPlatformBitmap;

struct RSurface {
  int32_t texture = -1;  // texture id, -1 after free
  int32_t width = 0, height = 0;  // the requested size
  bool used = false;
};

// The largest side and area a surface may have: larger requests are refused
// (id -1) instead of asking the device for unbounded memory.
constexpr int32_t kMaxSurfacePixels = 8192 * 8192;

// First free slot, else the table grows by one; -1 when the size is below 1
// or too large, or the device cannot make the texture (the slot stays free).
int32_t CreateSurface(int32_t width, int32_t height);
bool SurfaceExists(int32_t id);
// Nothing for a missing id; drawing returns to the screen first when the
// surface is the current target.
void FreeSurface(int32_t id);
// -1 for a missing id.
int32_t GetSurfaceWidth(int32_t id);
int32_t GetSurfaceHeight(int32_t id);
int32_t GetSurfaceTexture(int32_t id);
// -1 for the screen.
int32_t GetSurfaceTarget();

// Directs all drawing into the surface, with a viewport and projection of its
// own size from its top-left corner. True at once when it already is the
// target; false without a device, for a missing id or when the device
// refuses (the target then stays as it was).
bool SetSurfaceTarget(int32_t id);
// Back to the kept screen target with the drawing region's viewport and
// projection; false when no screen target is kept.
bool ResetSurfaceTarget();

// Drawing (colours 0x00BBGGRR, alpha 0..1, angles in degrees); the origin is
// always the surface's top-left corner. Nothing for a missing id.
void DrawSurface(int32_t id, double x, double y);
void DrawSurfaceExt(int32_t id, int32_t colour, double x, double y, double xscale, double yscale, double angle,
                    double alpha);
void DrawSurfaceStretched(int32_t id, int32_t colour, double x, double y, double width, double height,
                          double alpha);
void DrawSurfacePart(int32_t id, int32_t colour, double left, double top, double width, double height, double x,
                     double y, double xscale, double yscale, double alpha);
void DrawSurfaceGeneral(int32_t id, int32_t colour1, int32_t colour2, double left, double top, double width,
                        double height, double x, double y, double xscale, double yscale, double angle,
                        int32_t colour3, int32_t colour4, double alpha);
void DrawSurfaceTiled(int32_t id, bool horizontal, bool vertical, double x, double y, double xscale, double yscale,
                      double area_left, double area_top, double area_width, double area_height, int32_t colour,
                      double alpha);

// A 32-bit copy of the part (x, y, w, h): negative x or y count as 0, the
// size is cut to the surface; none when nothing is left, for a missing id or
// without a device.
std::unique_ptr<TPlatformBitmap> SurfacePartToBitmap(int32_t id, int32_t x, int32_t y, int32_t width,
                                                     int32_t height);
std::unique_ptr<TPlatformBitmap> SurfaceToBitmap(int32_t id);
// The pixel as a colour 0x00BBGGRR; 0 when it cannot be read.
int32_t GetSurfacePixel(int32_t id, int32_t x, int32_t y);

// Copies the part (xs, ys, ws, hs) of the source to (x, y) of the
// destination, clipped to both surfaces, without blending.
void CopySurfacePart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys, int32_t ws,
                     int32_t hs);
void CopySurface(int32_t destination, int32_t x, int32_t y, int32_t source);

// Frees every surface and forgets the table and the kept screen target (the
// start-up state).
void ResetSurfaces();
