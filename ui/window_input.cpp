/*
 * Translates one platform window event into calls on a dialog model, and builds the platform
 * window spec from the dialog's fields.
 */
#include "ui/window_input.h"

#include "platform/desktop/tool_window.h"
#include "platform/events/window_event.h"
#include "ui/dialog.h"

namespace ui {
namespace {

using platform::WindowEventKind;

Mods ModsOf(uint16_t mods) {
  Mods m;
  m.shift = (mods & platform::kModShift) != 0;
  m.ctrl = (mods & platform::kModCtrl) != 0;
  // Only the left Alt: the right one is AltGr on many layouts, used to type.
  m.alt = (mods & platform::kModLeftAlt) != 0;
  return m;
}

bool Ours(uint32_t event_window, uint32_t window_id) { return event_window == 0 || event_window == window_id; }

}  // namespace

bool DispatchWindowEvent(Dialog& dialog, const platform::WindowEvent& e, uint32_t window_id) {
  switch (e.kind) {
    // Quit closes the dialog whatever window it names, while kOther and kNone are declined for
    // every window.
    case WindowEventKind::kQuit:
      dialog.RequestClose();
      return true;
    case WindowEventKind::kOther:
    case WindowEventKind::kNone:
      return false;
    default:
      break;
  }
  // Events naming another window are declined and reach none of the dialog's handlers.
  if (!Ours(e.window_id, window_id)) return false;
  switch (e.kind) {
    case WindowEventKind::kKeyDown:
      // A key event carrying code 0 is taken but not passed on.
      if (e.key != 0) dialog.KeyDown(e.key, ModsOf(e.mods));
      break;
    case WindowEventKind::kText:
      // Ctrl and Alt chords are commands and mnemonics, never typing.
      if ((e.mods & (platform::kModCtrl | platform::kModLeftAlt)) == 0) dialog.TextInput(e.text);
      break;
    case WindowEventKind::kMouseDown: dialog.MouseDown(e.x, e.y, e.button, e.clicks); break;
    case WindowEventKind::kMouseUp: dialog.MouseUp(e.x, e.y, e.button); break;
    case WindowEventKind::kMouseMove: dialog.MouseMove(e.x, e.y); break;
    case WindowEventKind::kWheel: dialog.MouseWheel(e.wheel); break;
    case WindowEventKind::kClose: dialog.RequestClose(); break;
    case WindowEventKind::kMouseLeave: dialog.MouseLeave(); break;
    case WindowEventKind::kFocusLost:
      // on_deactivate is optional; without it, losing focus does nothing.
      if (dialog.on_deactivate) dialog.on_deactivate();
      break;
    default: break;  // key releases and other changes of the window: taken, nothing to do
  }
  // Every event that gets this far counts as taken, including kinds with no handler.
  return true;
}

platform::ToolWindowSpec DialogWindowSpec(const Dialog& d) {
  platform::ToolWindowSpec spec;
  // A field-for-field copy: left and top become the outer position, and the client size becomes
  // the window's size.
  spec.caption = d.caption;
  spec.x = d.left;
  spec.y = d.top;
  spec.width = d.client_width;
  spec.height = d.client_height;
  spec.bordered = d.bordered;
  spec.sizeable = d.sizeable;
  spec.min_width = d.min_client_width;
  spec.min_height = d.min_client_height;
  spec.stay_on_top = d.stay_on_top;
  return spec;
}

}  // namespace ui
