// Packs game data behind a runner binary, as the authoring tool ships games.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Copies runner to out_path, pads it with zeros to the first marker offset
// (697344 + k * 10000) at or past both its size and min_offset, writes the
// marker 1234321 and appends data; the result has mode 0755. Returns the
// marker's offset, or 0 when a file cannot be read or written.
size_t PackGame(const std::string& runner, const std::vector<uint8_t>& data, const std::string& out_path,
                size_t min_offset = 0);
