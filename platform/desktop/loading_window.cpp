/*
 * Keeps at most one loading window for the run in g_loading and paints an RLoadingScene into it.
 * OpenLoadingWindow starts video if needed, opens a borderless window and sets a wait cursor.
 * DrawLoadingWindow repaints the whole scene, presents it and pumps events. CloseLoadingWindow
 * frees the window and cursor, and stops video only if the open call started it.
 */
#include "platform/desktop/loading_window.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/images/bmp_picture.h"
#include "platform/events/event_pump.h"
#include "platform/fonts/font_cache.h"
#include "platform/desktop/paint_surface.h"
#include "platform/desktop/tool_window.h"
#include "platform/desktop/video_start.h"

namespace platform {

namespace {

// The loading window of this run, while it is open.
struct LoadingWindowState {
  std::unique_ptr<ToolWindow> window;
  bool video_started = false;  // this window started the video system
  SDL_Cursor* cursor = nullptr;
};
LoadingWindowState g_loading;

void DrawPicture(PaintSurface& surface, const RPicture* p, PaintRect dst, bool stretch) {
  // Missing or empty pictures draw nothing. When stretched, the whole picture is scaled to dst,
  // with rows width * 4 bytes apart.
  if (!p || p->width <= 0 || p->height <= 0) return;
  if (stretch) {
    surface.DrawPicture(p->pixels.data(), p->width, p->height, p->width * 4, PixelLayout::kBgraBytes, nullptr, dst);
    return;
  }
  // Cut: show the left part of the picture at its own scale.
  const PaintRect src{0, 0, dst.w < p->width ? dst.w : p->width, dst.h < p->height ? dst.h : p->height};
  const PaintRect out{dst.x, dst.y, src.w, src.h};
  surface.DrawPicture(p->pixels.data(), p->width, p->height, p->width * 4, PixelLayout::kBgraBytes, &src, out);
}

// One line of black text with its top-left at x, y: each glyph's coverage
// becomes the alpha of a black picture blended over the window.
void DrawBlackText(PaintSurface& surface, const Font& font, int x, int y, const std::string& text) {
  const int baseline = y + font.Ascent();
  int pen = x;
  for (unsigned char c : text) {
    const GlyphBitmap& g = font.Glyph(c);
    if (g.width > 0 && g.height > 0) {
      std::vector<uint32_t> pixels(g.coverage.size());
      // Coverage goes into the alpha byte with RGB left at zero, so coverage 200 gives 0xC8000000:
      // black at that opacity.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{g.coverage[i]} << 24;
      surface.DrawPicture(pixels.data(), g.width, g.height, g.width * 4, PixelLayout::kArgbWords, nullptr,
                          {pen + g.left, baseline - g.top, g.width, g.height});
    }
    pen += g.advance;
  }
}

void DrawLabel(PaintSurface& surface, const RLoadingScene& scene) {
  if (!scene.label_visible || scene.label.empty()) return;
  const Font& font = GetFont(FontSpec{});
  if (!font.HasFace()) return;
  surface.SetClip({scene.label_x, scene.label_y, scene.label_w, scene.label_h});
  // Centring uses integer division: a label_h of 17 and a line height of 13 put the text 2 pixels
  // below label_y. The clip set above cuts any overflow.
  const int y = scene.label_y + (scene.label_h - font.LineHeight()) / 2;
  DrawBlackText(surface, font, scene.label_x, y, scene.label);
  surface.ClearClip();
}

}  // namespace

bool OpenLoadingWindow(const RLoadingScene& scene) {
  // An open window is reused, but only its size and position follow the new scene. Its shape,
  // opacity and cursor stay as first set.
  if (g_loading.window) {
    g_loading.window->SetClientSize(scene.width, scene.height);
    g_loading.window->CenterOnScreen();
    return true;
  }
  bool started_now = false;
  if (!StartVideo(&started_now)) return false;
  // Only a start made here is remembered, so closing never stops a video system that was already
  // running.
  if (started_now) g_loading.video_started = true;
  // A borderless window; shaped by the transparent colour of the image where
  // the video driver can, else a plain rectangle.
  ToolWindowSpec spec;
  spec.width = scene.width;
  spec.height = scene.height;
  spec.bordered = false;
  spec.skip_taskbar = true;
  spec.shaped = scene.transparent && scene.image != nullptr;
  g_loading.window = ToolWindow::Open(spec);
  if (!g_loading.window) return false;
  // The image's pixels of the transparent colour become holes in the window.
  if (scene.image && scene.image->width > 0 && scene.image->height > 0) {
    const uint32_t key = scene.transparent_color;
    // transparent_color is 0x00BBGGRR, so 0x00FF0080 gives r=0x80, g=0x00, b=0xFF.
    g_loading.window->ShapeFromPicture(scene.image->pixels.data(), scene.image->width, scene.image->height,
                                       PixelLayout::kBgraBytes,
                                       PaintColor{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), 255});
  }
  // An alpha of 255 leaves the window as it is; 128 sets an opacity of about 0.502.
  if (scene.alpha < 255) g_loading.window->SetOpacity(scene.alpha / 255.0);
  g_loading.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  if (g_loading.cursor) SDL_SetCursor(g_loading.cursor);
  return true;
}

void DrawLoadingWindow(const RLoadingScene& scene) {
  if (!g_loading.window) return;
  PaintSurface& surface = g_loading.window->Surface();
  surface.Clear({0xF0, 0xF0, 0xF0, 255});
  if (scene.image) DrawPicture(surface, scene.image, {0, 0, scene.image->width, scene.image->height}, true);
  if (scene.bar_visible) {
    DrawPicture(surface, scene.bar_back, {scene.back_x, scene.back_y, scene.back_w, scene.back_h}, true);
    DrawPicture(surface, scene.bar_front, {scene.front_x, scene.front_y, scene.front_w, scene.front_h},
                scene.front_stretched);
  }
  DrawLabel(surface, scene);
  g_loading.window->Present();
  // Events are pumped on every redraw so the window keeps answering the desktop while loading goes
  // on between draws.
  PumpWindowEvents();
}

void CloseLoadingWindow() {
  // The window is destroyed before the video system it was made on is stopped.
  g_loading.window.reset();
  if (g_loading.cursor) SDL_FreeCursor(g_loading.cursor);
  g_loading.cursor = nullptr;
  if (g_loading.video_started) {
    StopVideo();
    g_loading.video_started = false;
  }
}

bool LoadingWindowIsOpen() { return g_loading.window != nullptr; }

bool LoadingWindowIsShaped() { return g_loading.window != nullptr && g_loading.window->IsShaped(); }

bool ReadLoadingWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  return g_loading.window != nullptr && g_loading.window->ReadPixels(pixels, width, height);
}

}  // namespace platform
