/*
 * Owns the drawing device's recorded state, g_device, and drives the GL device layer with it. Each
 * setter stores its value but forwards it only while DeviceExists. ApplyRenderStates replays all
 * stored values, so settings made before CreateDevice or around a reset reach the device.
 * CreateDevice and ResetDevice build the back buffer at the display's size, freeing render targets
 * through the installed hooks first. The rest reads pixels back into platform bitmaps and converts
 * callers' vertex layouts for drawing.
 */
#include "graphics/draw_device.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/depth_3d.h"
#include "graphics/matrices.h"
#include "platform/desktop/display_modes.h"
#include "graphics/color.h"
#include "platform/gl/gl_device.h"
#include "platform/desktop/message_box.h"

// Constant-initialised: the surface and texture modules install their hooks
// while the program's statics are made.
constinit DeviceState g_device;

namespace {

// Render targets do not outlive the device or its reset, and a new texture
// table must not meet surfaces of the old one.
void FreeAllSurfacesFirst() {
  // A hook that is not installed is skipped.
  if (g_device.free_all_surfaces != nullptr) g_device.free_all_surfaces();
}

void ClearTextures() {
  if (g_device.clear_textures != nullptr) g_device.clear_textures();
}

void ShowMessage(const char* text) { platform::ShowPlainMessage("", text); }

// The buffer takes the display's current size, not the region's. Only creation uses the window; a
// reset keeps the existing one.
bool MakeBackBuffer(bool create, platform::WindowHandle window) {
  const int32_t w = GetDisplayWidth(), h = GetDisplayHeight();
  std::string error;
  if (create) return platform::GlDeviceCreate(window, w, h, Is3DMode(), error);
  return platform::GlDeviceReset(w, h, Is3DMode());
}

// Vertex layouts as the callers fill them.
struct Fvf42 {
  float x, y, z;
  uint32_t argb;
};
struct Fvf142 {
  float x, y, z;
  uint32_t argb;
  float u, v;
};
struct Fvf152 {
  float x, y, z, nx, ny, nz;
  uint32_t argb;
  float u, v;
};
// DrawPrimitiveUP hands Fvf152 arrays to GlDraw without copying, which holds only while the size
// and the colour and texture offsets agree.
static_assert(sizeof(Fvf152) == sizeof(platform::GlVertex) &&
                  offsetof(Fvf152, argb) == offsetof(platform::GlVertex, argb) &&
                  offsetof(Fvf152, u) == offsetof(platform::GlVertex, u),
              "the 3D vertex format is the device's vertex");

// Vertices needed for a primitive count: kind 4 with 2 primitives needs 6, kind 5 or 6 with 2
// needs 4, and kind 3 with 2 needs 3. Any other kind gives 0, which draws nothing.
int32_t VertexCount(int32_t kind, int32_t primitives) {
  switch (kind) {
    case 1: return primitives;
    case 2: return primitives * 2;
    case 3: return primitives + 1;
    case 4: return primitives * 3;
    case 5:
    case 6: return primitives + 2;
    default: return 0;
  }
}

}  // namespace

// The module's own flag is set only after CreateDevice succeeds, and the platform must report a
// device as well.
bool DeviceExists() { return g_device.device && platform::GlDeviceExists(); }

void SetFreeAllSurfacesHook(TFreeAllSurfaces hook) { g_device.free_all_surfaces = hook; }

void SetClearTexturesHook(TClearTextures hook) { g_device.clear_textures = hook; }

// All other fields are rebuilt as in a fresh DeviceState, while the device flag, region,
// synchronisation, raster caps and both hooks carry over. The resulting settings are then sent to
// the device.
void ResetDeviceState() {
  g_device = DeviceState{.device = g_device.device,
                         .region_width = g_device.region_width,
                         .region_height = g_device.region_height,
                         .synchronization = g_device.synchronization,
                         .raster_caps = g_device.raster_caps,
                         .free_all_surfaces = g_device.free_all_surfaces,
                         .clear_textures = g_device.clear_textures};
  ApplyRenderStates();
}

bool CreateDevice(platform::WindowHandle window, int32_t width, int32_t height, bool synchronization) {
  g_device.synchronization = synchronization;
  // The region is clamped to the display: a request of 1280 x 720 on a 1024 x 768 display gives
  // 1024 x 720.
  g_device.region_width = std::min(GetDisplayWidth(), width);
  g_device.region_height = std::min(GetDisplayHeight(), height);
  const int32_t depth = GetDisplayColorDepth();
  // Each failed check shows its message and returns false with the device flag still false.
  if (depth != 16 && depth != 32) {
    ShowMessage(
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
        "properties and run again.");
    return false;
  }
  if (!platform::WindowSystemInit() || window == nullptr) {
    ShowMessage(
        "Failed to initialize Direct3D. Old graphics cards do not support this. Also make sure version 8.0 or later "
        "of DirectX is installed on your machine.");
    return false;
  }
  if (!platform::DisplayModeReadable(window)) {
    ShowMessage("Failed to retrieve display mode.");
    return false;
  }
  if (!MakeBackBuffer(true, window)) {
    ShowMessage(
        "Failed to initialize drawing surfaces. Please check that your graphics card meets the minimum requirements "
        "and that your drivers are up-to-date. If your graphics card has little memory, try switching your computer "
        "to a lower resolution.");
    return false;
  }
  // Set before the viewport and projection, which do nothing while DeviceExists is false.
  g_device.device = true;
  platform::GlClear(true, 0, false, 0);
  SetDeviceViewport(0, 0, g_device.region_width, g_device.region_height);
  SetViewProjection(0, 0, g_device.region_width, g_device.region_height, 0);
  // Targets and textures of an earlier device are dropped before the stored render states are
  // sent.
  FreeAllSurfacesFirst();
  ClearTextures();
  ApplyRenderStates();
  return true;
}

bool ResetDevice() {
  if (!DeviceExists()) return false;
  // Unlike creation and release, textures are kept; only surfaces are freed before the back buffer
  // is rebuilt at the display's current size.
  FreeAllSurfacesFirst();
  if (!MakeBackBuffer(false, nullptr)) return false;
  platform::GlClear(true, 0, false, 0);
  ApplyRenderStates();
  return true;
}

void ReleaseDevice() {
  // Both hooks run before the GL device is released, and the flag drops last.
  FreeAllSurfacesFirst();
  ClearTextures();
  platform::GlDeviceRelease();
  g_device.device = false;
}

void ApplyRenderStates() {
  // Each setter stores back the value it is handed, so replaying leaves g_device as it was, except
  // that fog is switched off when unsupported. Perspective is used only by SetViewProjection and
  // is not sent here.
  if (!DeviceExists()) return;
  SetCulling(g_device.culling);
  SetBlendModeExt(g_device.blend_source, g_device.blend_destination);
  SetLighting(g_device.lighting);
  SetShading(g_device.smooth_shading);
  SetHiddenSurfaceRemoval(g_device.hidden_surface_removal);
  SetFog(g_device.fog, g_device.fog_colour, g_device.fog_start, g_device.fog_end);
  SetTextureInterpolation(g_device.texture_interpolation);
  SetTextureBlending(g_device.texture_blending);
  SetTextureRepeat(g_device.texture_repeat);
  platform::GlSetSwapInterval(g_device.synchronization);
}

void SetSynchronization(bool on) {
  g_device.synchronization = on;
  // Here and in the setters below, the value is always recorded but sent only to an existing
  // device.
  if (DeviceExists()) platform::GlSetSwapInterval(on);
}

void SetPerspective(bool on) { g_device.perspective = on; }

void SetHiddenSurfaceRemoval(bool on) {
  g_device.hidden_surface_removal = on;
  if (!DeviceExists()) return;
  // In 2D mode the flag is kept, but the depth and alpha tests stay off.
  const bool active = on && Is3DMode();
  platform::GlSetDepthTest(active);
  platform::GlSetAlphaTest(active, 0);
}

void SetLighting(bool on) {
  g_device.lighting = on;
  if (DeviceExists()) platform::GlSetLighting(on);
}

void SetShading(bool smooth) {
  g_device.smooth_shading = smooth;
  if (DeviceExists()) platform::GlSetFlatShading(!smooth);
}

int32_t GetFogSupport() {
  // Table fog is preferred when both kinds are reported.
  if (g_device.raster_caps & D3DPRASTERCAPS_FOGTABLE) return 1;
  if (g_device.raster_caps & D3DPRASTERCAPS_FOGVERTEX) return 2;
  return 0;
}

void SetFog(bool on, int32_t colour, float start, float end) {
  g_device.fog = on;
  g_device.fog_colour = colour;
  g_device.fog_start = start;
  g_device.fog_end = end;
  if (!DeviceExists()) return;
  // Without fog support the call repeats with fog off, so the stored flag also becomes false. The
  // repeat cannot recurse again.
  if (on && GetFogSupport() == 0) {
    SetFog(false, colour, start, end);
    return;
  }
  platform::GlSetFog(on, ColorAlphaToARGB(colour, 1.0), start, end);
}

void SetBlendModeExt(int32_t source, int32_t destination) {
  g_device.blend_source = source;
  g_device.blend_destination = destination;
  if (DeviceExists()) platform::GlSetBlend(source, destination);
}

void SetBlendMode(int32_t mode) {
  // Modes other than 1, 2 and 3, including 0, use the last pair.
  switch (mode) {
    case 1: SetBlendModeExt(5, 2); break;
    case 2: SetBlendModeExt(5, 4); break;
    case 3: SetBlendModeExt(1, 4); break;
    default: SetBlendModeExt(5, 6); break;
  }
}

void SetCulling(bool on) {
  g_device.culling = on;
  if (DeviceExists()) platform::GlSetCulling(on);
}

void SetTextureInterpolation(bool on) {
  g_device.texture_interpolation = on;
  if (DeviceExists()) platform::GlSetFilterLinear(on);
}

void SetTextureBlending(bool on) {
  g_device.texture_blending = on;
  if (DeviceExists()) platform::GlSetTextureModulate(on);
}

void SetTextureRepeat(bool on) {
  g_device.texture_repeat = on;
  if (DeviceExists()) platform::GlSetWrap(on);
}

bool GetTextureRepeat() { return g_device.texture_repeat; }
bool GetTextureInterpolation() { return g_device.texture_interpolation; }

void SetDeviceRegionSize(int32_t width, int32_t height) {
  width = std::min(width, GetDisplayWidth());
  height = std::min(height, GetDisplayHeight());
  // An unchanged clamped size keeps the current viewport and any rotated projection.
  if (width == g_device.region_width && height == g_device.region_height) return;
  g_device.region_width = width;
  g_device.region_height = height;
  SetDeviceViewport(0, 0, width, height);
  // A changed size resets the projection with angle 0.
  SetViewProjection(0, 0, width, height, 0);
}

void GetDeviceRegionSize(int32_t& width, int32_t& height) {
  width = g_device.region_width;
  height = g_device.region_height;
}

void SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!DeviceExists()) return;
  platform::GlSetViewport(x, y, width, height);
}

void SetViewProjection(double x, double y, double w, double h, double angle) {
  if (!DeviceExists()) return;
  // The angle is in degrees and turns the up vector the opposite way: 90 gives a = -pi / 2 and up
  // (-1, 0, 0).
  const double a = -angle * M_PI / 180.0;
  D3DXVECTOR3 up, target, eye;
  MakeVector(up, float(std::sin(a)), float(std::cos(a)), 0);
  MakeVector(target, float(x + w / 2), float(y + h / 2), 0);
  D3DXMATRIX view, projection;
  if (Is3DMode() && g_device.perspective) {
    // The eye is at distance w from the centre. A volume 1 wide at the near distance of 1
    // therefore spans exactly w by h at z = 0, matching the 2D coordinates.
    MakeVector(eye, float(x + w / 2), float(y + h / 2), float(-w));
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveLH(&projection, 1.0f, float(h / w), 1.0f, 32000.0f);
  } else {
    // The eye sits 16000 in front of the plane, so near 1 and far 32000 keep depths from -15999 to
    // 16000 visible. The negative height flips the y axis.
    MakeVector(eye, float(x + w / 2), float(y + h / 2), -16000.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixOrthoLH(&projection, float(w), float(-h), 1.0f, 32000.0f);
  }
  platform::GlSetTransform(platform::kGlView, &view.m[0][0]);
  platform::GlSetTransform(platform::kGlProjection, &projection.m[0][0]);
}

bool BeginFrame() { return DeviceExists(); }

void PresentRegionInto(int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin_colour, bool flush) {
  // The whole region is presented into the destination rectangle x, y, width, height.
  if (flush) platform::GlFlush();
  // With synchronisation on, the swap interval waits for the vertical blank.
  platform::GlPresent(0, 0, g_device.region_width, g_device.region_height, x, y, width, height, margin_colour);
}

std::unique_ptr<TPlatformBitmap> BackBufferPartToBitmap(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // With a region 800 wide, x 790 and w 20 clip to w 10. The 64-bit sum keeps x + w from
  // overflowing.
  if (int64_t(x) + w > g_device.region_width) w = g_device.region_width - x;
  if (int64_t(y) + h > g_device.region_height) h = g_device.region_height - y;
  return TargetPartToBitmap(0, x, y, w, h);
}

std::unique_ptr<TPlatformBitmap> TargetPartToBitmap(uint32_t target, int32_t x, int32_t y, int32_t w,
                                                    int32_t h) {
  // Empty or clipped-away areas and a missing device give null.
  if (w < 1 || h < 1 || !DeviceExists()) return nullptr;
  std::vector<uint8_t> pixels;
  if (!platform::GlReadTargetPixels(target, x, y, w, h, pixels)) return nullptr;
  auto bitmap = std::make_unique<TPlatformBitmap>(w, h, TPlatformBitmap::Format::k32);
  // The read-back holds w * 4 bytes per row without padding, copied one row at a time.
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(bitmap->ScanLine(row), pixels.data() + size_t(row) * size_t(w) * 4, size_t(w) * 4);
  return bitmap;
}

std::unique_ptr<TPlatformBitmap> BackBufferToBitmap() {
  return BackBufferPartToBitmap(0, 0, g_device.region_width, g_device.region_height);
}

int32_t GetScreenPixel(int32_t x, int32_t y) {
  auto bitmap = BackBufferPartToBitmap(x, y, 1, 1);
  // A point at or past the region's right or bottom edge clips to width or height 0, so it reads
  // as 0, as with a missing device.
  return bitmap ? bitmap->GetColor(0, 0) : 0;
}

void DrawPrimitiveUP(int32_t kind, int32_t primitive_count, const void* vertices, uint32_t fvf) {
  // An unknown kind gives n 0 and draws nothing.
  const int32_t n = VertexCount(kind, primitive_count);
  if (n < 1 || vertices == nullptr || !DeviceExists()) return;
  // The full 3D layout is the device's own: no copy.
  if (fvf == 0x152) {
    platform::GlDraw(static_cast<platform::GlPrimitive>(kind), static_cast<const platform::GlVertex*>(vertices), n);
    return;
  }
  // A module-level buffer: nothing is allocated once it has grown.
  static std::vector<platform::GlVertex> converted;
  converted.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    platform::GlVertex& o = converted[size_t(i)];
    if (fvf == 0x42) {
      const Fvf42& s = static_cast<const Fvf42*>(vertices)[i];
      // The colour-only layout gets zero normals and zero texture coordinates.
      o = {s.x, s.y, s.z, 0, 0, 0, s.argb, 0, 0};
    } else if (fvf == 0x142) {
      const Fvf142& s = static_cast<const Fvf142*>(vertices)[i];
      o = {s.x, s.y, s.z, 0, 0, 0, s.argb, s.u, s.v};
    } else {
      // Any other layout draws nothing.
      return;
    }
  }
  platform::GlDraw(static_cast<platform::GlPrimitive>(kind), converted.data(), n);
}
