#include "platform/fonts/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>

#include "platform/text/cp1252.h"

namespace platform {
namespace {

// The old bitmap system font has no scalable equivalent; fontconfig would
// otherwise hand back whatever its default is, so name the intended one.
std::string SubstituteFamily(const std::string& family) {
  if (family.empty() || family == "MS Sans Serif" || family == "MS Shell Dlg" ||
      family == "MS Shell Dlg 2" || family == "System")
    return "DejaVu Sans";
  return family;
}

// Releases fontconfig's configuration at exit; nothing else in the process
// uses the library, and every pattern is destroyed right after its query.
struct FontconfigSession {
  bool started = FcInit() == FcTrue;
  ~FontconfigSession() {
    if (started) FcFini();
  }
};

std::optional<FontFile> QueryFontconfig(const std::string& family, bool bold, bool italic) {
  static FontconfigSession session;
  if (!session.started) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  // Fontconfig names families in UTF-8.
  const std::string utf8_family = Cp1252ToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8_family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FontFile> found;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FontFile f;
    f.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.face_index = index;
    found = f;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

std::optional<FontFile> LookupFontFile(const std::string& family, bool bold, bool italic) {
  static std::map<std::tuple<std::string, bool, bool>, std::optional<FontFile>> cache;
  const auto key = std::make_tuple(family, bold, italic);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto found = QueryFontconfig(SubstituteFamily(family), bold, italic);
  cache.emplace(key, found);
  return found;
}

}  // namespace platform
