/*
 * Opens the program's extra windows through SDL and paints them with a software renderer wrapped
 * in a PaintSurface. Parts owns the SDL window together with the watch that notices an outside
 * destroy, while ToolWindow adds the surface and the shaped flag. Open must start video before
 * making the window, and the window is made before its renderer. Each method that changes the
 * window asks Parts::Usable first, so a window destroyed from outside is left alone.
 */
#include "platform/desktop/tool_window.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <algorithm>

#include "platform/desktop/destroy_watch.h"
#include "platform/desktop/video_start.h"
#include "platform/text/cp1252.h"

namespace platform {

// Owns the SDL window and its destroy watch; the watch is stopped before the window it watches is
// destroyed.
struct ToolWindow::Parts {
  SDL_Window* window = nullptr;
  DestroyWatch destroy_watch;
  ~Parts() {
    // A failed creation leaves window null, so there is no watch to stop and nothing to destroy.
    if (window == nullptr) return;
    StopWatchingForDestroy(destroy_watch);
    SDL_DestroyWindow(window);
  }
  // False once the watch has seen the window destroyed by another program.
  bool Usable() const { return !destroy_watch.destroyed_from_outside; }
};

namespace {

// A raised window starts hidden and is shown later by Open. A negative x or y centres it, and
// sizes are held at 1 or more, so a width of 0 becomes 1. A shaped window is tried first when
// asked, and a plain one is made if SDL refuses; shaped reports which of the two was made.
SDL_Window* CreateSdlWindow(const ToolWindowSpec& spec, bool& shaped) {
  Uint32 flags = spec.raise ? SDL_WINDOW_HIDDEN : 0;
  if (!spec.bordered) flags |= SDL_WINDOW_BORDERLESS;
  if (spec.sizeable) flags |= SDL_WINDOW_RESIZABLE;
  if (spec.stay_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (spec.skip_taskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  const int x = spec.x >= 0 ? spec.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = spec.y >= 0 ? spec.y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int w = std::max(1, spec.width), h = std::max(1, spec.height);
  shaped = false;
  const std::string caption = Cp1252ToUtf8(spec.caption);  // the desktop's titles are UTF-8
  if (spec.shaped) {
    if (SDL_Window* window = SDL_CreateShapedWindow(caption.c_str(), unsigned(x), unsigned(y), unsigned(w),
                                                    unsigned(h), flags)) {
      shaped = true;
      return window;
    }
  }
  return SDL_CreateWindow(caption.c_str(), x, y, w, h, flags);
}

// Colour-key mode: pixels whose colour matches the key's red, green and blue become holes in the
// window.
void SetShape(SDL_Window* window, SDL_Surface* picture, const PaintColor& key) {
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeColorKey;
  mode.parameters.colorKey = SDL_Color{key.r, key.g, key.b, 255};
  SDL_SetWindowShape(window, picture, &mode);
}

}  // namespace

ToolWindow::ToolWindow(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

ToolWindow::~ToolWindow() {
  // The drawing surface belongs to the window: it goes first.
  surface_.reset();
  // The window is destroyed last, after the renderer that draws on it.
  parts_.reset();
}

std::unique_ptr<ToolWindow> ToolWindow::Open(const ToolWindowSpec& spec) {
  if (!StartVideo()) return nullptr;
  // Keep the window's framebuffer in plain memory: without this SDL backs it
  // with an OpenGL texture, a context of its own whose becoming current would
  // take the place of the game's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Parts is made before the window, so a return of null after this point still destroys the
  // window through Parts.
  auto parts = std::make_unique<Parts>();
  bool shaped = false;
  parts->window = CreateSdlWindow(spec, shaped);
  if (parts->window == nullptr) return nullptr;
  SDL_Window* window = parts->window;
  // Watching starts at once, so a destroy notice from any later event is caught.
  WatchForDestroy(parts->destroy_watch, window);
  std::unique_ptr<ToolWindow> tool(new ToolWindow(std::move(parts)));
  tool->shaped_ = shaped;
  // A software renderer keeps the window away from the game's OpenGL context.
  tool->surface_ = PaintSurface::OverRenderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
  // When no software renderer can be made, returning here destroys the tool and, through Parts,
  // the window.
  if (!tool->surface_) return nullptr;
  if (spec.sizeable)
    SDL_SetWindowMinimumSize(window, std::max(1, spec.min_width), std::max(1, spec.min_height));
  // An opacity of 1 or above keeps the window's default.
  if (spec.opacity < 1.0) tool->SetOpacity(spec.opacity);
  // Shown and raised only after the surface, minimum size and opacity are set.
  if (spec.raise) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
  }
  return tool;
}

uint32_t ToolWindow::Id() const { return SDL_GetWindowID(parts_->window); }

void ToolWindow::Present() {
  if (parts_->Usable()) surface_->Present();
}

bool ToolWindow::DestroyedFromOutside() const { return parts_->destroy_watch.destroyed_from_outside; }

bool ToolWindow::HasKeyboardFocus() const { return SDL_GetKeyboardFocus() == parts_->window; }

// Reads back what was painted and uses it as the shape mask. The copy is made only when rows are
// packed, for example a pitch of 400 for a width of 100, because ReadPixels fills the buffer as
// one packed block.
void ToolWindow::ShapeFromSurface(const PaintColor& key) {
  if (!shaped_ || !parts_->Usable()) return;
  int w = 0, h = 0;
  if (!surface_->OutputSize(w, h) || w <= 0 || h <= 0) return;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!frame) return;
  PaintRect all{0, 0, w, h};
  if (frame->pitch == w * 4 && surface_->ReadPixels(&all, static_cast<uint32_t*>(frame->pixels)))
    SetShape(parts_->window, frame, key);
  SDL_FreeSurface(frame);
}

void ToolWindow::ShapeFromPicture(const void* pixels, int width, int height, PixelLayout layout,
                                  const PaintColor& key) {
  if (!shaped_ || !parts_->Usable() || pixels == nullptr || width <= 0 || height <= 0) return;
  // Wraps the caller's pixels without a copy, with a pitch of width*4. The surface is freed right
  // after the shape is set, and the pixels stay the caller's.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<void*>(pixels), width, height, 32, width * 4,
      layout == PixelLayout::kBgraBytes ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return;
  SetShape(parts_->window, picture, key);
  SDL_FreeSurface(picture);
}

void ToolWindow::SetOpacity(double opacity) {
  if (!parts_->Usable()) return;
  // Clamped to 0..1, so 1.5 gives 1 and -0.2 gives 0.
  SDL_SetWindowOpacity(parts_->window, static_cast<float>(opacity < 0 ? 0 : opacity > 1 ? 1 : opacity));
}

void ToolWindow::SetClientSize(int width, int height) {
  if (!parts_->Usable()) return;
  SDL_SetWindowSize(parts_->window, std::max(1, width), std::max(1, height));
}

void ToolWindow::CenterOnScreen() {
  if (!parts_->Usable()) return;
  SDL_SetWindowPosition(parts_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Sizes the buffer from the output before reading; the product is taken in size_t, and a null rect
// asks for the whole output.
bool ToolWindow::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (!surface_->OutputSize(width, height) || width < 1 || height < 1) return false;
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return surface_->ReadPixels(nullptr, pixels.data());
}

}  // namespace platform
