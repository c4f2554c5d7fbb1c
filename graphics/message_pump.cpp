/*
 * Holds one optional callback and runs it whenever ProcessMessages is called.
 */
#include "graphics/message_pump.h"

namespace {
TMessagePump g_pump = nullptr;
}  // namespace

void SetMessagePump(TMessagePump pump) { g_pump = pump; }

void ProcessMessages() {
  if (g_pump != nullptr) g_pump();
}
