#include "tests/support/packer.h"

#include <sys/stat.h>

#include <fstream>

#include "core/loading/game_data_loader.h"

size_t PackGame(const std::string& runner, const std::vector<uint8_t>& data, const std::string& out_path,
                size_t min_offset) {
  std::ifstream in(runner, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  std::streamoff size = in.tellg();
  if (size < 0) return 0;
  std::vector<char> bytes(size_t(size) + data.size() + 4 + kMarkerStep);
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return 0;
  bytes.resize(size_t(size));
  size_t offset = kFirstMarkerOffset;
  while (offset < bytes.size() || offset < min_offset) offset += kMarkerStep;
  bytes.resize(offset, 0);
  uint32_t m = uint32_t(kGameDataMarker);
  for (int i = 0; i < 4; ++i) bytes.push_back(char(m >> (8 * i)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  {
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) return 0;
  }
  if (chmod(out_path.c_str(), 0755) != 0) return 0;
  return offset;
}
