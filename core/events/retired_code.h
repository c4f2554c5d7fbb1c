// Code that a running game takes out of its resources (cleared events and
// moments, deleted objects and time lines) may be the very code that is
// running: an event can clear itself, or delete its own object. Such parts
// are kept here instead of being freed, and freed once the outermost action
// list has finished, when nothing can still be running in them.
#pragma once

#include <memory>

class CAction;
class CEvent;
class CObject;
class CTimeLine;

// Whether retired code waits to be freed; every outermost action list
// reads it inline, so it is a plain field of a global.
struct RetiredCodeState {
  bool held = false;
};
extern RetiredCodeState g_retired_code;

void RetireActions(CEvent& event);
void RetireEvent(std::unique_ptr<CEvent> event);
void RetireObject(std::unique_ptr<CObject> object);
void RetireTimeLine(std::unique_ptr<CTimeLine> timeline);
// Frees everything retired so far and clears g_retired_code.held; only
// where no action list runs. It is also the reset of the retired code.
void FreeRetiredCode();
