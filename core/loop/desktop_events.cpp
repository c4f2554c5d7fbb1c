#include "core/loop/desktop_events.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <utility>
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

// When a key or button went down: the time it was queued at (0: not down)
// and the display server's own time of it (0: not told).
struct PressTime {
  uint32_t queued = 0;
  uint32_t display = 0;
};

// The inputs a player holds down: keys by code (1..255), then mouse buttons
// 1..3.
constexpr size_t kHoldableInputs = 256 + 3;

// Events held back for a later step are kept at most this many; past it the
// step loop leaves further events in the desktop's queue.
constexpr size_t kHeldBackLimit = 4 * kStepKeyLimit;

struct DesktopEventsState {
  bool connected = false;
  // SDL follows the close of the last window with a quit; that second event
  // belongs to the same click and must not ask again.
  bool close_just_handled = false;
  TMessagePump test_pump = nullptr;
  // Keys taken out of the queue for the next step (kStepKeyLimit), each
  // event held back counting one; the step loop begins the count before it
  // uses it, so no fresh start resets it.
  int32_t next_step_keys = 0;
  // When each input went down, among those taken for the next step and not
  // released since; the inputs set, to clear them when the next step's count
  // begins.
  std::array<PressTime, kHoldableInputs> pressed_at{};
  std::vector<int32_t> pressed_inputs;
  // The inputs whose release is held back from the next step (see below):
  // every later event of theirs waits too, so each input's events keep their
  // order. Once a key-down or a text is held back, every later key-down and
  // text waits too, so the characters keep the order they were typed in.
  std::bitset<kHoldableInputs> held_back_inputs;
  bool typing_held_back = false;
  // The events held back, in their order, and whether the next step's take
  // has gone through those held back before it began.
  std::vector<platform::WindowEvent> held_back;
  bool held_back_retaken = false;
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

// Releases that came this long after their input's press were held down
// through at least a step as the player pressed them: a step that takes
// both from the queue (a backlog after a stall) must not make them a tap.
constexpr uint32_t kHeldMillis = 30;

bool IsKeyCode(int32_t key) { return key > 0 && key < 256; }

// The input an event presses or releases (an index of pressed_at), -1 for
// none. A button other than 1..3 counts as the left one, as the input state
// records it.
int HoldableInputOf(const WindowEvent& e) {
  switch (e.kind) {
    case WindowEventKind::kKeyDown:
    case WindowEventKind::kKeyUp: return IsKeyCode(e.key) ? e.key : -1;
    case WindowEventKind::kMouseDown:
    case WindowEventKind::kMouseUp: return 256 + (e.button >= 1 && e.button <= 3 ? e.button : 1) - 1;
    default: return -1;
  }
}

bool IsRelease(const WindowEvent& e) {
  return e.kind == WindowEventKind::kKeyUp || e.kind == WindowEventKind::kMouseUp;
}

// How long the input was held, by the display server's times when both ends
// have one: input that waited in the connection to the server (while a
// step was busy, or the program stopped) is fetched together and queued at
// one time, but the server saw it when the player pressed and released.
uint32_t HeldMillis(const PressTime& pressed, const WindowEvent& release) {
  if (pressed.display != 0 && release.display_time_ms != 0) return release.display_time_ms - pressed.display;
  return release.time_ms - pressed.queued;
}

// Whether this release ends an input held since a press taken for the same
// step, the two far enough apart to have reached different steps had the
// game kept up.
bool ReleasesAnInputHeldThisStep(const WindowEvent& e, int input) {
  if (!IsRelease(e)) return false;
  const PressTime& pressed = g_desktop.pressed_at[size_t(input)];
  return pressed.queued != 0 && HeldMillis(pressed, e) >= kHeldMillis;
}

// Keeps when an input taken for the next step went down, and forgets it when
// it goes up. An auto-repeat of a held key is no press: the key has been
// held since its first press, in this take (whose time stays) or before it
// (and its release is then not held back).
void NoteInputForNextStep(const WindowEvent& e, int input) {
  if (input < 0) return;
  PressTime& at = g_desktop.pressed_at[size_t(input)];
  if (IsRelease(e)) {
    at = {};
    return;
  }
  if (at.queued != 0 || e.repeat) return;
  g_desktop.pressed_inputs.push_back(input);
  at = {std::max<uint32_t>(e.time_ms, 1), e.display_time_ms};
}

bool NextStepTaken() { return g_desktop.next_step_keys >= kStepKeyLimit; }

bool Types(const WindowEvent& e) {
  return e.kind == WindowEventKind::kKeyDown || e.kind == WindowEventKind::kText;
}

// Whether the event waits for a later step: the release of an input held
// since that step's take began (the game then sees the input held for a
// step at least), any later event of such an input, and, once a key press
// waits (a key pressed again behind its held-back release), every later key
// press and text: a character typed after one that waits must not reach
// keyboard_string before it, and a key's text stays with its press.
// Everything else goes on to the next step: keys pressed together stay
// together, and an input let go is seen let go, whatever is held back
// beside it.
bool HoldsBack(const WindowEvent& e) {
  const int input = HoldableInputOf(e);
  const bool input_waits =
      input >= 0 && (g_desktop.held_back_inputs.test(size_t(input)) || ReleasesAnInputHeldThisStep(e, input));
  if (!input_waits && !(Types(e) && g_desktop.typing_held_back)) return false;
  if (input >= 0) g_desktop.held_back_inputs.set(size_t(input));
  if (Types(e)) g_desktop.typing_held_back = true;
  return true;
}

// One event taken out of the queue (or held back earlier) for the next step:
// to whoever it belongs to, or into `held_back`. Either way it counts toward
// the step's take (an event held back counts one), so what a step holds back
// is bounded too.
void TakeForNextStep(const WindowEvent& e, std::vector<WindowEvent>& held_back) {
  if (HoldsBack(e)) {
    held_back.push_back(e);
    g_desktop.next_step_keys += std::max<int32_t>(KeysIn(e), 1);
    return;
  }
  NoteInputForNextStep(e, HoldableInputOf(e));
  g_desktop.next_step_keys += KeysIn(e);
  RouteDesktopEvent(e);
}

// A pass of the next step's take: at its first, the events held back before
// come first, in order, under the same rule (an input held back again stays
// behind, and those not reached keep their place ahead of anything newer);
// then the queue, until the step has its keys.
void TakeQueuedEventsForNextStep() {
  if (!g_desktop.held_back_retaken) {
    g_desktop.held_back_retaken = true;
    const std::vector<WindowEvent> earlier = std::exchange(g_desktop.held_back, {});
    std::vector<WindowEvent> again;
    size_t next = 0;
    for (; next < earlier.size() && !NextStepTaken(); ++next) TakeForNextStep(earlier[next], again);
    again.insert(again.end(), earlier.begin() + static_cast<std::ptrdiff_t>(next), earlier.end());
    g_desktop.held_back = std::move(again);
  }
  WindowEvent e;
  while (!NextStepTaken() && g_desktop.held_back.size() < kHeldBackLimit && platform::PollWindowEvent(e))
    TakeForNextStep(e, g_desktop.held_back);
}

// Every event now, those held back first: messages processed in the game's
// code, a modal window or a paused game.
void TakeAllQueuedEvents() {
  for (const WindowEvent& e : std::exchange(g_desktop.held_back, {})) RouteDesktopEvent(e);
  g_desktop.held_back_inputs.reset();
  g_desktop.typing_held_back = false;
  WindowEvent e;
  while (platform::PollWindowEvent(e)) RouteDesktopEvent(e);
}

// One pass over the queue, every event to whoever it belongs to; for the
// next step, only until that step has its keys, and holding back what must
// wait for the step after.
void RouteQueuedEvents(bool for_next_step) {
  if (for_next_step) {
    TakeQueuedEventsForNextStep();
  } else {
    TakeAllQueuedEvents();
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

void ResetDesktopEvents() {
  // A test's pump is the test's to remove.
  const TMessagePump test_pump = g_desktop.test_pump;
  g_desktop = DesktopEventsState{};
  g_desktop.test_pump = test_pump;
}

void PumpGameEvents() { RouteQueuedEvents(false); }

void ProcessMessages() { ProcessMessagesFor(false); }

void WaitMicroseconds(int64_t duration) { WaitProcessing(duration, false); }

void StartNextStepKeys() {
  g_desktop.next_step_keys = 0;
  for (const int32_t input : g_desktop.pressed_inputs) g_desktop.pressed_at[size_t(input)] = {};
  g_desktop.pressed_inputs.clear();
  g_desktop.held_back_inputs.reset();
  g_desktop.typing_held_back = false;
  g_desktop.held_back_retaken = false;
}

void ProcessMessagesForNextStep() { ProcessMessagesFor(true); }

void WaitForNextStep(int64_t duration) { WaitProcessing(duration, true); }

void SetTestMessagePump(TMessagePump pump) { g_desktop.test_pump = pump; }
