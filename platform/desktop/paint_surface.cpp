/*
 * Wraps one SDL renderer as a drawing surface. The renderer is either a window's renderer, handed
 * over through OverRenderer, or a software renderer over an ABGR8888 surface in memory made by
 * InMemory. Parts owns both SDL objects and frees them with the surface. Each draw call sets the
 * renderer's colour first, since the renderer keeps the last one. Pictures go through a static
 * texture that DrawPicture uploads, draws and frees at once, and ReadPixels and CopyRgba read the
 * result back.
 */
#include "platform/desktop/paint_surface.h"

#include <SDL.h>

#include <cstring>

namespace platform {

struct PaintSurface::Parts {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* memory = nullptr;  // the picture of a surface in memory
  // The renderer draws into the memory surface, so it is destroyed first.
  ~Parts() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (memory) SDL_FreeSurface(memory);
  }
};

struct PaintSurface::Texture {
  SDL_Texture* sdl = nullptr;
};

namespace {

SDL_Rect ToSdl(const PaintRect& r) { return {r.x, r.y, r.w, r.h}; }

Uint32 FormatOf(PixelLayout layout) {
  // kBgraBytes maps to a byte-order format, with B, G, R, A in memory whatever the host's
  // endianness. kArgbWords maps to a packed 32-bit word.
  return layout == PixelLayout::kBgraBytes ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

PaintSurface::PaintSurface(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
  // Fills and lines blend by their alpha, as the toolkit paints them.
  SDL_SetRenderDrawBlendMode(parts_->renderer, SDL_BLENDMODE_BLEND);
}

PaintSurface::~PaintSurface() = default;

std::unique_ptr<PaintSurface> PaintSurface::OverRenderer(void* renderer) {
  // With no renderer there is no surface; Parts is only made when there is something for it to
  // own.
  if (renderer == nullptr) return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->renderer = static_cast<SDL_Renderer*>(renderer);
  return std::unique_ptr<PaintSurface>(new PaintSurface(std::move(parts)));
}

std::unique_ptr<PaintSurface> PaintSurface::InMemory(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto parts = std::make_unique<Parts>();
  // ABGR8888 holds the bytes R, G, B, A in memory order.
  parts->memory = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (parts->memory == nullptr) return nullptr;
  parts->renderer = SDL_CreateSoftwareRenderer(parts->memory);
  // On failure, parts goes out of scope and frees the memory surface made above.
  if (parts->renderer == nullptr) return nullptr;
  return std::unique_ptr<PaintSurface>(new PaintSurface(std::move(parts)));
}

void PaintSurface::SetClip(const PaintRect& clip) {
  const SDL_Rect c = ToSdl(clip);
  SDL_RenderSetClipRect(parts_->renderer, &c);
}

void PaintSurface::ClearClip() { SDL_RenderSetClipRect(parts_->renderer, nullptr); }

void PaintSurface::Clear(const PaintColor& c) {
  SDL_SetRenderDrawColor(parts_->renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(parts_->renderer);
}

void PaintSurface::Fill(const PaintRect& r, const PaintColor& c) {
  SDL_SetRenderDrawColor(parts_->renderer, c.r, c.g, c.b, c.a);
  const SDL_Rect s = ToSdl(r);
  SDL_RenderFillRect(parts_->renderer, &s);
}

void PaintSurface::Point(int x, int y, const PaintColor& c) {
  SDL_SetRenderDrawColor(parts_->renderer, c.r, c.g, c.b, c.a);
  SDL_RenderDrawPoint(parts_->renderer, x, y);
}

void PaintSurface::Line(int x0, int y0, int x1, int y1, const PaintColor& c) {
  SDL_SetRenderDrawColor(parts_->renderer, c.r, c.g, c.b, c.a);
  SDL_RenderDrawLine(parts_->renderer, x0, y0, x1, y1);
}

PaintSurface::Texture* PaintSurface::MakeTexture(const void* pixels, int width, int height, int pitch,
                                                 PixelLayout layout) {
  if (pixels == nullptr || width <= 0 || height <= 0) return nullptr;
  SDL_Texture* t =
      SDL_CreateTexture(parts_->renderer, FormatOf(layout), SDL_TEXTUREACCESS_STATIC, width, height);
  if (t == nullptr) return nullptr;
  // With static access, the pixels are uploaded once here and not changed afterwards.
  SDL_UpdateTexture(t, nullptr, pixels, pitch);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // The caller owns the returned Texture and gives it back through FreeTexture.
  return new Texture{t};
}

void PaintSurface::FreeTexture(Texture* texture) {
  if (texture == nullptr) return;
  SDL_DestroyTexture(texture->sdl);
  delete texture;
}

void PaintSurface::Draw(Texture* texture, const PaintRect* src, const PaintRect& dst, const PaintColor& tint) {
  if (texture == nullptr) return;
  // Colour and alpha modulation stay on the texture, so they are set on every draw. The default
  // white, opaque tint leaves the texture unchanged.
  SDL_SetTextureColorMod(texture->sdl, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(texture->sdl, tint.a);
  SDL_Rect s{};
  if (src != nullptr) s = ToSdl(*src);
  const SDL_Rect d = ToSdl(dst);
  SDL_RenderCopy(parts_->renderer, texture->sdl, src != nullptr ? &s : nullptr, &d);
}

void PaintSurface::DrawPicture(const void* pixels, int width, int height, int pitch, PixelLayout layout,
                               const PaintRect* src, const PaintRect& dst) {
  Texture* t = MakeTexture(pixels, width, height, pitch, layout);
  // When MakeTexture returns null (no pixels or an empty size), Draw and FreeTexture both return
  // at once, so nothing is drawn.
  Draw(t, src, dst);
  FreeTexture(t);
}

bool PaintSurface::OutputSize(int& width, int& height) const {
  return SDL_GetRendererOutputSize(parts_->renderer, &width, &height) == 0;
}

bool PaintSurface::ReadPixels(const PaintRect* area, uint32_t* argb) const {
  int w = 0, h = 0;
  SDL_Rect a{};
  if (area != nullptr) {
    a = ToSdl(*area);
    w = a.w;
  } else if (!OutputSize(w, h)) {
    return false;
  }
  if (w <= 0 || argb == nullptr) return false;
  // The pitch is the width times the 4 bytes of ARGB8888, so an area 10 pixels wide is written
  // with rows 40 bytes apart.
  return SDL_RenderReadPixels(parts_->renderer, area != nullptr ? &a : nullptr, SDL_PIXELFORMAT_ARGB8888, argb,
                              w * 4) == 0;
}

void PaintSurface::Present() { SDL_RenderPresent(parts_->renderer); }

bool PaintSurface::CopyRgba(std::vector<uint8_t>& rgba) const {
  const SDL_Surface* m = parts_->memory;
  // Window surfaces have no picture in memory and return false.
  if (m == nullptr) return false;
  // Output rows are packed at width * 4 bytes, while the surface's rows are pitch bytes apart, so
  // each row is copied on its own. A 3-pixel-wide surface gives 12 bytes per row.
  const size_t row = static_cast<size_t>(m->w) * 4;
  rgba.resize(row * static_cast<size_t>(m->h));
  for (int y = 0; y < m->h; ++y)
    std::memcpy(rgba.data() + static_cast<size_t>(y) * row,
                static_cast<const uint8_t*>(m->pixels) + static_cast<size_t>(y) * m->pitch, row);
  return true;
}

}  // namespace platform
