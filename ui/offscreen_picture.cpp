#include "ui/offscreen_picture.h"

#include <SDL.h>

#include <cstring>

#include "ui/dialog.h"
#include "ui/painter.h"

namespace ui {

bool PaintDialogToPicture(const Dialog& dialog, RDialogPicture& picture) {
  picture = RDialogPicture{};
  const int w = dialog.client_width, h = dialog.client_height;
  if (w <= 0 || h <= 0) return false;
  // ABGR8888 holds the bytes R, G, B, A in memory order.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return false;
  bool painted = false;
  if (SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface)) {
    {
      Painter painter(renderer);
      painter.Paint(dialog);
    }
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
      std::memcpy(picture.rgba.data() + static_cast<size_t>(y) * w * 4,
                  static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  static_cast<size_t>(w) * 4);
    painted = true;
  }
  SDL_FreeSurface(surface);
  return painted;
}

}  // namespace ui
