// Finds the font file that stands for a family name on this machine.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct FontFile {
  std::string path;
  int face_index = 0;
};

// The best installed match for the family and style (metric-compatible
// substitutes for the common Windows families come from the system's font
// configuration). The family is the game's Windows-1252 text. Results are
// cached; empty when no font is installed.
std::optional<FontFile> LookupFontFile(const std::string& family, bool bold, bool italic);

}  // namespace platform
