/*
 * Addresses the game-data section readers by number and writes one fuzz seed per reader. kReaders
 * maps 0 to the settings and 1 to 16 to the section loaders. ReadSectionByNumber first runs the
 * readers listed in `before`, on the same stream, and then the chosen reader.
 * PrepareSectionReaders must run before any read, and ClearSectionTables empties the tables
 * between reads. WriteSectionSeeds writes the game with plain blocks and slices the content by its
 * GameLayout, so each seed holds its bytes in the order ReadSectionByNumber consumes them.
 */
#include "tests/support/section_seeds.h"

#include "base/compression_fuzz_switch.h"
#include "base/stream.h"
#include "core/events/action_executor.h"
#include "core/resources/background_table.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/resources/extension_table.h"
#include "core/resources/font_table.h"
#include "core/loop/game_information_window.h"
#include "core/loading/game_settings.h"
#include "core/resources/included_files.h"
#include "core/resources/object_table.h"
#include "core/resources/path_table.h"
#include "core/resources/room_table.h"
#include "core/resources/sound_table.h"
#include "core/resources/sprite_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/background.h"
#include "core/resources/font.h"
#include "core/resources/path.h"
#include "core/resources/sound.h"
#include "core/resources/sprite.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger_table.h"
#include "functions/function_families.h"
#include "script/script_table.h"
#include "script/user_constants.h"

namespace {

// Reads into a throwaway GameSettings; only whether the read succeeded is reported.
bool ReadSettings(CStream& s) {
  GameSettings settings;
  return ReadGameSettings(s, settings);
}

struct RReader {
  const char* name;
  bool (*read)(CStream&);
  // The sections its records refer to (by number), read before it from the
  // same input in their stored order: event numbers name triggers and
  // objects, room instances name objects, the room order names rooms.
  std::vector<int> before;
};

// By number: the settings, then the sections in their stored order.
const RReader kReaders[kSectionReaderCount] = {
    {"settings", ReadSettings, {}},
    {"extension_packages", LoadExtensionPackages, {}},
    {"triggers", LoadTriggers, {}},
    {"constants", LoadConstants, {}},
    {"sounds", LoadSounds, {}},
    {"sprites", LoadSprites, {}},
    {"backgrounds", LoadBackgrounds, {}},
    {"paths", LoadPaths, {}},
    {"scripts", LoadScripts, {}},
    {"fonts", LoadFonts, {}},
    {"time_lines", LoadTimeLines, {}},
    {"objects", LoadObjects, {kSectionTriggers}},
    {"rooms", LoadRooms, {kSectionTriggers, kSectionObjects}},
    {"included_files", LoadIncludedFiles, {}},
    {"game_information", LoadGameInformation, {}},
    {"library_init_code", LoadLibraryInitCode, {}},
    {"room_order", LoadRoomOrder, {kSectionTriggers, kSectionObjects, kSectionRooms}},
};

// The unsigned cast turns any int into a valid index. 20 picks entry 3 (constants), and -1 becomes
// 2^32 - 1, which is divisible by 17 and so picks the settings.
const RReader& Reader(int number) { return kReaders[unsigned(number) % kSectionReaderCount]; }

// Turns plain blocks on for its scope and off when the scope ends, also when an exception leaves
// it.
struct RPlainBlocks {
  RPlainBlocks() { SetCompressedBlocksPlain(true); }
  ~RPlainBlocks() { SetCompressedBlocksPlain(false); }
};

}  // namespace

void PrepareSectionReaders() {
  // The flag makes later calls do nothing, so the registration runs once per process.
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
}

// If a prerequisite section fails, the chosen reader is never run.
bool ReadSectionByNumber(int reader, CStream& s) {
  for (int number : Reader(reader).before)
    if (!Reader(number).read(s)) return false;
  return Reader(reader).read(s);
}

// Clears in the sections' stored order; the settings are read into no table here.
void ClearSectionTables() {
  ClearExtensionPackages();
  ClearTriggers();
  ClearUserConstants();
  SoundTable().Clear();
  SpriteTable().Clear();
  BackgroundTable().Clear();
  PathTable().Clear();
  FreeScripts();
  FontTable().Clear();
  ClearTimeLines();
  ClearObjects();
  ClearRooms();
  ClearIncludedFiles();
}

std::vector<RSectionSeed> WriteSectionSeeds(const GameDesc& game) {
  CStream settings;
  GameLayout layout;
  std::vector<uint8_t> content;
  {
    // Plain blocks must be on while both the settings and the content are written, so mutations
    // can reach the records. The scope closes before the slicing.
    RPlainBlocks plain;
    WriteGameSettingsBlock(settings, game.settings, game.settings_version);
    content = WriteResourceContent(game, &layout);
  }
  // Where each reader's bytes lie: the settings apart, the sections in the
  // resource content.
  auto append = [&](std::vector<uint8_t>& bytes, int number) {
    // Reader 0's bytes come from the separate settings stream, not from the content.
    if (number == 0) {
      bytes.insert(bytes.end(), settings.Data(), settings.Data() + settings.Size());
      return;
    }
    // Section 16 ends at the layout's end entry, 17.
    const size_t first = layout.section_start[size_t(number)], last = layout.section_start[size_t(number) + 1];
    bytes.insert(bytes.end(), content.begin() + std::ptrdiff_t(first), content.begin() + std::ptrdiff_t(last));
  };
  std::vector<RSectionSeed> seeds;
  for (int n = 0; n < kSectionReaderCount; ++n) {
    const std::string number = std::to_string(n);
    // The name is padded to two digits so seeds sort by number: 5 becomes "05_sprites". The first
    // byte is n, which Reader maps back to this reader.
    RSectionSeed seed{(number.size() < 2 ? "0" : "") + number + "_" + kReaders[n].name, {uint8_t(n)}};
    // Prerequisites are appended in the order of `before`, as they are read. The room-order seed
    // is byte 16 followed by the triggers, objects, rooms and room order sections.
    for (int before : kReaders[n].before) append(seed.bytes, before);
    append(seed.bytes, n);
    seeds.push_back(std::move(seed));
  }
  return seeds;
}
