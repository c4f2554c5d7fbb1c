#include "graphics/window_overlay.h"

#include "graphics/draw_device.h"
#include "platform/gl/gl_device.h"

namespace {

// The texture shown over the game window (0: none) and its size.
struct OverlayState {
  platform::GlTexture texture = 0;
  int32_t width = 0, height = 0;
};
OverlayState g_overlay;

}  // namespace

bool ShowOverGameWindow(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
  if (!DeviceExists() || width < 1 || height < 1 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
  std::vector<uint8_t> bgra(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    bgra[i] = rgba[i + 2];
    bgra[i + 1] = rgba[i + 1];
    bgra[i + 2] = rgba[i];
    bgra[i + 3] = rgba[i + 3];
  }
  // The texture is kept while the size stays; a device made anew since has
  // lost it, which the upload tells.
  if (g_overlay.texture == 0 || g_overlay.width != width || g_overlay.height != height ||
      !platform::GlTextureUpload(g_overlay.texture, 0, 0, width, height, bgra.data(), width * 4)) {
    RemoveGameWindowOverlay();
    g_overlay.texture = platform::GlTextureCreate(width, height, true);
    if (g_overlay.texture == 0 ||
        !platform::GlTextureUpload(g_overlay.texture, 0, 0, width, height, bgra.data(), width * 4)) {
      RemoveGameWindowOverlay();
      return false;
    }
    g_overlay.width = width;
    g_overlay.height = height;
  }
  platform::GlSetPresentOverlay(g_overlay.texture);
  return true;
}

void RemoveGameWindowOverlay() {
  platform::GlSetPresentOverlay(0);
  if (g_overlay.texture != 0) platform::GlTextureFree(g_overlay.texture);
  g_overlay.texture = 0;
  g_overlay.width = g_overlay.height = 0;
}

bool GameWindowOverlayShown() { return g_overlay.texture != 0; }
