// Shared libraries that come with a game: finding and loading one, looking up
// its exports and calling them with a signature described at run time (reals
// as doubles, texts as zero-terminated byte strings, the platform's C calling
// convention).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Loads the library a game names. A name with a folder is taken as a path
// (game form, see path_translate.h); a plain name is looked for in the
// game's folder (the current folder) and then on the system's library path.
// In the game's folder it is matched exactly, then without regard to case;
// a name ending ".dll" is also tried as the same base name with ".so" and as
// "lib" + base + ".so". Null when nothing loadable is found (a missing file,
// a Windows library, a file that is no shared object).
void* OpenSharedLibrary(const std::string& game_name);
// The address of the export, or null.
void* FindSharedSymbol(void* library, const std::string& name);
void CloseSharedLibrary(void* library);

enum class NativeKind : uint8_t { kReal, kText };
constexpr int kMaxNativeArguments = 16;

struct RNativeSignature {
  int count = 0;  // 0 .. kMaxNativeArguments
  NativeKind arguments[kMaxNativeArguments] = {};
  NativeKind result = NativeKind::kReal;
};
// One argument in both forms; the signature picks the one passed. text is
// never null.
struct RNativeArgument {
  double real = 0.0;
  const char* text = "";
};
struct RNativeResult {
  double real = 0.0;
  const char* text = nullptr;  // as the function returned it, possibly null
};

// Calls the function; false (and nothing called) for a signature outside the
// bounds above.
bool CallNative(void* function, const RNativeSignature& signature, const RNativeArgument* arguments,
                RNativeResult& result);

}  // namespace platform
