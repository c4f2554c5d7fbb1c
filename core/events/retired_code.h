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

void RetireActions(CEvent& event);
void RetireEvent(std::unique_ptr<CEvent> event);
void RetireObject(std::unique_ptr<CObject> object);
void RetireTimeLine(std::unique_ptr<CTimeLine> timeline);
// Frees everything retired so far; only where no action list runs. Whether
// anything waits is GameState.retired_code_held, which every outermost
// action list reads inline.
void FreeRetiredCode();
