#include "tools/build_game/game_reader.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/build_game/code_page.h"
#include "tools/build_game/section_readers.h"
#include "tools/build_game/text_arguments.h"

namespace {

// The resource kinds that other records refer to by name, with the
// description field that holds each.
struct RNamedKind {
  const char* field;
  const char* kind;
};
constexpr RNamedKind kNamedKinds[] = {
    {"triggers", "trigger"}, {"sounds", "sound"}, {"sprites", "sprite"},     {"backgrounds", "background"},
    {"paths", "path"},       {"fonts", "font"},   {"timelines", "timeline"}, {"objects", "object"},
    {"rooms", "room"},
};

// Names are known before any record is read, so records may refer to
// resources that come later in the file (an object to its parent, say).
void CollectNames(RReadContext& c, const RJson& root) {
  for (const RNamedKind& k : kNamedKinds) {
    auto it = root.find(k.field);
    if (it == root.end()) continue;
    if (!it->is_object()) c.source.Fail(k.field, "expected an object of named entries, got " + JsonTypeName(*it));
    int32_t index = 0;
    for (auto e = it->begin(); e != it->end(); ++e) {
      if (e.key().empty()) c.source.Fail(k.field, "a " + std::string(k.kind) + " needs a name");
      const std::string other = std::string(k.kind) == "trigger" ? "" : c.names.ResourceKindOf(e.key());
      if (!other.empty())
        c.source.Fail(std::string(k.field) + "." + e.key(), "the name is already used by a " + other);
      c.names.Add(k.kind, e.key(), index++);
    }
  }
}

// The line and column (both from 1) of the byte at the 1-based position in
// the file, a line feed counted as its line's last character.
std::string FilePlace(const std::vector<uint8_t>& bytes, size_t position) {
  const size_t end = std::min(std::max<size_t>(position, 1), bytes.size() + 1) - 1;
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The JSON reader's message in an author's words: the place of the byte it
// stopped at, what is wrong and what it was reading, without the library's
// exception tag, its own count of the place or its escaped echo of the bytes
// it last read.
std::string JsonProblem(const std::string& what, const std::vector<uint8_t>& bytes, size_t position) {
  std::string text = what;
  const size_t place_end = text.find(": ", text.find("column "));
  if (text.find("column ") != std::string::npos && place_end != std::string::npos) text.erase(0, place_end + 2);
  const size_t last_read = text.find("; last read: '");
  if (last_read != std::string::npos) {
    const size_t end = text.find("'", last_read + 14);
    text.erase(last_read, end == std::string::npos ? std::string::npos : end + 1 - last_read);
  }
  static const std::string kSyntax = "syntax error while parsing ";
  if (text.rfind(kSyntax, 0) == 0) {
    const size_t dash = text.find(" - ");
    if (dash != std::string::npos) {
      const std::string reading = text.substr(kSyntax.size(), dash - kSyntax.size());
      text = text.substr(dash + 3) + " (reading " + Article(reading) + reading + ")";
    }
  }
  return FilePlace(bytes, position) + ": " + text;
}

RJson ParseDescription(const CDescriptionSource& source) {
  const std::vector<uint8_t> bytes = source.ReadFile("", kDescriptionFileName);
  try {
    return JsonInCodePage(source, RJson::parse(bytes.begin(), bytes.end()), "");
  } catch (const RJson::parse_error& e) {
    source.Fail("", "not valid JSON: " + JsonProblem(e.what(), bytes, e.byte));
  }
}

// The folder's own name, whatever form the folder was given in ("." and a
// trailing separator included).
std::string FolderName(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(folder, ec).lexically_normal();
  if (full.filename().empty()) full = full.parent_path();
  return full.filename().string();
}

}  // namespace

int32_t GameIdFromName(const std::string& name) {
  // FNV-1a over the bytes: fixed, so every build of the game gets the same id.
  uint32_t hash = 2166136261u;
  for (const char ch : name) hash = (hash ^ uint8_t(ch)) * 16777619u;
  const int32_t id = int32_t(1 + hash % 2147483646u);
  return id == 424242 ? 424243 : id;
}

std::string ReadGameDescription(const std::filesystem::path& folder, GameDesc& game, TScriptOrigins* origins) {
  const CDescriptionSource source(folder, (folder / kDescriptionFileName).string());
  const RJson root = ParseDescription(source);
  RReadContext c{source, {}, game, origins, {}};
  CFields top(source, root, "");
  CollectNames(c, root);
  std::string id_from;
  if (top.Get("game_id") != nullptr) {
    top.Int("game_id", game.game_id, 0);
  } else {
    id_from = FolderName(folder);
    game.game_id = GameIdFromName(id_from);
  }
  top.Bool("debug", game.debug);
  // Sections in the order of the game data, so later ones see earlier ones.
  using TReader = void (*)(RReadContext&, const RJson&);
  const std::pair<const char*, TReader> sections[] = {
      {"settings", ReadSettings},
      {"extensions", ReadExtensionPackages},
      {"triggers", ReadTriggers},
      {"constants", ReadConstants},
      {"sounds", ReadSounds},
      {"sprites", ReadSprites},
      {"backgrounds", ReadBackgrounds},
      {"paths", ReadPaths},
      {"scripts", ReadScripts},
      {"fonts", ReadFonts},
      {"timelines", ReadTimeLines},
      {"objects", ReadObjects},
      {"rooms", ReadRooms},
      {"room_order", ReadRoomOrder},
      {"included_files", ReadIncludedFiles},
      {"game_information", ReadGameInformation},
  };
  std::vector<std::pair<const RJson*, TReader>> present;
  for (const auto& [key, read] : sections) {
    if (const RJson* v = top.Get(key)) present.push_back({v, read});
  }
  top.Done();
  for (const auto& [value, read] : present) read(c, *value);
  CheckNamedTextArguments(c);
  if (!root.contains("rooms") || game.rooms.empty()) source.Fail("rooms", "a game needs at least one room");
  // Without an order of its own, the game visits its rooms in table order.
  if (!root.contains("room_order")) {
    game.room_order.clear();
    for (size_t i = 0; i < game.rooms.size(); ++i) game.room_order.push_back(int32_t(i));
  }
  return id_from;
}
