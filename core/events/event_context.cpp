/*
 * Resetting replaces the whole context, relative choice included, with defaults.
 */
#include "core/events/event_context.h"

EventContext g_event;

void ResetEventContext() { g_event = EventContext{}; }
