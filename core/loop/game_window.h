// The game window: its windowed geometry, border and full-screen settings,
// the drawing region's size and scale, where the region is presented in the
// client area, and point conversion between screen, region and room.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/sdl_window.h"

struct RViewMapping {
  bool active = false;
  double view_x = 0, view_y = 0, view_width = 0, view_height = 0;
  double port_x = 0, port_y = 0, port_width = 0, port_height = 0;
  double angle = 0;
};

struct GameWindowState {
  platform::WindowHandle form = nullptr;
  bool show_border = true;
  bool show_icons = true;
  bool full_screen = false;
  bool sizeable = true;
  int32_t client_left = 100, client_top = 100;
  int32_t client_width = 640, client_height = 480;
  int32_t region_width = 640, region_height = 480;
  double region_scale = 1.0;
  bool applying = false;
  int32_t active_mapping_count = 0;
  RViewMapping view_mappings[32];
  // Form properties kept here: caption, colour, cursor, stay on top.
  int32_t colour = 0;
  int16_t cursor = 0;
  bool stay_on_top = false;
};

extern GameWindowState g_window;

// ---- set-up ----
void AttachWindow(platform::WindowHandle form);
platform::WindowHandle GetWindowForm();
platform::WindowHandle GetWindowHandle();

// ---- the form's handlers (the main window's event loop calls them) ----
void FormPaint();
void FormResize();

// ---- built-in operations ----
void SetWindowVisible(bool flag);
bool GetWindowVisible();
// The game window is the active window (no window at all counts as active).
bool GetWindowActive();
void SetWindowFullscreen(bool flag);
bool GetWindowFullscreen();
void SetWindowShowBorder(bool flag);
bool GetWindowShowBorder();
void SetWindowShowIcons(bool flag);
bool GetWindowShowIcons();
void SetWindowStayOnTop(bool flag);
bool GetWindowStayOnTop();
void SetWindowSizeable(bool flag);
bool GetWindowSizeable();
void SetWindowCaption(const std::string& text);
std::string GetWindowCaption();
void SetWindowCursor(int32_t cursor);
int32_t GetWindowCursor();
void SetWindowColor(int32_t colour);
int32_t GetWindowColor();
void CenterWindow();
void ResetWindowGeometry();
void SetWindowRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
void SetWindowPosition(int32_t x, int32_t y);
void SetWindowSize(int32_t w, int32_t h);
int32_t GetWindowX();
int32_t GetWindowY();
int32_t GetWindowWidth();
int32_t GetWindowHeight();
void SetRegionSize(int32_t w, int32_t h, bool adapt);
int32_t GetRegionWidth();
int32_t GetRegionHeight();
void SetRegionScale(double scale, bool adapt);
double GetRegionScale();
int32_t GetWindowMouseX();
int32_t GetWindowMouseY();
void SetWindowMouse(int32_t x, int32_t y);
int32_t GetViewMouseX(int32_t view);
int32_t GetViewMouseY(int32_t view);
void SetViewMouse(int32_t view, int32_t x, int32_t y);
int32_t GetRoomMouseX();
int32_t GetRoomMouseY();
void SetRoomMouse(int32_t x, int32_t y);

// ---- view mappings and point conversion ----
void SetViewMapping(int32_t view, double port_x, double port_y, double port_width, double port_height, double view_x,
                    double view_y, double view_width, double view_height, double angle);
void ClearViewMapping(int32_t view);
void ClearViewMappings();
void GetRegionDestRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h);

// ---- presenting ----
// Shows the drawn frame in the window: the region in its rectangle, the
// margins in the window colour. PresentFrame first finishes the drawing;
// RefreshScreen shows the frame again as it is. False without a device.
bool PresentFrame();
bool RefreshScreen();
void WindowToRoomPoint(int32_t view, int32_t sx, int32_t sy, int32_t& x, int32_t& y);
void WindowToRoomPointAnyView(int32_t sx, int32_t sy, int32_t& x, int32_t& y);
void RoomToScreenPoint(int32_t view, int32_t& x, int32_t& y, double room_x, double room_y);

// The actual client area: screen position and size (the window's own when
// attached, else the remembered geometry).
void GetClientArea(int32_t& x, int32_t& y, int32_t& w, int32_t& h);
