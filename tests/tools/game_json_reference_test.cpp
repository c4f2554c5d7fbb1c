// The README's reference of game.json lists exactly the fields build_game
// reads: a description using every kind of record is read in process while
// the readers report each field they ask for (present or not), and the
// fields of each record are compared with the reference's table.
#include <map>
#include <set>
#include <sstream>

#include "tests/tools/tool_runs.h"
#include "tools/build_game/description.h"
#include "tools/build_game/game_reader.h"

namespace toolstest {
namespace {

using TRecordFields = std::map<std::string, std::set<std::string>>;

// Shared by the test and by RecordAsked, which SetFieldWatcher takes as a plain function and so
// cannot carry state. The map's sets mean a field asked for many times, or in several records of
// one kind, is counted once.
TRecordFields& Asked() {
  static TRecordFields asked;
  return asked;
}

// Objects whose fields are names of the author's choosing.
const std::set<std::string> kNamedParents = {
    "sprites", "backgrounds", "sounds",    "fonts",           "paths",     "triggers",
    "objects", "rooms",       "timelines", "timelines.*",     "constants", "objects.*.events",
    "extensions[].files[].constants"};

// A path as messages give it ("rooms.rm_main.views[1]") as the record the
// reference names ("rooms.*.views[]"); the top object is "game.json".
std::string RecordOf(const std::string& path) {
  // A field read straight from the top object arrives with an empty path.
  if (path.empty()) return "game.json";
  std::string record;
  std::stringstream parts(path);
  std::string part;
  // Traced for "extensions[0].files[0].constants.EXT_K": "extensions[0]" gives "extensions[]",
  // "files[0]" gives "extensions[].files[]", "constants" is appended, and since that record is a
  // named parent, "EXT_K" becomes "*".
  while (std::getline(parts, part, '.')) {
    const size_t bracket = part.find('[');
    std::string name = part.substr(0, bracket);
    // The test is on the record built so far, so a part becomes "*" only when its parent's keys
    // are the author's names. For "rooms.rm_main", "rm_main" follows "rooms" and becomes
    // "rooms.*".
    if (kNamedParents.count(record)) name = "*";
    if (!record.empty()) record += ".";
    // Any index is dropped, so every element of an array maps to the one record "name[]".
    record += name + (bracket == std::string::npos ? "" : "[]");
  }
  return record;
}

// Called by the readers for every field they look up, whether or not game.json has it.
void RecordAsked(const std::string& object_path, const std::string& field) {
  Asked()[RecordOf(object_path)].insert(field);
}

// The rows "| `record`[, `record`] | `field` | ..." of the README's table
// under the heading "### game.json reference".
TRecordFields ReferenceInReadme(const std::string& readme) {
  TRecordFields listed;
  // The leading line feed makes the heading match only at the start of a line.
  const size_t start = readme.find("\n### game.json reference");
  if (start == std::string::npos) return listed;
  std::stringstream lines(readme.substr(start + 1));
  std::string line;
  // Skips the heading line itself.
  std::getline(lines, line);
  // The table ends at the next line starting with '#', which is the next heading.
  while (std::getline(lines, line) && line.rfind("#", 0) != 0) {
    // Only rows whose first cell opens with a backtick count, so the header row, the rule and any
    // prose are skipped.
    if (line.rfind("| `", 0) != 0) continue;
    const size_t second = line.find('|', 1);
    const std::string records = line.substr(1, second - 1);
    const std::string rest = line.substr(second + 1);
    // The field is the first backticked text after the first cell; a row without one is skipped.
    const size_t a = rest.find('`'), b = rest.find('`', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string field = rest.substr(a + 1, b - a - 1);
    // p is each opening backtick in the records cell: the search for the next one starts past the
    // closing backtick of the current name. "`a`, `b`" thus lists the field under both a and b.
    for (size_t p = records.find('`'); p != std::string::npos; p = records.find('`', records.find('`', p + 1) + 1))
      listed[records.substr(p + 1, records.find('`', p + 1) - p - 1)].insert(field);
  }
  return listed;
}

// The length is given so that the zero bytes inside the literal stay in the string; a constructor
// taking only the pointer would stop at the first one.
std::string GifFile() {
  return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
                     "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                     42);
}

// A mono 8-bit PCM wave of four samples.
std::string WaveFile() {
  // Writes v little-endian in the given number of bytes, so le(40, 4) gives 0x28 0 0 0.
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
  };
  // 40 is what follows the RIFF size: 4 for "WAVE", 24 for the fmt chunk (8 + 16), 8 for the data
  // header and 4 samples. The fields are PCM, 1 channel, 22050 Hz, 22050 bytes a second (one byte
  // a sample), block 1, 8 bits. In 8-bit PCM, 0x80 is the middle level.
  return "RIFF" + le(40, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) + le(22050, 4) +
         le(1, 2) + le(8, 2) + "data" + le(4, 4) + std::string(4, char(0x80));
}

using GameJsonReference = ToolRun;

TEST_F(GameJsonReference, ListsEveryFieldBuildGameReadsAndNoOther) {
  Write("game/dot.gif", GifFile());
  Write("game/beep.wav", WaveFile());
  Write("game/scripts.gml", "#define scr_add\nreturn argument0 + argument1;\n");
  Write("game/ext.gml", "#define ext_double\nreturn argument0 * 2;\n");
  Write("game/notes.txt", "notes\n");
  // Every kind of record once, each action form, paths' points as objects.
  Write("game/game.json", R"({
  "settings": {"loading_image": "dot.gif"},
  "extensions": [{"name": "pkg", "files": [{"file": "ext.gml", "functions": [{"name": "ext_double"}],
                                            "constants": {"EXT_K": 7}}]}],
  "triggers": {"trg": {"condition": "return true;"}},
  "constants": {"K_TEN": 10},
  "sounds": {"snd": {"file": "beep.wav"}},
  "sprites": {"spr": {"file": "dot.gif", "mask": {"shape": "rectangle"}}},
  "backgrounds": {"bg": {"file": "dot.gif"}},
  "paths": {"pth": {"points": [{"x": 0, "y": 0}, [10, 0]]}},
  "scripts": ["scripts.gml"],
  "fonts": {"fnt": {"size": 9}},
  "timelines": {"tl": {"1": [{"action": "scr_add", "args": [1, 2]}]}},
  "objects": {"obj": {"events": {"create": [{"code": "x = 1;"}, {"block": "begin"},
                                            {"action": "scr_add", "args": [1, 2], "kinds": [0, 0]},
                                            {"block": "end"}]}}},
  "rooms": {"rm": {"backgrounds": [{"background": "bg"}], "views": [{}],
                   "instances": [{"object": "obj"}], "tiles": [{"background": "bg"}]}},
  "room_order": ["rm"],
  "included_files": [{"file": "notes.txt"}],
  "game_information": {"text": "About"}
})");
  // Clears fields left from any earlier read in this process.
  Asked().clear();
  SetFieldWatcher(RecordAsked);
  GameDesc game;
  try {
    ReadGameDescription(dir_ / "game", game);
  } catch (const EDescriptionError& e) {
    ADD_FAILURE() << e.what();
  }
  // Unset before anything else is read, so only this description's fields are recorded.
  SetFieldWatcher(nullptr);
  // The README is two folders above the test data. If it cannot be opened the text is empty, and
  // the assertion below stops the test.
  std::ifstream readme(std::string(TEST_DATA_DIR) + "/../../README.md", std::ios::binary);
  const TRecordFields listed =
      ReferenceInReadme(std::string(std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()));
  ASSERT_FALSE(listed.empty()) << "no table under \"### game.json reference\" in README.md";
  // Each field read must be listed; the next loop checks the reverse, so the two sets must be
  // equal record by record.
  for (const auto& [record, fields] : Asked()) {
    auto it = listed.find(record);
    ASSERT_NE(it, listed.end()) << "README.md: the reference lists no record " << record;
    for (const std::string& f : fields)
      EXPECT_TRUE(it->second.count(f)) << "README.md: the reference does not list " << record << " field " << f;
  }
  for (const auto& [record, fields] : listed) {
    auto it = Asked().find(record);
    ASSERT_NE(it, Asked().end()) << "README.md: build_game reads no record " << record;
    for (const std::string& f : fields)
      EXPECT_TRUE(it->second.count(f)) << "README.md: build_game reads no " << record << " field " << f;
  }
}

}  // namespace
}  // namespace toolstest
