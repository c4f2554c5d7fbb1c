// Window built-ins: visibility, full screen, border, icons, staying on top,
// sizing, caption, cursor and colour; position and size of the client area;
// the drawing region's size and scale; the mouse in window, region and room
// coordinates. Each converts its arguments and makes one call to the game
// window.
#include "core/loading/game_settings.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "core/loop/game_window.h"
#include "script/function_registry.h"

namespace {

// Flag setters and getters come in pairs of one shape.
template <void (*Set)(bool)>
bool SetFlag(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // One body serves every boolean window setter, each given the first argument as a bool.
  Set(ArgBool(args, 0));
  return true;
}

template <bool (*Get)()>
bool GetFlag(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // The flag getter takes no arguments and returns a boolean result.
  SetResultBool(result, Get());
  return true;
}

template <int32_t (*Get)()>
bool GetInt(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // Integer getters return their value as a real result. They serve cursor, colour, position,
  // size, region size and mouse readings.
  SetResultReal(result, Get());
  return true;
}

template <void (*Act)()>
bool Do(CInstance*, CInstance*, int, RValue*, RValue&) {
  Act();
  return true;
}

template <void (*Set)(int32_t, int32_t)>
bool SetIntPair(CInstance*, CInstance*, int, RValue* args, RValue&) {
  Set(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

bool F_window_set_caption(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetWindowCaption(ArgString(args, 0));
  return true;
}

bool F_window_get_caption(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultString(result, GetWindowCaption());
  return true;
}

// The show-cursor setting remembers the choice for the next game restart.
bool F_window_set_cursor(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The cursor goes to the window first, then the setting is updated. For example, -1 stores
  // show_cursor as false and any other value stores true.
  const int32_t cursor = ArgInt(args, 0);
  SetWindowCursor(cursor);
  g_settings.show_cursor = cursor != -1;
  return true;
}

bool F_window_set_color(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetWindowColor(ArgInt(args, 0));
  return true;
}

bool F_window_set_rectangle(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // x, y, w and h are indices 0-3.
  SetWindowRectangle(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3));
  return true;
}

bool F_window_set_region_size(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Index 2 is the adaptwindow flag passed alongside the new width and height.
  SetRegionSize(ArgInt(args, 0), ArgInt(args, 1), ArgBool(args, 2));
  return true;
}

bool F_window_set_region_scale(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The scale is taken as a real, unlike the region size, with adaptwindow at index 1.
  SetRegionScale(ArgReal(args, 0), ArgBool(args, 1));
  return true;
}

bool F_window_get_region_scale(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // Returned as a real, while the region width and height getters go through GetInt.
  SetResultReal(result, GetRegionScale());
  return true;
}

bool F_window_view_mouse_get_x(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The view is chosen by the integer at index 0.
  SetResultReal(result, GetViewMouseX(ArgInt(args, 0)));
  return true;
}

bool F_window_view_mouse_get_y(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, GetViewMouseY(ArgInt(args, 0)));
  return true;
}

bool F_window_view_mouse_set(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The view id is index 0 and the mouse position is indices 1-2.
  SetViewMouse(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2));
  return true;
}

}  // namespace

// Setters and getters are registered in pairs. The window_views_mouse built-ins use the room mouse
// functions, while window_view_mouse takes a view id.
void RegisterWindowFunctions() {
  RegisterFunction("window_set_visible", SetFlag<SetWindowVisible>, 1, "visible");
  RegisterFunction("window_get_visible", GetFlag<GetWindowVisible>, 0, "");
  RegisterFunction("window_set_fullscreen", SetFlag<SetWindowFullscreen>, 1, "full");
  RegisterFunction("window_get_fullscreen", GetFlag<GetWindowFullscreen>, 0, "");
  RegisterFunction("window_set_showborder", SetFlag<SetWindowShowBorder>, 1, "show");
  RegisterFunction("window_get_showborder", GetFlag<GetWindowShowBorder>, 0, "");
  RegisterFunction("window_set_showicons", SetFlag<SetWindowShowIcons>, 1, "show");
  RegisterFunction("window_get_showicons", GetFlag<GetWindowShowIcons>, 0, "");
  RegisterFunction("window_set_stayontop", SetFlag<SetWindowStayOnTop>, 1, "stay");
  RegisterFunction("window_get_stayontop", GetFlag<GetWindowStayOnTop>, 0, "");
  RegisterFunction("window_set_sizeable", SetFlag<SetWindowSizeable>, 1, "sizeable");
  RegisterFunction("window_get_sizeable", GetFlag<GetWindowSizeable>, 0, "");
  RegisterFunction("window_set_caption", F_window_set_caption, 1, "caption");
  RegisterFunction("window_get_caption", F_window_get_caption, 0, "");
  RegisterFunction("window_set_cursor", F_window_set_cursor, 1, "curs");
  RegisterFunction("window_get_cursor", GetInt<GetWindowCursor>, 0, "");
  RegisterFunction("window_set_color", F_window_set_color, 1, "color");
  RegisterFunction("window_get_color", GetInt<GetWindowColor>, 0, "");
  RegisterFunction("window_set_position", SetIntPair<SetWindowPosition>, 2, "x, y");
  RegisterFunction("window_set_size", SetIntPair<SetWindowSize>, 2, "w, h");
  RegisterFunction("window_set_rectangle", F_window_set_rectangle, 4, "x, y, w, h");
  RegisterFunction("window_center", Do<CenterWindow>, 0, "");
  RegisterFunction("window_default", Do<ResetWindowGeometry>, 0, "");
  RegisterFunction("window_get_x", GetInt<GetWindowX>, 0, "");
  RegisterFunction("window_get_y", GetInt<GetWindowY>, 0, "");
  RegisterFunction("window_get_width", GetInt<GetWindowWidth>, 0, "");
  RegisterFunction("window_get_height", GetInt<GetWindowHeight>, 0, "");
  RegisterFunction("window_set_region_size", F_window_set_region_size, 3, "w, h, adaptwindow");
  RegisterFunction("window_get_region_width", GetInt<GetRegionWidth>, 0, "");
  RegisterFunction("window_get_region_height", GetInt<GetRegionHeight>, 0, "");
  RegisterFunction("window_set_region_scale", F_window_set_region_scale, 2, "scale, adaptwindow");
  RegisterFunction("window_get_region_scale", F_window_get_region_scale, 0, "");
  RegisterFunction("window_mouse_get_x", GetInt<GetWindowMouseX>, 0, "");
  RegisterFunction("window_mouse_get_y", GetInt<GetWindowMouseY>, 0, "");
  RegisterFunction("window_mouse_set", SetIntPair<SetWindowMouse>, 2, "x, y");
  RegisterFunction("window_view_mouse_get_x", F_window_view_mouse_get_x, 1, "id");
  RegisterFunction("window_view_mouse_get_y", F_window_view_mouse_get_y, 1, "id");
  RegisterFunction("window_view_mouse_set", F_window_view_mouse_set, 3, "id, x, y");
  RegisterFunction("window_views_mouse_get_x", GetInt<GetRoomMouseX>, 0, "");
  RegisterFunction("window_views_mouse_get_y", GetInt<GetRoomMouseY>, 0, "");
  RegisterFunction("window_views_mouse_set", SetIntPair<SetRoomMouse>, 2, "x, y");
}
