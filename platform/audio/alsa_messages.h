// ALSA's own error lines: the library writes them to standard error as it
// probes devices (eight of them on a machine without a sound card) before
// SDL gives up on it; the runner says in its own words that no sound device
// was found.
#pragma once

namespace platform {

// Gives ALSA a handler that writes nothing, when SDL may use ALSA (no other
// audio driver asked for by name). The library stays loaded, so SDL's own
// load of it shares the handler. Cheap after the first call.
void SilenceAlsaMessages();

}  // namespace platform
