// The game-data writer's section writers: each is the exact inverse of the
// loader's reader of that section. Tests build the engine's own resource
// objects, wrap them in entries and hand them to these writers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"

class CSprite;
class CBackground;
class CSound;
class CPath;
class CScript;
class CFont;
class CTimeLine;
class CObject;
class CRoom;
class CTrigger;
class CDataFile;
class CExtensionPackage;

// One slot of a resource table section: an absent slot writes only "exists".
template <class T>
struct WEntry {
  bool exists = true;
  std::string name;
  std::shared_ptr<T> res;
};

struct WConstant {
  std::string name;
  std::string value;
};

// The game-information section's fields, in their stored order.
struct WGameInformation {
  int32_t background_color = 0xFFFFE1;
  bool in_game_window = false;
  std::string caption = "Game Information";
  int32_t left = -1, top = -1, width = 600, height = 400;
  bool show_border = true, sizeable = true, stay_on_top = false, pause_game = true;
  std::string rich_text;
};

// Each writes the section's own version first, then its entries.
void WriteExtensionPackagesSection(CStream& s, const std::vector<std::shared_ptr<CExtensionPackage>>& packages);
void WriteTriggersSection(CStream& s, const std::vector<WEntry<CTrigger>>& triggers);
void WriteConstantsSection(CStream& s, const std::vector<WConstant>& constants);
void WriteSoundsSection(CStream& s, const std::vector<WEntry<CSound>>& sounds);
void WriteSpritesSection(CStream& s, const std::vector<WEntry<CSprite>>& sprites);
void WriteBackgroundsSection(CStream& s, const std::vector<WEntry<CBackground>>& backgrounds);
void WritePathsSection(CStream& s, const std::vector<WEntry<CPath>>& paths);
void WriteScriptsSection(CStream& s, const std::vector<WEntry<CScript>>& scripts);
// The same section for scripts given as (name, source), read back from its
// start: for tests, fuzz targets and benchmarks that load scripts alone.
void WriteScriptSources(CStream& s, const std::vector<std::pair<std::string, std::string>>& scripts);
void WriteFontsSection(CStream& s, const std::vector<WEntry<CFont>>& fonts);
void WriteTimeLinesSection(CStream& s, const std::vector<WEntry<CTimeLine>>& timelines);
void WriteObjectsSection(CStream& s, const std::vector<WEntry<CObject>>& objects);
void WriteRoomsSection(CStream& s, const std::vector<WEntry<CRoom>>& rooms, int32_t last_instance_id,
                       int32_t last_tile_id);
void WriteIncludedFilesSection(CStream& s, const std::vector<std::shared_ptr<CDataFile>>& files);
void WriteGameInformationSection(CStream& s, const WGameInformation& info);
void WriteLibraryInitCodeSection(CStream& s, const std::vector<std::string>& code);
void WriteRoomOrderSection(CStream& s, const std::vector<int32_t>& order);
