// The drawing device and its render state: creation and reset, the state
// flags the game can change, framing of a step's drawing, viewport and the
// 2D view projection, and read-back of the back buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/sdl_window.h"

class TPlatformBitmap;

// The hook that frees every drawing surface before a reset (render targets
// do not survive one); set by the surface module.
using TFreeAllSurfaces = void (*)();
// The hook that empties the texture table when a device is made or released
// (textures belong to one device); set by the texture module.
using TClearTextures = void (*)();

// The drawing device's state as one record. The fields up to the render
// switches stand for the live device and the modules that hook into it, so
// ResetDeviceState keeps them (CreateDevice, ReleaseDevice and the region's
// size manage them); the render switches a game changes get their start
// values from a fresh record.
struct DeviceState {
  bool device = false;  // the device exists
  int32_t region_width = 640, region_height = 480;
  bool synchronization = false;
  // Raster capabilities as the device reports them (fog bits only).
  uint32_t raster_caps = 0x100 | 0x80 | 0x10000;
  // Installed by the surface and texture modules (which use the device, so
  // it cannot call them by name).
  TFreeAllSurfaces free_all_surfaces = nullptr;
  TClearTextures clear_textures = nullptr;

  // The render switches.
  bool texture_interpolation = true;
  bool texture_blending = true;
  bool texture_repeat = false;
  bool hidden_surface_removal = true;
  bool perspective = true;
  bool lighting = false;
  bool smooth_shading = true;
  bool fog = false;
  int32_t fog_colour = 0;
  float fog_start = 0.0f, fog_end = 1.0f;
  int32_t blend_source = 5, blend_destination = 6;
  bool culling = false;
};

extern DeviceState g_device;

// Raster capability bits.
constexpr uint32_t D3DPRASTERCAPS_FOGVERTEX = 0x80;
constexpr uint32_t D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr uint32_t D3DPRASTERCAPS_FOGRANGE = 0x10000;

// Gives the render switches their start values (applied to the device when
// there is one), keeping the device, its region, its capabilities and hooks.
void ResetDeviceState();

bool CreateDevice(platform::WindowHandle window, int32_t width, int32_t height, bool synchronization);
bool ResetDevice();
void ReleaseDevice();
bool DeviceExists();
void ApplyRenderStates();

void SetSynchronization(bool on);
void SetPerspective(bool on);
void SetHiddenSurfaceRemoval(bool on);
void SetLighting(bool on);
void SetShading(bool smooth);
void SetFog(bool on, int32_t colour, float start, float end);
void SetBlendMode(int32_t mode);
void SetBlendModeExt(int32_t source, int32_t destination);
void SetCulling(bool on);
void SetTextureInterpolation(bool on);
void SetTextureBlending(bool on);
void SetTextureRepeat(bool on);
bool GetTextureRepeat();
bool GetTextureInterpolation();
int32_t GetFogSupport();

void SetDeviceRegionSize(int32_t width, int32_t height);
void GetDeviceRegionSize(int32_t& width, int32_t& height);
void SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void SetViewProjection(double x, double y, double width, double height, double angle);

bool BeginFrame();
// Shows the drawing region in the rectangle (x, y, width, height) of the
// window, the rest painted in the margin colour; first finishes the drawing
// sent when flush is set. The game window says where (PresentFrame).
void PresentRegionInto(int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin_colour, bool flush);

std::unique_ptr<TPlatformBitmap> BackBufferPartToBitmap(int32_t x, int32_t y, int32_t width, int32_t height);
std::unique_ptr<TPlatformBitmap> BackBufferToBitmap();
// A 32-bit copy of a rectangle of a render target (a device texture, 0 = the
// back buffer), which must lie inside it; none when it cannot be read.
std::unique_ptr<TPlatformBitmap> TargetPartToBitmap(uint32_t target, int32_t x, int32_t y, int32_t width,
                                                    int32_t height);
int32_t GetScreenPixel(int32_t x, int32_t y);

void SetFreeAllSurfacesHook(TFreeAllSurfaces hook);
void SetClearTexturesHook(TClearTextures hook);

// Sends a D3D-layout vertex array (format 0x42, 0x142 or 0x152) to the device
// as primitive_count primitives of the given kind.
void DrawPrimitiveUP(int32_t kind, int32_t primitive_count, const void* vertices, uint32_t fvf);
