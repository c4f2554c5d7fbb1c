#include "platform/video/video_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// The libraries by the names of the versions the code was compiled against:
// another major version has other structure layouts.
std::vector<void*> OpenVideoLibraries() {
  const std::string names[] = {
      "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
      "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
      "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
      "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
      "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
  };
  std::vector<void*> libraries;
  for (const std::string& name : names) {
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return {};  // one missing: no video at all
    libraries.push_back(library);
  }
  return libraries;
}

}  // namespace

void* VideoLibrarySymbol(const char* name) {
  static std::once_flag opened;
  static std::vector<void*> libraries;
  std::call_once(opened, [] { libraries = OpenVideoLibraries(); });
  for (void* library : libraries)
    if (void* symbol = dlsym(library, name)) return symbol;
  return nullptr;
}

}  // namespace platform
