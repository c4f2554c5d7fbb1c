#include "core/loop/desktop_events.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/loop/game_window.h"
#include "core/loop/input_state.h"
#include "platform/events/event_pump.h"
#include "platform/time/frame_timer.h"
#include "platform/time/mono_clock.h"
#include "platform/net/net_session.h"
#include "platform/events/virtual_keys.h"
#include "platform/events/window_event.h"
#include "ui/modeless.h"

namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

// When a key went down: the time it was queued at (0: not down) and the
// display server's own time of it (0: not told).
struct PressTime {
  uint32_t queued = 0;
  uint32_t display = 0;
};

struct DesktopEventsState {
  bool connected = false;
  // SDL follows the close of the last window with a quit; that second event
  // belongs to the same click and must not ask again.
  bool close_just_handled = false;
  TMessagePump test_pump = nullptr;
  // Keys taken out of the queue for the next step (kStepKeyLimit); the step
  // loop begins the count before it uses it, so no fresh start resets it.
  int32_t next_step_keys = 0;
  // When each key went down, among those taken for the next step and not
  // released since; the keys set, to clear them when the next step's count
  // begins.
  std::array<PressTime, 256> pressed_at{};
  std::vector<int32_t> pressed_keys;
  // A key's release held back for the step after its press (see below).
  platform::WindowEvent held_release;
  bool release_held = false;
};
DesktopEventsState g_desktop;

bool IsGameWindows(const WindowEvent& e) {
  const uint32_t game = platform::InputWindowId();
  return game == 0 || e.window_id == 0 || e.window_id == game;
}

// The control characters the system types for keys that come only as keys:
// Backspace, Tab, Enter, Escape, and Ctrl with a letter (1..26).
int ControlCharacterOf(int32_t key, uint16_t mods) {
  namespace vk = platform::vk;
  if (key == vk::kBack || key == vk::kTab || key == vk::kReturn || key == vk::kEscape) return key;
  const bool ctrl = (mods & platform::kModCtrl) != 0;
  const bool alt = (mods & (platform::kModLeftAlt | platform::kModRightAlt)) != 0;
  if (ctrl && !alt && key >= 'A' && key <= 'Z') return key - 'A' + 1;
  return 0;
}

// Text typed with Ctrl alone or left Alt alone is a chord (its control
// character comes with the key); Ctrl+Alt and right Alt type characters.
bool IsChord(uint16_t mods) {
  const bool ctrl = (mods & platform::kModCtrl) != 0;
  const bool alt = (mods & (platform::kModLeftAlt | platform::kModRightAlt)) != 0;
  const bool left_alt = (mods & platform::kModLeftAlt) != 0;
  return (ctrl && !alt) || (left_alt && !ctrl);
}

void KeyDown(const WindowEvent& e) {
  if (e.key == 0) return;
  InputKeyDown(e.key);
  // A held key repeats its character, as typing does.
  if (const int c = ControlCharacterOf(e.key, e.mods)) InputKeyPress(static_cast<char>(c));
}

void TypeText(const WindowEvent& e) {
  if (IsChord(e.mods)) return;
  for (char c : e.text) {
    if (static_cast<unsigned char>(c) >= 32) InputKeyPress(c);
  }
}

// One event of the desktop, to whoever it belongs to.
void RouteDesktopEvent(const WindowEvent& e) {
  // A window of the toolkit's own (the debugger's, a shown message) takes
  // its events and repaints.
  if (ui::DispatchToModelessWindows(e)) return;
  const bool after_close = g_desktop.close_just_handled;
  g_desktop.close_just_handled = false;
  // A dialog's window that holds the program has its own loop; what is left
  // of other windows here is nobody's.
  if (!IsGameWindows(e)) return;
  switch (e.kind) {
    case WindowEventKind::kKeyDown: KeyDown(e); break;
    case WindowEventKind::kKeyUp:
      if (e.key != 0) InputKeyUp(e.key);
      break;
    case WindowEventKind::kText: TypeText(e); break;
    case WindowEventKind::kMouseDown: InputMouseDown(e.button); break;
    case WindowEventKind::kMouseUp: InputMouseUp(e.button); break;
    case WindowEventKind::kWheel:
      if (e.wheel > 0) InputMouseWheelUp();
      if (e.wheel < 0) InputMouseWheelDown();
      break;
    case WindowEventKind::kClose:
      InputCloseQuery();
      g_desktop.close_just_handled = true;
      break;
    case WindowEventKind::kQuit:
      if (!after_close) InputCloseQuery();
      break;
    case WindowEventKind::kResized:
      if (g_desktop.connected) FormResize();
      break;
    case WindowEventKind::kExposed:
      if (g_desktop.connected) FormPaint();
      break;
    default: break;  // pointer moves, focus and other changes: the game reads them itself
  }
}

// What an event counts against kStepKeyLimit.
int32_t KeysIn(const WindowEvent& e) {
  if (e.kind == WindowEventKind::kKeyDown) return 1;
  if (e.kind == WindowEventKind::kText) return static_cast<int32_t>(e.text.size());
  return 0;
}

// Releases that came this long after their key's press were held down
// through at least a step as the player pressed them: a step that takes
// both from the queue (a backlog after a stall) must not make them a tap.
constexpr uint32_t kHeldMillis = 30;

bool IsKeyCode(int32_t key) { return key > 0 && key < 256; }

// How long the key was held, by the display server's times when both ends
// have one: keys that waited in the connection to the server (while a step
// was busy, or the program stopped) are fetched together and queued at one
// time, but the server saw them when the player pressed them.
uint32_t HeldMillis(const PressTime& pressed, const WindowEvent& release) {
  if (pressed.display != 0 && release.display_time_ms != 0) return release.display_time_ms - pressed.display;
  return release.time_ms - pressed.queued;
}

// Whether this release ends a key held since a press taken for the same
// step, the two far enough apart to have reached different steps had the
// game kept up.
bool ReleasesAKeyHeldThisStep(const WindowEvent& e) {
  if (e.kind != WindowEventKind::kKeyUp || !IsKeyCode(e.key)) return false;
  const PressTime& pressed = g_desktop.pressed_at[size_t(e.key)];
  return pressed.queued != 0 && HeldMillis(pressed, e) >= kHeldMillis;
}

// Keeps when a key taken for the next step went down, and forgets it when
// the key goes up. An auto-repeat of a held key keeps the first press's
// time: the key has been held since then.
void NoteKeyForNextStep(const WindowEvent& e) {
  if (!IsKeyCode(e.key)) return;
  PressTime& at = g_desktop.pressed_at[size_t(e.key)];
  if (e.kind == WindowEventKind::kKeyUp) at = {};
  if (e.kind != WindowEventKind::kKeyDown || at.queued != 0) return;
  g_desktop.pressed_keys.push_back(e.key);
  at = {std::max<uint32_t>(e.time_ms, 1), e.display_time_ms};
}

// One pass over the queue, every event to whoever it belongs to; for the
// next step, only until that step has its keys, or up to the release of a
// key held since that step's take began (the release, and all after it, go
// to the step after: the game sees the key held for a step at least).
void RouteQueuedEvents(bool for_next_step) {
  if (g_desktop.release_held && !(for_next_step && g_desktop.next_step_keys >= kStepKeyLimit)) {
    g_desktop.release_held = false;
    RouteDesktopEvent(g_desktop.held_release);
  }
  WindowEvent e;
  while (!(for_next_step && g_desktop.next_step_keys >= kStepKeyLimit) && platform::PollWindowEvent(e)) {
    if (for_next_step) {
      if (ReleasesAKeyHeldThisStep(e)) {
        g_desktop.held_release = e;
        g_desktop.release_held = true;
        g_desktop.next_step_keys = kStepKeyLimit;
        break;
      }
      NoteKeyForNextStep(e);
      g_desktop.next_step_keys += KeysIn(e);
    }
    RouteDesktopEvent(e);
  }
  ui::TickModelessWindows();
  ProcessSyntheticInput();
}

void ProcessMessagesFor(bool next_step) {
  if (g_desktop.test_pump != nullptr) {
    g_desktop.test_pump();
    return;
  }
  if (!g_desktop.connected) return;
  RouteQueuedEvents(next_step);
  platform::ServiceSessionLinks();
}

void WaitProcessing(int64_t duration, bool next_step) {
  if (duration < 1) return;
  const int64_t start = GetTimeMicroseconds();
  const int64_t end = start + duration;
  if (duration >= 2000) platform::SleepMicros((duration - 1000) / 1000 * 1000);
  for (;;) {
    ProcessMessagesFor(next_step);
    const int64_t now = GetTimeMicroseconds();
    if (now < start || now >= end) break;
    // Short naps keep the processor free; they stay well under the
    // millisecond the loop is left with.
    platform::SleepMicros(std::min<int64_t>(end - now, 200));
  }
}

}  // namespace

void ConnectGameWindow(uint32_t window_id) {
  platform::SetInputWindowId(window_id);
  g_desktop.connected = true;
}

void DisconnectGameWindow() { g_desktop.connected = false; }

void PumpGameEvents() { RouteQueuedEvents(false); }

void ProcessMessages() { ProcessMessagesFor(false); }

void WaitMicroseconds(int64_t duration) { WaitProcessing(duration, false); }

void StartNextStepKeys() {
  g_desktop.next_step_keys = 0;
  for (const int32_t key : g_desktop.pressed_keys) g_desktop.pressed_at[size_t(key)] = {};
  g_desktop.pressed_keys.clear();
}

void ProcessMessagesForNextStep() { ProcessMessagesFor(true); }

void WaitForNextStep(int64_t duration) { WaitProcessing(duration, true); }

void SetTestMessagePump(TMessagePump pump) { g_desktop.test_pump = pump; }
