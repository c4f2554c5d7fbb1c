/*
 * Keeps one global window record, g_window, holding the remembered windowed geometry, the border
 * and full-screen flags, the drawing region's size and scale, and 32 view mapping slots. Most
 * setters first copy the live window's geometry into the record with RememberWindowGeometry,
 * change one setting, then push the whole record onto the attached form through
 * ApplyWindowSettings. With no form attached, only the record changes, and the getters read it
 * back. Presenting and point conversion share one layout: the region at a fixed or best-fit scale,
 * centred in the client area, or stretched over it when the scale is 0. Room points pass through a
 * view mapping between port and view space, rotated about a centre when the angle is not near
 * zero.
 */
#include "core/loop/game_window.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "graphics/draw_device.h"
#include "platform/desktop/display_modes.h"

static void ApplyWindowSettings();
static void SetRegionMouse(int32_t x, int32_t y);

// The single record that every function here reads and writes; settings made before AttachWindow
// are stored and applied when the form arrives.
GameWindowState g_window;

namespace {

// The window's geometry is int32 state; sums of it with what a game passes
// are formed in double and rounded into range.
int32_t RoundEven(double v) { return RoundToInt32Clamped(v); }

// Views 0 to 31 index view_mappings; any other number makes the callers fall back to the region
// point or do nothing.
bool ValidView(int32_t view) { return view >= 0 && view < 32; }

// The scale factor in use: the fixed one, or the largest fit.
double EffectiveScale(int32_t cw, int32_t ch) {
  // A non-negative region_scale is used as it stands; a negative one asks for the largest factor
  // at which the whole region fits, e.g. client 1280x720 with region 640x480 gives min(2, 1.5) =
  // 1.5. A region narrower than 1 pixel gives 0.
  if (g_window.region_scale >= 0) return g_window.region_scale;
  if (g_window.region_width < 1 || g_window.region_height < 1) return 0;
  return std::min(double(cw) / g_window.region_width, double(ch) / g_window.region_height);
}

// Keeps the user from shrinking the window below the scaled region.
void UpdateMinimumSize() {
  if (g_window.form == nullptr) return;
  // Only a positive fixed scale sets a floor; a best-fit or stretch scale lets the window shrink
  // to 1x1, because the region then follows the window.
  if (g_window.region_scale > 0) {
    platform::WindowSetMinimumSize(g_window.form, RoundEven(g_window.region_width * g_window.region_scale),
                                   RoundEven(g_window.region_height * g_window.region_scale));
  } else {
    platform::WindowSetMinimumSize(g_window.form, 1, 1);
  }
}

void Invalidate() { FormPaint(); }

// Under a positive fixed scale, grows a requested size to at least the scaled region, e.g. region
// 320x240 at scale 2 lifts a 500x400 request to 640x480.
void Raise(int32_t& w, int32_t& h) {
  if (g_window.region_scale > 0) {
    w = std::max(w, RoundEven(g_window.region_width * g_window.region_scale));
    h = std::max(h, RoundEven(g_window.region_height * g_window.region_scale));
  }
}

}  // namespace

void GetClientArea(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (g_window.form != nullptr) {
    platform::WindowGetPosition(g_window.form, x, y);
    platform::WindowGetSize(g_window.form, w, h);
    return;
  }
  x = g_window.client_left;
  y = g_window.client_top;
  w = g_window.client_width;
  h = g_window.client_height;
}

// The form goes to the display layer and then receives every stored setting, so settings made
// before attach take effect here.
void AttachWindow(platform::WindowHandle form) {
  g_window.form = form;
  platform::DisplaySetGameWindow(form);
  ApplyWindowSettings();
}

platform::WindowHandle GetWindowForm() { return g_window.form; }
platform::WindowHandle GetWindowHandle() { return g_window.form; }

// Copies the live position and size into the record, so the next ApplyWindowSettings writes back
// what the user moved or resized rather than older values. It is skipped in full screen, whose
// size must not replace the windowed geometry, and during ApplyWindowSettings, whose own resizes
// would otherwise record half-applied values.
static void RememberWindowGeometry() {
  if (g_window.full_screen || g_window.applying || g_window.form == nullptr) return;
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  g_window.client_left = x;
  g_window.client_top = y;
  g_window.client_width = w;
  g_window.client_height = h;
}

static void ApplyWindowSettings() {
  if (g_window.form == nullptr) return;
  // Held true until the end so that resizes caused here are not taken as the user's geometry.
  g_window.applying = true;
  platform::WindowHandle f = g_window.form;
  if (g_window.full_screen) {
    platform::WindowSetBorder(f, false);
    platform::WindowSetFullScreen(f, true);
  } else {
    // Full screen is left before the border, size and position are set, so that these act on a
    // windowed form.
    platform::WindowSetFullScreen(f, false);
    platform::WindowSetBorder(f, g_window.show_border);
    platform::WindowSetSizeable(f, g_window.show_border && g_window.sizeable);
    // The minimum size of the old region would keep a shrunk window large.
    UpdateMinimumSize();
    platform::WindowSetSize(f, g_window.client_width, g_window.client_height);
    platform::WindowSetPosition(f, g_window.client_left, g_window.client_top);
  }
  // Stay-on-top is applied in both modes; the second UpdateMinimumSize sets the floor again once
  // the size is in place.
  platform::WindowSetStayOnTop(f, g_window.stay_on_top);
  UpdateMinimumSize();
  g_window.applying = false;
}

void FormPaint() {
  // Presenting fills the margins with the window colour and copies the
  // region into its rectangle.
  RefreshScreen();
}

// A user resize is captured into the record before the repaint, so the region's rectangle follows
// the new client size.
void FormResize() {
  RememberWindowGeometry();
  FormPaint();
}

// The geometry is read after the change, so showing the window records where it appeared.
void SetWindowVisible(bool flag) {
  if (g_window.form != nullptr) {
    if (flag) {
      platform::WindowShow(g_window.form);
    } else {
      platform::WindowHide(g_window.form);
    }
  }
  RememberWindowGeometry();
}

bool GetWindowVisible() { return platform::WindowIsVisible(g_window.form); }

bool GetWindowActive() { return platform::WindowIsActive(g_window.form); }

// When leaving full screen the capture is skipped, because the flag is still set, so the rectangle
// stored before full screen comes back.
void SetWindowFullscreen(bool flag) {
  if (flag == g_window.full_screen) return;
  RememberWindowGeometry();
  g_window.full_screen = flag;
  ApplyWindowSettings();
}

bool GetWindowFullscreen() { return g_window.full_screen; }

// Each of these setters captures the live geometry first, so reapplying all settings does not undo
// a move or resize the user made.
void SetWindowShowBorder(bool flag) {
  RememberWindowGeometry();
  g_window.show_border = flag;
  ApplyWindowSettings();
}

bool GetWindowShowBorder() { return g_window.show_border; }

void SetWindowShowIcons(bool flag) {
  RememberWindowGeometry();
  g_window.show_icons = flag;
  ApplyWindowSettings();
}

bool GetWindowShowIcons() { return g_window.show_icons; }

// Goes straight to the platform call and leaves the geometry untouched, unlike the setters above.
void SetWindowStayOnTop(bool flag) {
  g_window.stay_on_top = flag;
  platform::WindowSetStayOnTop(g_window.form, flag);
}

bool GetWindowStayOnTop() { return g_window.stay_on_top; }

void SetWindowSizeable(bool flag) {
  RememberWindowGeometry();
  g_window.sizeable = flag;
  ApplyWindowSettings();
}

bool GetWindowSizeable() { return g_window.sizeable; }

// Without a form the caption is dropped, not stored; GetWindowCaption reads it back from the form.
void SetWindowCaption(const std::string& text) {
  if (g_window.form == nullptr) return;
  platform::WindowSetCaption(g_window.form, text);
}

std::string GetWindowCaption() { return platform::WindowGetCaption(g_window.form); }

void SetWindowCursor(int32_t cursor) {
  // Narrowed to int16_t, so GetWindowCursor returns the stored 16-bit value, which can differ from
  // the one passed.
  g_window.cursor = int16_t(cursor);
  platform::WindowSetCursorShape(g_window.cursor);
}

int32_t GetWindowCursor() { return g_window.cursor; }

// The colour fills the margins around the region, so a repaint follows at once.
void SetWindowColor(int32_t colour) {
  g_window.colour = colour;
  Invalidate();
}

int32_t GetWindowColor() { return g_window.colour; }

// Centres the current client size on the display, e.g. display 1920x1080 and window 640x480 give
// position 640,300.
void CenterWindow() {
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  SetWindowPosition((GetDisplayWidth() - w) / 2, (GetDisplayHeight() - h) / 2);
}

// Only a positive fixed scale enlarges the region size here, e.g. region 320x240 at scale 2 on a
// 1920x1080 display gives 640x480 at 640,300; other scales use the region size unscaled.
void ResetWindowGeometry() {
  int32_t w = g_window.region_width, h = g_window.region_height;
  if (g_window.region_scale > 0) {
    w = RoundEven(w * g_window.region_scale);
    h = RoundEven(h * g_window.region_scale);
  }
  SetWindowRectangle((GetDisplayWidth() - w) / 2, (GetDisplayHeight() - h) / 2, w, h);
}

void SetWindowRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
  RememberWindowGeometry();
  Raise(w, h);
  g_window.client_left = x;
  g_window.client_top = y;
  g_window.client_width = w;
  g_window.client_height = h;
  ApplyWindowSettings();
}

// Captures the live size first, so only the position changes when the record is applied again.
void SetWindowPosition(int32_t x, int32_t y) {
  RememberWindowGeometry();
  g_window.client_left = x;
  g_window.client_top = y;
  ApplyWindowSettings();
}

// Captures the live position first; the size is raised to the scaled region, as in
// SetWindowRectangle.
void SetWindowSize(int32_t w, int32_t h) {
  RememberWindowGeometry();
  Raise(w, h);
  g_window.client_width = w;
  g_window.client_height = h;
  ApplyWindowSettings();
}

// Each of these getters fetches the whole client area and returns one part of it: the live form's
// value when one is attached, else the record's.
int32_t GetWindowX() {
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  return x;
}

int32_t GetWindowY() {
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  return y;
}

int32_t GetWindowWidth() {
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  return w;
}

int32_t GetWindowHeight() {
  int32_t x, y, w, h;
  GetClientArea(x, y, w, h);
  return h;
}

namespace {
// Under a positive fixed scale, adapt sizes the window to exactly the scaled region; without adapt
// the window only grows on the sides where it is smaller, e.g. 800x400 against a 640x480 region
// becomes 800x480. Other scales leave the window alone, and the minimum size and a repaint follow
// in every case.
void AdaptToScale(bool adapt) {
  if (g_window.region_scale > 0) {
    const int32_t sw = RoundEven(g_window.region_width * g_window.region_scale);
    const int32_t sh = RoundEven(g_window.region_height * g_window.region_scale);
    if (adapt) {
      SetWindowSize(sw, sh);
    } else if (g_window.client_width < sw || g_window.client_height < sh) {
      SetWindowSize(std::max(g_window.client_width, sw), std::max(g_window.client_height, sh));
    }
  }
  UpdateMinimumSize();
  Invalidate();
}
}  // namespace

// A value below 1 leaves that side unchanged, so passing 0 for one side changes only the other.
void SetRegionSize(int32_t w, int32_t h, bool adapt) {
  if (w >= 1) g_window.region_width = w;
  if (h >= 1) g_window.region_height = h;
  AdaptToScale(adapt);
}

int32_t GetRegionWidth() { return g_window.region_width; }
int32_t GetRegionHeight() { return g_window.region_height; }

// Any value is stored: positive is a fixed factor, 0 stretches the region over the client area,
// and negative selects the best fit computed by EffectiveScale.
void SetRegionScale(double scale, bool adapt) {
  g_window.region_scale = scale;
  AdaptToScale(adapt);
}

double GetRegionScale() { return g_window.region_scale; }

// The window-relative mouse position is the display position minus the client area's origin.
int32_t GetWindowMouseX() { return GetDisplayMouseX() - GetWindowX(); }
int32_t GetWindowMouseY() { return GetDisplayMouseY() - GetWindowY(); }

// The sum is formed in double and clamped, so a large offset cannot overflow int32.
void SetWindowMouse(int32_t x, int32_t y) {
  SetDisplayMouse(RoundEven(double(GetWindowX()) + x), RoundEven(double(GetWindowY()) + y));
}

// Goes through that view's mapping; an invalid or inactive view yields the plain region point.
int32_t GetViewMouseX(int32_t view) {
  int32_t x, y;
  WindowToRoomPoint(view, GetDisplayMouseX(), GetDisplayMouseY(), x, y);
  return x;
}

int32_t GetViewMouseY(int32_t view) {
  int32_t x, y;
  WindowToRoomPoint(view, GetDisplayMouseX(), GetDisplayMouseY(), x, y);
  return y;
}

// Uses whichever active view contains the point; see WindowToRoomPointAnyView.
int32_t GetRoomMouseX() {
  int32_t x, y;
  WindowToRoomPointAnyView(GetDisplayMouseX(), GetDisplayMouseY(), x, y);
  return x;
}

int32_t GetRoomMouseY() {
  int32_t x, y;
  WindowToRoomPointAnyView(GetDisplayMouseX(), GetDisplayMouseY(), x, y);
  return y;
}

// The arguments come port first, while RViewMapping stores the view first. The active count rises
// only when an inactive slot becomes active, so setting the same view twice counts it once.
void SetViewMapping(int32_t view, double port_x, double port_y, double port_width, double port_height, double view_x,
                    double view_y, double view_width, double view_height, double angle) {
  if (!ValidView(view)) return;
  RViewMapping& m = g_window.view_mappings[view];
  if (!m.active) g_window.active_mapping_count++;
  m = RViewMapping{true, view_x, view_y, view_width, view_height, port_x, port_y, port_width, port_height, angle};
}

// The count falls only for a slot that was active, which keeps it equal to the number of active
// slots.
void ClearViewMapping(int32_t view) {
  if (!ValidView(view)) return;
  RViewMapping& m = g_window.view_mappings[view];
  if (m.active) g_window.active_mapping_count--;
  m.active = false;
}

void ClearViewMappings() {
  for (RViewMapping& m : g_window.view_mappings) m.active = false;
  g_window.active_mapping_count = 0;
}

// The rectangle is relative to the client area. With scale 0 the region fills the client area;
// otherwise it is the region at the effective scale, centred with the offset truncated toward
// zero, e.g. client 800x600 with region 640x480 at scale 1 gives 80,60,640,480.
void GetRegionDestRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  int32_t cx, cy, cw, ch;
  GetClientArea(cx, cy, cw, ch);
  if (g_window.region_scale == 0) {
    x = y = 0;
    w = cw;
    h = ch;
    return;
  }
  const double s = EffectiveScale(cw, ch);
  w = RoundEven(g_window.region_width * s);
  h = RoundEven(g_window.region_height * s);
  x = RoundEven(std::trunc((double(cw) - w) / 2));
  y = RoundEven(std::trunc((double(ch) - h) / 2));
}

// Inverts GetRegionDestRect for a screen point: it removes the client origin, then with scale 0
// maps the client size proportionally onto the region, and otherwise removes the centring offset
// and divides by the scale. E.g. client at 100,100 sized 800x600, region 640x480 at scale 1:
// screen 500,400 gives region 320,240.
static void WindowToRegionPoint(int32_t sx, int32_t sy, int32_t& x, int32_t& y) {
  int32_t cx, cy, cw, ch;
  GetClientArea(cx, cy, cw, ch);
  const double dx = double(sx) - cx, dy = double(sy) - cy;
  if (g_window.region_scale == 0) {
    // max(..., 1) keeps a zero-sized client from dividing by zero.
    x = RoundEven(dx * g_window.region_width / std::max(cw, 1));
    y = RoundEven(dy * g_window.region_height / std::max(ch, 1));
    return;
  }
  const double s = EffectiveScale(cw, ch);
  // A zero effective scale cannot be divided by, so every point maps to 0,0.
  if (s == 0) {
    x = y = 0;
    return;
  }
  const double ox = std::trunc((double(cw) - RoundEven(g_window.region_width * s)) / 2);
  const double oy = std::trunc((double(ch) - RoundEven(g_window.region_height * s)) / 2);
  x = RoundEven((dx - ox) / s);
  y = RoundEven((dy - oy) / s);
}

// Starts from the region point, and an active mapping scales it from port space to view space,
// e.g. port 0,0 sized 320x240 onto view 100,50 sized 640x480: region 160,120 gives u=320, t=240,
// room 420,290.
void WindowToRoomPoint(int32_t view, int32_t sx, int32_t sy, int32_t& x, int32_t& y) {
  WindowToRegionPoint(sx, sy, x, y);
  if (!ValidView(view)) return;
  const RViewMapping& m = g_window.view_mappings[view];
  if (!m.active || m.port_width == 0 || m.port_height == 0) return;
  const double u = (x - m.port_x) * m.view_width / m.port_width;
  const double t = (y - m.port_y) * m.view_height / m.port_height;
  // An angle under 0.01 degree skips the rotation.
  if (std::fabs(m.angle) < 0.01) {
    x = RoundEven(m.view_x + u);
    y = RoundEven(m.view_y + t);
    return;
  }
  // Otherwise the offset is rotated by the negated angle about the view's centre.
  const double u2 = u - m.view_width / 2, t2 = t - m.view_height / 2;
  const double a = -m.angle * M_PI / 180;
  x = RoundEven(std::cos(a) * u2 + std::sin(a) * t2 + m.view_x + m.view_width / 2);
  y = RoundEven(-std::sin(a) * u2 + std::cos(a) * t2 + m.view_y + m.view_height / 2);
}

// With no active mappings, the region point is the room point. Otherwise views are tried from 31
// down to 0, and the first whose view rectangle contains the converted point wins. If none
// contains it, x and y keep the result of the last view tried, the lowest-numbered active one.
void WindowToRoomPointAnyView(int32_t sx, int32_t sy, int32_t& x, int32_t& y) {
  if (g_window.active_mapping_count <= 0) {
    WindowToRegionPoint(sx, sy, x, y);
    return;
  }
  bool any = false;
  for (int32_t v = 31; v >= 0; --v) {
    const RViewMapping& m = g_window.view_mappings[v];
    if (!m.active) continue;
    WindowToRoomPoint(v, sx, sy, x, y);
    any = true;
    if (m.view_x <= x && x < m.view_x + m.view_width && m.view_y <= y && y < m.view_y + m.view_height) return;
  }
  if (!any) WindowToRegionPoint(sx, sy, x, y);
}

// Scales a room point's offset in the view to the port and rotates it by the angle about the
// port's centre. The result is in region coordinates, which SetViewMouse then turns into a display
// point. An invalid or inactive view returns the room point rounded.
void RoomToScreenPoint(int32_t view, int32_t& x, int32_t& y, double room_x, double room_y) {
  x = RoundEven(room_x);
  y = RoundEven(room_y);
  if (!ValidView(view)) return;
  const RViewMapping& m = g_window.view_mappings[view];
  if (!m.active || m.view_width == 0 || m.view_height == 0) return;
  const double u = (room_x - m.view_x) * m.port_width / m.view_width;
  const double t = (room_y - m.view_y) * m.port_height / m.view_height;
  if (std::fabs(m.angle) < 0.01) {
    x = RoundEven(m.port_x + u);
    y = RoundEven(m.port_y + t);
    return;
  }
  const double u2 = u - m.port_width / 2, t2 = t - m.port_height / 2;
  const double a = m.angle * M_PI / 180;
  x = RoundEven(std::cos(a) * u2 + std::sin(a) * t2 + m.port_x + m.port_width / 2);
  y = RoundEven(-std::sin(a) * u2 + std::cos(a) * t2 + m.port_y + m.port_height / 2);
}

// Room point, then region point through the view, then display point; an invalid or inactive view
// leaves the mouse where it is.
void SetViewMouse(int32_t view, int32_t x, int32_t y) {
  if (!ValidView(view)) return;
  const RViewMapping& m = g_window.view_mappings[view];
  if (!m.active || m.view_width == 0 || m.view_height == 0) return;
  int32_t rx, ry;
  RoomToScreenPoint(view, rx, ry, x, y);
  SetRegionMouse(rx, ry);
}

// Uses the lowest-numbered active view, whatever lies under the mouse; with no active views, the
// point is taken as a region point.
void SetRoomMouse(int32_t x, int32_t y) {
  if (g_window.active_mapping_count > 0) {
    for (int32_t v = 0; v < 32; ++v) {
      if (g_window.view_mappings[v].active) {
        SetViewMouse(v, x, y);
        return;
      }
    }
  }
  SetRegionMouse(x, y);
}

// Maps a region point to the display: with scale 0 it multiplies by client size over region size;
// otherwise it adds the centring margin and multiplies by the effective scale. E.g. client at
// 100,100 sized 800x600, region 640x480 at scale 1: region 320,240 goes to display 500,400.
static void SetRegionMouse(int32_t x, int32_t y) {
  int32_t cx, cy, cw, ch;
  GetClientArea(cx, cy, cw, ch);
  if (g_window.region_scale == 0) {
    SetDisplayMouse(RoundEven(cx + std::nearbyint(double(x) * cw / std::max(g_window.region_width, 1))),
                    RoundEven(cy + std::nearbyint(double(y) * ch / std::max(g_window.region_height, 1))));
    return;
  }
  const double s = EffectiveScale(cw, ch);
  const double left = cw / 2 - RoundEven(g_window.region_width * s) / 2;
  const double top = ch / 2 - RoundEven(g_window.region_height * s) / 2;
  SetDisplayMouse(RoundEven(cx + left + std::nearbyint(x * s)), RoundEven(cy + top + std::nearbyint(y * s)));
}

namespace {
// Does nothing without a draw device; otherwise it presents the region into GetRegionDestRect's
// rectangle, with the window colour in the margins.
bool PresentInWindow(bool flush) {
  if (!DeviceExists()) return false;
  int32_t x, y, w, h;
  GetRegionDestRect(x, y, w, h);
  PresentRegionInto(x, y, w, h, GetWindowColor(), flush);
  return true;
}
}  // namespace

bool PresentFrame() { return PresentInWindow(true); }
// FormPaint and SetWindowColor reach this path, which shows the current frame again without
// finishing new drawing.
bool RefreshScreen() { return PresentInWindow(false); }
