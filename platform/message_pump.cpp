/*
 * Keeps the one installed pump; ProcessMessages calls it when one is set and otherwise does
 * nothing.
 */
#include "platform/message_pump.h"

namespace {

struct MessagePumpState {
  TMessagePump pump = nullptr;
};
MessagePumpState g_message_pump;

}  // namespace

void SetMessagePump(TMessagePump pump) { g_message_pump.pump = pump; }

void ProcessMessages() {
  if (g_message_pump.pump != nullptr) g_message_pump.pump();
}
