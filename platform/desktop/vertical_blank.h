// The wait for the monitor's vertical blank.
#pragma once

// Returns at the start of the next refresh period of the display. Presenting
// with synchronisation on waits through the swap interval instead.
void WaitVerticalBlank();
