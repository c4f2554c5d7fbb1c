// The video libraries (FFmpeg's format, codec, utility, scaling and
// resampling libraries), loaded the first time a video is opened rather than
// at start: together they bring about a hundred further libraries into the
// process, and most runs never play a video.
#pragma once

namespace platform {

// The address of the named export of the video libraries, or null when they
// are not installed or do not export it. The libraries stay loaded for the
// rest of the process.
void* VideoLibrarySymbol(const char* name);

// Points `call` at the named export; false when it is missing. The type comes
// from the library's own declaration: BindVideoCall(p, "av_frame_alloc") with
// `decltype(&av_frame_alloc) p`.
template <class F>
bool BindVideoCall(F*& call, const char* name) {
  call = reinterpret_cast<F*>(VideoLibrarySymbol(name));
  return call != nullptr;
}

}  // namespace platform
