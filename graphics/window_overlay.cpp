#include "graphics/window_overlay.h"

#include "graphics/draw_device.h"
#include "platform/gl_device.h"

namespace {

platform::GlTexture overlay = 0;
int32_t overlay_width = 0, overlay_height = 0;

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
  if (overlay == 0 || overlay_width != width || overlay_height != height ||
      !platform::GlTextureUpload(overlay, 0, 0, width, height, bgra.data(), width * 4)) {
    RemoveGameWindowOverlay();
    overlay = platform::GlTextureCreate(width, height, true);
    if (overlay == 0 || !platform::GlTextureUpload(overlay, 0, 0, width, height, bgra.data(), width * 4)) {
      RemoveGameWindowOverlay();
      return false;
    }
    overlay_width = width;
    overlay_height = height;
  }
  platform::GlSetPresentOverlay(overlay);
  return true;
}

void RemoveGameWindowOverlay() {
  platform::GlSetPresentOverlay(0);
  if (overlay != 0) platform::GlTextureFree(overlay);
  overlay = 0;
  overlay_width = overlay_height = 0;
}

bool GameWindowOverlayShown() { return overlay != 0; }
