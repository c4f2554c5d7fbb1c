// Display built-ins (the screen's mode and the mouse in screen coordinates)
// and screen built-ins (synchronisation, automatic drawing, redraw, refresh,
// vertical blank and screen shots).
#include <algorithm>
#include <cctype>
#include <memory>

#include "core/loop/run_state.h"
#include "core/loading/secure_mode.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "platform/desktop/display_modes.h"
#include "platform/desktop/vertical_blank.h"
#include "core/drawing/room_draw.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// ---- display ----

bool F_display_get_width(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // The four getters only read the mode and return it as reals; unlike the setters below, they do
  // not reset the device.
  SetResultReal(result, GetDisplayWidth());
  return true;
}

bool F_display_get_height(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDisplayHeight());
  return true;
}

bool F_display_get_colordepth(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDisplayColorDepth());
  return true;
}

bool F_display_get_frequency(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDisplayFrequency());
  return true;
}

// Every mode request, accepted or not, is followed by a device reset so the
// device matches the screen again (which frees all surfaces).
void AnswerModeChange(RValue& result, bool accepted) {
  // The answer is stored before ResetDevice runs, so the caller receives the platform's verdict on
  // the mode even though a reset follows either way.
  SetResultBool(result, accepted);
  ResetDevice();
}

bool F_display_set_size(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Width and height go to SetDisplaySize as integers; the result is true only when SetDisplaySize
  // accepted them.
  AnswerModeChange(result, SetDisplaySize(ArgInt(args, 0), ArgInt(args, 1)));
  return true;
}

bool F_display_set_colordepth(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  AnswerModeChange(result, SetDisplayColorDepth(ArgInt(args, 0)));
  return true;
}

bool F_display_set_frequency(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  AnswerModeChange(result, SetDisplayFrequency(ArgInt(args, 0)));
  return true;
}

bool F_display_set_all(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The arguments go in the registered order: w, h, frequency, coldepth.
  AnswerModeChange(result, SetDisplayMode(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3)));
  return true;
}

bool F_display_test_all(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // This only tests the mode: it does not go through AnswerModeChange, so no device reset follows.
  SetResultBool(result, TestDisplayMode(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3)));
  return true;
}

bool F_display_reset(CInstance*, CInstance*, int, RValue*, RValue&) {
  // The mode is restored first and the device reset second, the same order AnswerModeChange keeps,
  // so the device is rebuilt for the restored mode.
  ResetDisplayMode();
  ResetDevice();
  return true;
}

bool F_display_mouse_get_x(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDisplayMouseX());
  return true;
}

bool F_display_mouse_get_y(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDisplayMouseY());
  return true;
}

bool F_display_mouse_set(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetDisplayMouse(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

// ---- screen ----

bool F_set_synchronization(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetSynchronization(ArgBool(args, 0));
  return true;
}

bool F_set_automatic_draw(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Stored as a flag in g_run.automatic_draw; this built-in only sets it and draws nothing itself.
  g_run.automatic_draw = ArgBool(args, 0);
  return true;
}

bool F_screen_redraw(CInstance*, CInstance*, int, RValue*, RValue&) {
  // Redraws the room, presents that frame and then opens a new one, so any drawing the script does
  // after this call starts on a fresh frame rather than on the one already shown.
  ScreenRedraw();
  PresentFrame();
  BeginFrame();
  return true;
}

bool F_screen_refresh(CInstance*, CInstance*, int, RValue*, RValue&) {
  RefreshScreen();
  return true;
}

bool F_screen_wait_vsync(CInstance*, CInstance*, int, RValue*, RValue&) {
  WaitVerticalBlank();
  return true;
}

bool CheckScreenFileName(const std::string& file_name) {
  // An empty name is refused with its own error before the secure-mode check, so SecureRefusesName
  // never sees an empty name.
  if (file_name.empty()) {
    ShowRuntimeError("Trying to save screen to empty image file name.", false);
    return false;
  }
  return !RefusedInSecureMode(file_name);
}

bool F_screen_save(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const std::string& file_name = ArgString(args, 0);
  // CheckScreenFileName has already reported a refused name; the built-in still returns true and
  // writes nothing.
  if (!CheckScreenFileName(file_name)) return true;
  // The back buffer is copied into a bitmap owned by the unique_ptr and freed when the call ends;
  // if the copy comes back null, nothing is saved and no error is shown.
  std::unique_ptr<TPlatformBitmap> image = BackBufferToBitmap();
  if (image) ReportedIfNotSaved(SaveImageByFileName(*image, file_name, true), file_name);
  return true;
}

bool F_screen_save_part(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const std::string& file_name = ArgString(args, 0);
  if (!CheckScreenFileName(file_name)) return true;
  // The four extra arguments x, y, w, h choose the part of the back buffer to copy, each taken as
  // an integer.
  std::unique_ptr<TPlatformBitmap> image =
      BackBufferPartToBitmap(ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4));
  if (image) ReportedIfNotSaved(SaveImageByFileName(*image, file_name, true), file_name);
  return true;
}

}  // namespace

bool ReportedIfNotSaved(bool saved, const std::string& file_name) {
  // The return value repeats saved so that a caller can branch on it; the screen built-ins here
  // ignore it.
  if (!saved) ShowRuntimeError("Failed to save image to file " + file_name, false);
  return saved;
}

// Secure mode keeps screen and surface images inside the game's folder, as it
// does for the other built-ins that write files.
bool RefusedInSecureMode(const std::string& file_name) {
  // Names that SecureRefusesName accepts pass silently with false; a refused name is reported, and
  // true tells the caller to stop.
  if (!SecureRefusesName(file_name)) return false;
  ShowRuntimeError("In secure mode you cannot write file " + file_name, false);
  return true;
}

// display_set_size, display_set_colordepth, display_set_frequency and display_set_all reset the
// device through AnswerModeChange, and display_reset resets it directly.
void RegisterDisplayFunctions() {
  RegisterFunction("display_get_width", F_display_get_width, 0, "");
  RegisterFunction("display_get_height", F_display_get_height, 0, "");
  RegisterFunction("display_get_colordepth", F_display_get_colordepth, 0, "");
  RegisterFunction("display_get_frequency", F_display_get_frequency, 0, "");
  RegisterFunction("display_set_size", F_display_set_size, 2, "w, h");
  RegisterFunction("display_set_colordepth", F_display_set_colordepth, 1, "coldepth");
  RegisterFunction("display_set_frequency", F_display_set_frequency, 1, "frequency");
  RegisterFunction("display_set_all", F_display_set_all, 4, "w, h, frequency, coldepth");
  RegisterFunction("display_test_all", F_display_test_all, 4, "w, h, frequency, coldepth");
  RegisterFunction("display_reset", F_display_reset, 0, "");
  RegisterFunction("display_mouse_get_x", F_display_mouse_get_x, 0, "");
  RegisterFunction("display_mouse_get_y", F_display_mouse_get_y, 0, "");
  RegisterFunction("display_mouse_set", F_display_mouse_set, 2, "x, y");
}

void RegisterScreenFunctions() {
  RegisterFunction("set_synchronization", F_set_synchronization, 1, "value");
  RegisterFunction("set_automatic_draw", F_set_automatic_draw, 1, "value");
  RegisterFunction("screen_redraw", F_screen_redraw, 0, "");
  RegisterFunction("screen_refresh", F_screen_refresh, 0, "");
  RegisterFunction("screen_wait_vsync", F_screen_wait_vsync, 0, "");
  RegisterFunction("screen_save", F_screen_save, 1, "fname");
  RegisterFunction("screen_save_part", F_screen_save_part, 5, "fname, x, y, w, h");
}
