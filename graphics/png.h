// The minimal PNG writer: truecolour with alpha, 8 bits a channel, rows
// unfiltered, one IDAT chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBitmap32;

// Builds the whole file in memory and writes it in one piece (through a
// temporary file and a rename). False when it could not be written.
bool SavePNGFile(const TBitmap32& bitmap, const std::string& file_name);

// The file's bytes.
std::vector<uint8_t> BuildPNGData(const TBitmap32& bitmap);
