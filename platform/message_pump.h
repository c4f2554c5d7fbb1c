// The window message pump that waits and long operations call, so the
// window stays responsive. The program installs it; none by default.
#pragma once

using TMessagePump = void (*)();
void SetMessagePump(TMessagePump pump);
void ProcessMessages();
