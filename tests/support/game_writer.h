// Writes whole game data (the exact inverse of the runner's loader) from a
// description, with hooks to damage it on purpose for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/loading/game_settings.h"
#include "tests/support/section_writers.h"

// Section numbers in their stored order.
enum GameSection {
  kSectionExtensionPackages = 1,
  kSectionTriggers,
  kSectionConstants,
  kSectionSounds,
  kSectionSprites,
  kSectionBackgrounds,
  kSectionPaths,
  kSectionScripts,
  kSectionFonts,
  kSectionTimeLines,
  kSectionObjects,
  kSectionRooms,
  kSectionIncludedFiles,
  kSectionGameInformation,
  kSectionLibraryInitCode,
  kSectionRoomOrder,
  kSectionCount = kSectionRoomOrder
};

// A permutation of the byte values drawn from the seed.
std::array<uint8_t, 256> MakeScrambleTable(uint32_t seed);

// By default a game of one empty room, which the room order names.
struct GameDesc {
  GameDesc();
  int32_t version = 800;
  bool debug = false;
  int32_t settings_version = 800;
  GameSettings settings;
  std::string d3dx_name = "D3DX8.dll";
  std::vector<uint8_t> d3dx_bytes = {'M', 'Z', 0x90, 0};

  // The scrambled block.
  int32_t filler_a = 3, filler_b = 2;
  std::array<uint8_t, 256> table = MakeScrambleTable(7);
  int32_t resource_filler = 5;
  bool unused_flag = true;
  int32_t game_id = 424242;
  std::array<uint8_t, 16> guid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

  // The sections.
  std::vector<std::shared_ptr<CExtensionPackage>> extension_packages;
  std::vector<WEntry<CTrigger>> triggers;
  std::vector<WConstant> constants;
  std::vector<WEntry<CSound>> sounds;
  std::vector<WEntry<CSprite>> sprites;
  std::vector<WEntry<CBackground>> backgrounds;
  std::vector<WEntry<CPath>> paths;
  std::vector<WEntry<CScript>> scripts;
  std::vector<WEntry<CFont>> fonts;
  std::vector<WEntry<CTimeLine>> timelines;
  std::vector<WEntry<CObject>> objects;
  std::vector<WEntry<CRoom>> rooms;
  int32_t last_instance_id = 100000;
  int32_t last_tile_id = 10000000;
  std::vector<std::shared_ptr<CDataFile>> included_files;
  WGameInformation game_information;
  std::vector<std::string> library_init_code;
  std::vector<int32_t> room_order = {0};

  // Damage for tests.
  std::map<int, std::vector<uint8_t>> raw_sections;  // section number -> bytes written in its place
  std::optional<size_t> content_limit;               // cut the unscrambled content to this size
  std::optional<std::vector<uint8_t>> raw_settings;  // bytes written in place of the settings block
  std::optional<int32_t> resource_filler_written;    // filler words actually written (default: the count)
};

// Where each section starts in the unscrambled content.
struct GameLayout {
  std::array<size_t, kSectionCount + 2> section_start{};  // [1..16], [17] = end
};

// The unscrambled resource block.
std::vector<uint8_t> WriteResourceContent(const GameDesc& game, GameLayout* layout = nullptr);
// The game data from the version field on (what follows the marker).
std::vector<uint8_t> WriteGameData(const GameDesc& game, GameLayout* layout = nullptr);

// The settings block: version and the compressed fields (bitmaps as BMP files).
void WriteGameSettingsBlock(CStream& s, const GameSettings& settings, int32_t version = 800);
// A 32-bit BMP file of the picture.
std::vector<uint8_t> EncodeBmp(const platform::RPicture& picture);
// A picture of one colour (0xAARRGGBB).
std::shared_ptr<platform::RPicture> SolidPicture(int32_t width, int32_t height, uint32_t argb);

// An included file holding bytes, with its export settings.
std::shared_ptr<CDataFile> MakeIncludedFile(const std::string& name, const std::string& bytes, int32_t export_mode,
                                            bool remove_at_end = true, bool overwrite = false);
