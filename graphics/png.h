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

// Building steps and byte operations of the writer.
void WritePNGSignature(std::vector<uint8_t>& out);
void WriteIHDRChunk(std::vector<uint8_t>& out, int32_t width, int32_t height);
void WriteIDATChunk(std::vector<uint8_t>& out, const TBitmap32& bitmap);
void WriteIENDChunk(std::vector<uint8_t>& out);
void WriteByte(std::vector<uint8_t>& out, uint8_t value);
void WriteBigEndian32(std::vector<uint8_t>& out, uint32_t value);
// CRC-32 (reflected 0xEDB88320) of the chunk type and data.
uint32_t PNGChunkCRC(const uint8_t* data, size_t size);
