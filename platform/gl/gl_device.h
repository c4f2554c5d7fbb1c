// The drawing device on OpenGL 3.3 core: one context on the game window, our
// own shaders for the fixed-function subset the runner uses, and the D3D8
// raster rules (integer pixel centres, clears limited to the viewport, lines
// that leave out their last pixel). Everything is drawn into an off-screen back buffer of
// the display's size; presenting copies a region of it into the window.
// Triangles that share state are batched until the state changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/sdl_window.h"

namespace platform {

// One vertex as the device takes it (every caller's format converts to it).
struct GlVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  uint32_t argb = 0xFFFFFFFFu;
  float u = 0, v = 0;
};

// Primitive kinds with the D3D numbering.
enum GlPrimitive : int32_t {
  kGlPointList = 1,
  kGlLineList = 2,
  kGlLineStrip = 3,
  kGlTriangleList = 4,
  kGlTriangleStrip = 5,
  kGlTriangleFan = 6,
};

enum GlTransform : int32_t { kGlWorld = 0, kGlView = 1, kGlProjection = 2 };

// A light as the fixed-function pipeline defines it (type 1 point, 3 directional).
struct GlLight {
  int32_t type = 3;
  float diffuse[4] = {0, 0, 0, 0};
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};
  float range = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
};

using GlTexture = uint32_t;  // 0 = none

// ---- device lifetime ----
// Makes the context on the window and a back buffer of the given size (with a
// 16-bit depth buffer when asked). False with a message in error.
bool GlDeviceCreate(WindowHandle window, int32_t back_width, int32_t back_height, bool depth, std::string& error);
// New back buffer (contents cleared); textures and render state survive, the
// world transform becomes the identity and every light its default, off.
bool GlDeviceReset(int32_t back_width, int32_t back_height, bool depth);
void GlDeviceRelease();
bool GlDeviceExists();
// Largest texture side accepted (power of two).
int32_t GlMaxTextureSize();

// ---- state (each flushes pending drawing when it changes something) ----
void GlSetBlend(int32_t d3d_source, int32_t d3d_destination);  // D3DBLEND numbers
void GlSetCulling(bool counter_clockwise);
void GlSetLighting(bool on);
void GlSetFlatShading(bool flat);
void GlSetDepthTest(bool on);
void GlSetAlphaTest(bool on, int32_t reference);  // passes alpha > reference
void GlSetFog(bool on, uint32_t argb, float start, float end);
void GlSetFilterLinear(bool linear);
void GlSetWrap(bool wrap);
void GlSetTextureModulate(bool modulate);  // else the texture is taken as it is
// Lights by any number (negative ones too). Of the enabled lights, the 8
// with the lowest numbers shine; the others wait until one of those is
// switched off. Enabling a number never defined enables the default light
// (directional, no colour). At most 4096 distinct numbers are kept: a new
// number past that is ignored. GlGetLight is false for a number never defined nor enabled.
void GlSetLight(int32_t index, const GlLight& light);
void GlEnableLight(int32_t index, bool on);
bool GlGetLight(int32_t index, GlLight& light);
// Row-vector matrices as D3D lays them out (v' = v * M), 16 floats row by row.
void GlSetTransform(GlTransform which, const float m[16]);
void GlGetTransform(GlTransform which, float m[16]);
void GlSetViewport(int32_t x, int32_t y, int32_t width, int32_t height);

// ---- textures (A8R8G8B8, one level) ----
GlTexture GlTextureCreate(int32_t width, int32_t height, bool render_target);
// Pixels B, G, R, A, rows from the top, pitch in bytes.
bool GlTextureUpload(GlTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels,
                     int32_t pitch);
void GlTextureFree(GlTexture texture);
void GlSetTexture(GlTexture texture);

// ---- drawing ----
// Draws count vertices as the primitive kind (extra vertices of an incomplete
// primitive are ignored).
void GlDraw(GlPrimitive kind, const GlVertex* vertices, int32_t count);
// Clears the viewport part of the current target.
void GlClear(bool colour, uint32_t argb, bool depth, float z);
// Draws whatever is batched.
void GlFlush();

// ---- render targets and read-back ----
// A render-target texture, or 0 for the back buffer.
bool GlSetRenderTarget(GlTexture texture);
GlTexture GlGetRenderTarget();
// Rows from the top, 4 bytes a pixel B, G, R, A of a render-target texture
// (0 = the back buffer); the rectangle must lie inside it. The back buffer
// reads alpha 255.
bool GlReadTargetPixels(GlTexture target, int32_t x, int32_t y, int32_t width, int32_t height,
                        std::vector<uint8_t>& bgra);
// Copies a rectangle between render targets (0 = back buffer), no blending.
bool GlCopyRect(GlTexture destination, int32_t dx, int32_t dy, GlTexture source, int32_t sx, int32_t sy,
                int32_t width, int32_t height);

// ---- presenting ----
// Copies the source rectangle of the back buffer into the destination
// rectangle of the window's client area (scaled linearly), fills the rest of
// the client area with margin_rgb (0x00BBGGRR) and shows it.
bool GlPresent(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
               int32_t margin_colour);
// A render-target texture that every present stretches over the whole
// client area, above the region (a window shown inside the game window);
// 0 for none.
void GlSetPresentOverlay(GlTexture texture);
void GlSetSwapInterval(bool wait_for_vertical_blank);
// The swap interval in force: 0 none, 1 every blank, -1 adaptive.
int GlSwapInterval();
// Shows the last presented frame again with a swap that waits for the
// vertical blank; false without a device or a frame presented before.
bool GlWaitVerticalBlank();
// Tests: the next presents also copy the window's picture (rows from the top,
// B, G, R, A) into out; null stops it.
void GlCaptureNextPresent(std::vector<uint8_t>* out);

// ---- reference drawing (benchmarks) ----
// A vertex of the reference path: pixel position in the current viewport and
// texture coordinates; 16 bytes.
struct GlPlainVertex {
  float x, y, u, v;
};
// Draws textured triangles the plainest way OpenGL allows, outside the
// device's batching: a minimal shader (the texture times one colour), 16-byte
// vertices, one buffer, one draw call, normal or additive blending. The
// device's own state is restored afterwards. Benchmarks measure the device
// against it; the runner never calls it.
void GlDrawReference(GlTexture texture, const GlPlainVertex* vertices, int32_t count, uint32_t argb, bool additive);

// Counters for tests and benchmarks.
struct GlStats {
  int64_t draw_calls = 0;
  int64_t vertices = 0;
  int64_t swaps = 0;
};
GlStats GlGetStats();
void GlResetStats();

}  // namespace platform
