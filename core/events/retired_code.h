// Code that a running game takes out of its resources (cleared events and
// moments, deleted objects and time lines) may be the very code that is
// running: an event can clear itself, or delete its own object. Every
// action list and every code of a sole code action runs inside a
// CRunningCode frame; what is taken out while none of its events or code is
// in a frame is freed at once, and what is running is kept here and freed
// once the outermost action list has finished, when nothing can still be
// running in it.
#pragma once

#include <memory>

class CAction;
class CEvent;
class CObject;
class CTimeLine;

// One running action list or code, on the stack of the code that runs it;
// the frames are linked innermost first.
struct RRunningFrame {
  const void* what;
  const RRunningFrame* below;
};

// Whether retired code waits to be freed (every outermost action list reads
// it inline, so it is a plain field of a global), and the innermost running
// frame.
struct RetiredCodeState {
  bool held = false;
  const RRunningFrame* running = nullptr;
};
extern RetiredCodeState g_retired_code;

// Marks an event's action list, or a compiled code, as running for the
// lifetime of the frame.
class CRunningCode {
 public:
  explicit CRunningCode(const void* what) : frame_{what, g_retired_code.running} { g_retired_code.running = &frame_; }
  ~CRunningCode() { g_retired_code.running = frame_.below; }
  CRunningCode(const CRunningCode&) = delete;
  CRunningCode& operator=(const CRunningCode&) = delete;

 private:
  RRunningFrame frame_;
};

void RetireActions(CEvent& event);
void RetireEvent(std::unique_ptr<CEvent> event);
void RetireObject(std::unique_ptr<CObject> object);
void RetireTimeLine(std::unique_ptr<CTimeLine> timeline);
// Frees everything retired so far and clears g_retired_code.held; only
// where no action list runs. It is also the reset of the retired code.
void FreeRetiredCode();
