/*
 * Turns a GameDesc into game data. WriteGameData writes the version, the debug flag, the settings
 * block and a compressed D3DX blob. It then takes the unscrambled block from WriteResourceContent
 * and scrambles it with the description's table and fillers. WriteResourceContent writes the
 * filler, the flag, the id and the guid, then sections 1 to 16 in order, and can record where each
 * one starts in a GameLayout. The description's damage fields replace sections or settings, make
 * the filler count disagree with the words written, or cut the content.
 */
#include "tests/support/game_writer.h"

#include "core/world/room.h"
#include "base/stream.h"

// An existing slot named room0, so the default room_order {0} names a room that exists.
GameDesc::GameDesc() { rooms.push_back({true, "room0", std::make_shared<CRoom>()}); }

// A Fisher–Yates shuffle driven by a linear congruential sequence. Each step swaps slot i with a
// slot from 0 to i, so the result is always a permutation, and the same seed gives the same table.
std::array<uint8_t, 256> MakeScrambleTable(uint32_t seed) {
  std::array<uint8_t, 256> t;
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
  uint32_t x = seed * 2654435761u + 12345u;
  for (int i = 255; i > 0; --i) {
    x = x * 1664525u + 1013904223u;
    std::swap(t[size_t(i)], t[(x >> 8) % uint32_t(i + 1)]);
  }
  return t;
}

namespace {

void WriteSection(CStream& s, const GameDesc& g, int number) {
  auto raw = g.raw_sections.find(number);
  // Raw bytes stand in for the whole section, its version and count included.
  if (raw != g.raw_sections.end()) {
    s.WriteBytes(raw->second.data(), raw->second.size());
    return;
  }
  switch (number) {
    case kSectionExtensionPackages: WriteExtensionPackagesSection(s, g.extension_packages); break;
    case kSectionTriggers: WriteTriggersSection(s, g.triggers); break;
    case kSectionConstants: WriteConstantsSection(s, g.constants); break;
    case kSectionSounds: WriteSoundsSection(s, g.sounds); break;
    case kSectionSprites: WriteSpritesSection(s, g.sprites); break;
    case kSectionBackgrounds: WriteBackgroundsSection(s, g.backgrounds); break;
    case kSectionPaths: WritePathsSection(s, g.paths); break;
    case kSectionScripts: WriteScriptsSection(s, g.scripts); break;
    case kSectionFonts: WriteFontsSection(s, g.fonts); break;
    case kSectionTimeLines: WriteTimeLinesSection(s, g.timelines); break;
    case kSectionObjects: WriteObjectsSection(s, g.objects); break;
    case kSectionRooms: WriteRoomsSection(s, g.rooms, g.last_instance_id, g.last_tile_id); break;
    case kSectionIncludedFiles: WriteIncludedFilesSection(s, g.included_files); break;
    case kSectionGameInformation: WriteGameInformationSection(s, g.game_information); break;
    case kSectionLibraryInitCode: WriteLibraryInitCodeSection(s, g.library_init_code); break;
    case kSectionRoomOrder: WriteRoomOrderSection(s, g.room_order); break;
  }
}

}  // namespace

std::vector<uint8_t> WriteResourceContent(const GameDesc& g, GameLayout* layout) {
  CStream s;
  s.WriteInteger(g.resource_filler);
  // The stated count and the words written can differ. For example, count 5 with 3 words written
  // gives 5 followed by 1, 32, 63.
  int32_t words = g.resource_filler_written.value_or(g.resource_filler);
  for (int32_t i = 0; i < words; ++i) s.WriteInteger(i * 31 + 1);
  s.WriteBoolean(g.unused_flag);
  s.WriteInteger(g.game_id);
  s.WriteBytes(g.guid.data(), g.guid.size());
  for (int n = 1; n <= kSectionCount; ++n) {
    // Entry n is the offset just before section n, and entry 17 holds the end. Section n therefore
    // spans start[n] to start[n + 1].
    if (layout) layout->section_start[size_t(n)] = s.Size();
    WriteSection(s, g, n);
  }
  if (layout) layout->section_start[kSectionCount + 1] = s.Size();
  std::vector<uint8_t> bytes = std::move(s.Bytes());
  // The cut comes after the layout is recorded, so the layout's offsets can point past the bytes
  // kept.
  if (g.content_limit && *g.content_limit < bytes.size()) bytes.resize(*g.content_limit);
  return bytes;
}

std::vector<uint8_t> WriteGameData(const GameDesc& g, GameLayout* layout) {
  CStream s;
  s.WriteInteger(g.version);
  s.WriteBoolean(g.debug);
  if (g.raw_settings)
    s.WriteBytes(g.raw_settings->data(), g.raw_settings->size());
  else
    WriteGameSettingsBlock(s, g.settings, g.settings_version);
  s.WriteString(g.d3dx_name);
  CStream d3dx;
  d3dx.WriteBytes(g.d3dx_bytes.data(), g.d3dx_bytes.size());
  s.WriteCompressedStream(d3dx);
  CStream content(WriteResourceContent(g, layout));
  WriteScrambledStream(s, content, g.table.data(), g.filler_a, g.filler_b);
  return std::move(s.Bytes());
}
