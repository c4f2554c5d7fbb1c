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

// A table of the libraries' calls: VIDEO_CALL_TABLE(Name, LIST), where LIST
// is an X-macro list of function names (#define LIST(X) X(av_frame_alloc)
// ...), declares the struct Name with a pointer of the declared type for each
// and `const Name* BindName()`, which binds them all on first use and gives
// null when one is missing.
#define VIDEO_CALL_MEMBER(name) decltype(&::name) name = nullptr;
#define VIDEO_CALL_BIND(name) all = ::platform::BindVideoCall(calls.name, #name) && all;
#define VIDEO_CALL_TABLE(Name, LIST)         \
  struct Name {                              \
    LIST(VIDEO_CALL_MEMBER)                  \
  };                                         \
  const Name* Bind##Name() {                 \
    static const Name* bound = [] {          \
      static Name calls;                     \
      bool all = true;                       \
      LIST(VIDEO_CALL_BIND)                  \
      return all ? &calls : nullptr;         \
    }();                                     \
    return bound;                            \
  }
