#include "tools/build_game/runner_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/loading/game_data_loader.h"

namespace {

// Little-endian, as the ELF identification below requires.
uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes; i-- > 0;) v = v << 8 | p[i];
  return v;
}

bool ReadAt(std::ifstream& in, uint64_t offset, uint8_t* out, size_t n) {
  in.clear();
  in.seekg(std::streamoff(offset));
  return in.read(reinterpret_cast<char*>(out), std::streamsize(n)) && size_t(in.gcount()) == n;
}

// Whether the section headers name the runner's section: only the headers
// and their name table are read, not the program.
bool HasRunnerSection(std::ifstream& in, const uint8_t* header) {
  const uint64_t table = Le(header + 0x28, 8);
  const uint64_t entry_size = Le(header + 0x3A, 2), count = Le(header + 0x3C, 2), names_index = Le(header + 0x3E, 2);
  if (entry_size < 0x28 || names_index >= count || count > 0xFFFF) return false;
  std::vector<uint8_t> sections(size_t(entry_size * count));
  if (!ReadAt(in, table, sections.data(), sections.size())) return false;
  const uint8_t* names_header = sections.data() + names_index * entry_size;
  const uint64_t names_size = Le(names_header + 0x20, 8);
  if (names_size > (uint64_t(1) << 24)) return false;
  std::vector<char> names(size_t(names_size) + 1, '\0');
  if (!ReadAt(in, Le(names_header + 0x18, 8), reinterpret_cast<uint8_t*>(names.data()), size_t(names_size)))
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t name = Le(sections.data() + i * entry_size, 4);
    if (name < names_size && std::strcmp(names.data() + name, kRunnerSection) == 0) return true;
  }
  return false;
}

// Whether a game's marker stands where the loader looks for one: the file is
// a packed game, whose own game would load in place of the new one.
bool HoldsGame(std::ifstream& in) {
  uint8_t word[4];
  for (uint64_t at = kFirstMarkerOffset; ReadAt(in, at, word, 4); at += kMarkerStep)
    if (int32_t(Le(word, 4)) == kGameDataMarker) return true;
  return false;
}

}  // namespace

bool IsRunnerFile(const std::string& path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  uint8_t header[0x40];
  if (!in) return why = "cannot read the runner " + path, false;
  // ELF, 64-bit, little-endian, an executable or a position-independent one.
  const uint64_t type = ReadAt(in, 0, header, sizeof header) ? Le(header + 0x10, 2) : 0;
  if (std::memcmp(header, "\x7f" "ELF\x02\x01", 6) != 0 || (type != 2 && type != 3))
    return why = path + " is not a runner: it is no program (a runner is the \"runner\" this project builds)", false;
  if (!HasRunnerSection(in, header))
    return why = path + " is not a runner: it is a program, but not the \"runner\" this project builds", false;
  if (HoldsGame(in)) return why = path + " is a packed game, not a runner: give the runner it was packed behind", false;
  return true;
}
