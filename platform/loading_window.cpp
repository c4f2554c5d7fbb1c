/*
 * Shows a borderless loading window while the game starts. OpenLoadingWindow starts SDL video if
 * needed and creates the window, shaped where possible, with a software renderer and a wait
 * cursor. DrawLoadingWindow repaints the whole window from the scene on each call.
 * CloseLoadingWindow destroys the window and stops video only if this file started it. All state
 * lives in file-level globals, so there is at most one window. Opening while a window exists only
 * resizes and recentres it.
 */
#include "platform/loading_window.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <vector>

#include "platform/bmp_picture.h"
#include "platform/display_errors.h"
#include "platform/font_cache.h"

namespace platform {

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
// Records whether OpenLoadingWindow started SDL video, so closing stops only what this file
// started.
bool g_video_started = false;
SDL_Cursor* g_cursor = nullptr;
bool g_shaped = false;

// The picture's pixels are BGRA, four bytes each, hence the pitch of width * 4. The caller
// destroys the texture.
SDL_Texture* MakeTexture(const RPicture* p) {
  if (!p || p->width <= 0 || p->height <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, p->width, p->height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, p->pixels.data(), p->width * 4);
  return t;
}

void DrawPicture(const RPicture* p, SDL_Rect dst, bool stretch) {
  // A texture is made and destroyed on every call, so nothing outlives the frame.
  SDL_Texture* t = MakeTexture(p);
  if (!t) return;
  if (stretch) {
    SDL_RenderCopy(g_renderer, t, nullptr, &dst);
  } else {
    // Cut: show the left part of the picture at its own scale.
    SDL_Rect src{0, 0, dst.w < p->width ? dst.w : p->width, dst.h < p->height ? dst.h : p->height};
    SDL_Rect out{dst.x, dst.y, src.w, src.h};
    SDL_RenderCopy(g_renderer, t, &src, &out);
  }
  SDL_DestroyTexture(t);
}

// A borderless window; shaped by the transparent colour of the image where
// the video driver can, else a plain rectangle.
SDL_Window* CreateWindow(const RLoadingScene& scene) {
  const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  g_shaped = false;
  if (scene.transparent && scene.image) {
    SDL_Window* w = SDL_CreateShapedWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Uint32(scene.width),
                                           Uint32(scene.height), flags);
    // When the shaped window cannot be made, a plain rectangular window is created instead.
    if (w) {
      g_shaped = true;
      return w;
    }
  }
  return SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scene.width, scene.height, flags);
}

// The image's pixels of the transparent colour become holes in the window.
void ApplyShape(const RLoadingScene& scene) {
  if (!g_shaped || !scene.image || scene.image->width <= 0 || scene.image->height <= 0) return;
  const RPicture& p = *scene.image;
  // The surface wraps the picture's pixels without copying them. The const_cast only satisfies
  // SDL's non-const parameter.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.pixels.data()), p.width, p.height,
                                                            32, p.width * 4, SDL_PIXELFORMAT_BGRA32);
  if (!surface) return;
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeColorKey;
  // The colour key takes red from the low byte, green from the next and blue from the third.
  mode.parameters.colorKey = SDL_Color{Uint8(scene.transparent_color), Uint8(scene.transparent_color >> 8),
                                       Uint8(scene.transparent_color >> 16), 255};
  SDL_SetWindowShape(g_window, surface, &mode);
  SDL_FreeSurface(surface);
}

// One line of black text with its top-left at x, y: each glyph's coverage
// becomes the alpha of a black texture blended over the window.
void DrawBlackText(const Font& font, int x, int y, const std::string& text) {
  const int baseline = y + font.Ascent();
  int pen = x;
  for (unsigned char c : text) {
    const GlyphBitmap& g = font.Glyph(c);
    if (g.width > 0 && g.height > 0) {
      std::vector<uint32_t> pixels(g.coverage.size());
      // The coverage byte becomes the alpha byte of an ARGB8888 pixel with zero colour, so
      // coverage 128 gives 0x80000000, half-transparent black.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{g.coverage[i]} << 24;
      SDL_Texture* t =
          SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, g.width, g.height);
      if (t) {
        SDL_UpdateTexture(t, nullptr, pixels.data(), g.width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        const SDL_Rect dst{pen + g.left, baseline - g.top, g.width, g.height};
        SDL_RenderCopy(g_renderer, t, nullptr, &dst);
        SDL_DestroyTexture(t);
      }
    }
    // The pen advances even for empty glyphs, such as spaces.
    pen += g.advance;
  }
}

void DrawLabel(const RLoadingScene& scene) {
  if (!scene.label_visible || scene.label.empty()) return;
  const Font& font = GetFont(FontSpec{});
  if (!font.HasFace()) return;
  // Glyphs that reach past the label's rectangle are clipped. The clip is cleared afterwards so
  // later drawing is not cut.
  const SDL_Rect clip{scene.label_x, scene.label_y, scene.label_w, scene.label_h};
  SDL_RenderSetClipRect(g_renderer, &clip);
  // Centres the line vertically: with label_h 20 and a line height of 14, the text starts 3 pixels
  // below label_y.
  const int y = scene.label_y + (scene.label_h - font.LineHeight()) / 2;
  DrawBlackText(font, scene.label_x, y, scene.label);
  SDL_RenderSetClipRect(g_renderer, nullptr);
}

}  // namespace

bool OpenLoadingWindow(const RLoadingScene& scene) {
  // Shape, opacity and cursor are not applied again when the existing window is reused.
  if (g_window) {
    SDL_SetWindowSize(g_window, scene.width, scene.height);
    SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
  }
  // Video is started only when it is not already running, so the game's own video subsystem is
  // left alone.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    GuardDisplayErrors();
    g_video_started = true;
  }
  // Keep the window's framebuffer in plain memory: otherwise SDL backs it
  // with an OpenGL texture, whose own context would become current in place
  // of the game's device made while this window is up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_window = CreateWindow(scene);
  if (!g_window) return false;
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  ApplyShape(scene);
  // Opacity is set only below 255, so an opaque scene makes no call.
  if (scene.alpha < 255) SDL_SetWindowOpacity(g_window, scene.alpha / 255.0f);
  g_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  if (g_cursor) SDL_SetCursor(g_cursor);
  return true;
}

void DrawLoadingWindow(const RLoadingScene& scene) {
  if (!g_window) return;
  // Clears the frame to light grey, which shows wherever the image and bar do not cover the
  // window.
  SDL_SetRenderDrawColor(g_renderer, 0xF0, 0xF0, 0xF0, 255);
  SDL_RenderClear(g_renderer);
  if (scene.image) DrawPicture(scene.image, {0, 0, scene.image->width, scene.image->height}, true);
  if (scene.bar_visible) {
    DrawPicture(scene.bar_back, {scene.back_x, scene.back_y, scene.back_w, scene.back_h}, true);
    // The bar's front is stretched or cut as the scene says, while its back is always stretched.
    DrawPicture(scene.bar_front, {scene.front_x, scene.front_y, scene.front_w, scene.front_h},
                scene.front_stretched);
  }
  DrawLabel(scene);
  SDL_RenderPresent(g_renderer);
  // Gathers pending window-system events into SDL's queue between frames.
  SDL_PumpEvents();
}

void CloseLoadingWindow() {
  g_shaped = false;
  // The renderer is destroyed before its window, and the function does nothing harmful when no
  // window is open.
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  if (g_cursor) SDL_FreeCursor(g_cursor);
  g_renderer = nullptr;
  g_window = nullptr;
  g_cursor = nullptr;
  if (g_video_started) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video_started = false;
  }
}

bool LoadingWindowIsOpen() { return g_window != nullptr; }

bool LoadingWindowIsShaped() { return g_window != nullptr && g_shaped; }

bool ReadLoadingWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  if (!g_renderer || SDL_GetRendererOutputSize(g_renderer, &width, &height) != 0 || width < 1 || height < 1)
    return false;
  // Sizes the buffer for one ARGB8888 pixel per output pixel, with rows width * 4 bytes apart.
  pixels.assign(size_t(width) * size_t(height), 0);
  return SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

}  // namespace platform
