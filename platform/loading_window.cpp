#include "platform/loading_window.h"

#include <SDL.h>

#include "platform/bmp_picture.h"

namespace platform {

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
bool g_video_started = false;
SDL_Cursor* g_cursor = nullptr;

SDL_Texture* MakeTexture(const RPicture* p) {
  if (!p || p->width <= 0 || p->height <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, p->width, p->height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, p->pixels.data(), p->width * 4);
  return t;
}

void DrawPicture(const RPicture* p, SDL_Rect dst, bool stretch) {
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

}  // namespace

bool OpenLoadingWindow(const RLoadingScene& scene) {
  if (g_window) {
    SDL_SetWindowSize(g_window, scene.width, scene.height);
    SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return true;
  }
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_video_started = true;
  }
  // Keep the window's framebuffer in plain memory: otherwise SDL backs it
  // with an OpenGL texture, whose own context would become current in place
  // of the game's device made while this window is up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scene.width, scene.height,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!g_window) return false;
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  if (scene.alpha < 255) SDL_SetWindowOpacity(g_window, scene.alpha / 255.0f);
  g_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  if (g_cursor) SDL_SetCursor(g_cursor);
  return true;
}

void DrawLoadingWindow(const RLoadingScene& scene) {
  if (!g_window) return;
  SDL_SetRenderDrawColor(g_renderer, 0xF0, 0xF0, 0xF0, 255);
  SDL_RenderClear(g_renderer);
  if (scene.image) DrawPicture(scene.image, {0, 0, scene.image->width, scene.image->height}, true);
  if (scene.bar_visible) {
    DrawPicture(scene.bar_back, {scene.back_x, scene.back_y, scene.back_w, scene.back_h}, true);
    DrawPicture(scene.bar_front, {scene.front_x, scene.front_y, scene.front_w, scene.front_h},
                scene.front_stretched);
  }
  SDL_RenderPresent(g_renderer);
  SDL_PumpEvents();
}

void CloseLoadingWindow() {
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

}  // namespace platform
