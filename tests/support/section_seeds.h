// The section readers of the game data addressed by number, as the section
// fuzz target and its seeds address them: 0 is the settings block, 1 to 16
// the sections by their GameSection number. A reader whose records name
// resources of earlier sections (objects name triggers, rooms name objects,
// the room order names rooms) first reads those sections from the same
// input, in their stored order. A seed is one byte naming the reader
// followed by what it reads, written with compressed blocks as plain blocks
// (SetCompressedBlocksPlain) so that changes reach the records inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_writer.h"

constexpr int kSectionReaderCount = kSectionCount + 1;

// Registers what the readers look up (action functions are found by name),
// as the program's start-up does; once per process.
void PrepareSectionReaders();
// Runs the reader (number taken modulo kSectionReaderCount) on s. Throws
// EStreamError where the game loader's readers do.
bool ReadSectionByNumber(int reader, CStream& s);
// Empties every table the readers fill, as a fresh load finds them.
void ClearSectionTables();

struct RSectionSeed {
  std::string name;  // "00_settings", "05_sprites", ...
  std::vector<uint8_t> bytes;
};
// The game's settings block and each of its sections as one seed.
std::vector<RSectionSeed> WriteSectionSeeds(const GameDesc& game);
