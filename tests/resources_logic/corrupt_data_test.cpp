// Bad game data of every kind must be refused: a false answer or the stream
// error, never a crash, a hang or an allocation the data did not pay for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/resources/room_table.h"
#include "platform/desktop/message_box.h"
#include "core/loading/temp_folder.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger.h"
#include "core/resources/trigger_table.h"
#include "core/loop/game_information_window.h"
#include "core/events/action_executor.h"
#include "core/resources/extension.h"
#include "core/resources/extension_table.h"
#include "tests/support/fixtures/logic_fixtures.h"

namespace {

using Reader = std::function<bool(CStream&)>;

// Writes each value as an int32 and rewinds, ready to read.
CStream Ints(std::initializer_list<int32_t> values) {
  CStream s;
  for (int32_t v : values) s.WriteInteger(v);
  s.SetPosition(0);
  return s;
}

// Replaces the nth int32 equal to from (searched at every byte offset).
void PatchInt(std::vector<uint8_t>& bytes, int32_t from, int32_t to, int nth = 1) {
  // Every byte offset is tried, unaligned ones too; nth drops at each match, so nth 1 takes the
  // first.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    int32_t v;
    std::memcpy(&v, &bytes[i], 4);
    if (v == from && --nth == 0) {
      std::memcpy(&bytes[i], &to, 4);
      return;
    }
  }
  // When nothing matches, the test is marked as failed and the bytes are left untouched.
  FAIL() << "value " << from << " not found";
}

// Replaces the int32 just before the nth int32 equal to marker: the count in
// front of a record whose first field is the marker.
void PatchIntBefore(std::vector<uint8_t>& bytes, int32_t marker, int32_t to, int nth = 1) {
  // The scan starts at offset 4 so that a full int32 always lies before the marker.
  for (size_t i = 4; i + 4 <= bytes.size(); ++i) {
    int32_t v;
    std::memcpy(&v, &bytes[i], 4);
    if (v == marker && --nth == 0) {
      std::memcpy(&bytes[i - 4], &to, 4);
      return;
    }
  }
  FAIL() << "marker " << marker << " not found";
}

// A table section whose first entry block is patched by the given edit.
template <class Edit>
CStream EditFirstEntry(CStream section, Edit&& edit) {
  // The two leading integers are copied, the first entry block is decompressed, edited in its raw
  // form, compressed again, and every byte after it is appended unchanged.
  section.SetPosition(0);
  CStream out;
  out.WriteInteger(section.ReadInteger());
  out.WriteInteger(section.ReadInteger());
  auto block = section.ReadCompressedStream();
  // The edit works on the decompressed bytes, so a patch sees the values as they were written.
  edit(block->Bytes());
  out.WriteCompressedStream(*block);
  out.WriteBytes(section.Data() + section.Position(), section.Remaining());
  out.SetPosition(0);
  return out;
}

CStream PatchFirstEntry(CStream section, int32_t from, int32_t to, int nth = 1) {
  // The first match of from inside the first entry is changed, or the nth match if given.
  return EditFirstEntry(std::move(section), [&](std::vector<uint8_t>& b) { PatchInt(b, from, to, nth); });
}

CStream PatchCountBefore(CStream section, int32_t marker, int32_t to) {
  // Changes the count that stands just before the first record whose first field is marker.
  return EditFirstEntry(std::move(section), [&](std::vector<uint8_t>& b) { PatchIntBefore(b, marker, to); });
}

// An objects section of one object whose first event of type 0 has the given
// number and raw record.
CStream ObjectWithRawEvent(int32_t number, std::initializer_list<int32_t> event) {
  CStream block;
  block.WriteBoolean(true);
  block.WriteString("o");
  // Hand-written object fields: 430 is the value the cases patch as the object record version, and
  // 11 the one they patch as the highest event type; number is the first event's number.
  for (int32_t v : {430, -1, 0, 1, 0, 0, -1, -1, 11, number}) block.WriteInteger(v);
  for (int32_t v : event) block.WriteInteger(v);
  for (int t = 0; t < 12; ++t) block.WriteInteger(-1);
  CStream s;
  s.WriteInteger(800);
  s.WriteInteger(1);
  s.WriteCompressedStream(block);
  s.SetPosition(0);
  return s;
}

// A code action record with the given argument, kind and text counts.
std::vector<int32_t> ActionInts(int32_t version, int32_t argc, int32_t kinds, int32_t texts) {
  // Only argc, kinds and texts vary, in the positions shown; the version comes first so the cases
  // can change it.
  return {version, 1, 603, 7, 0, 0, 0, 2, 0, 0, argc, kinds, -1, 0, texts, 0};
}

CStream ObjectWithAction(const std::vector<int32_t>& action) {
  CStream block;
  block.WriteBoolean(true);
  block.WriteString("o");
  // The same object fields with event number 0, then 400 and 1, which open an event holding one
  // action, in the shape of ObjectWithRawEvent's {400, count, -1}.
  for (int32_t v : {430, -1, 0, 1, 0, 0, -1, -1, 11, 0, 400, 1}) block.WriteInteger(v);
  for (int32_t v : action) block.WriteInteger(v);
  for (int t = 0; t < 12; ++t) block.WriteInteger(-1);
  CStream s;
  s.WriteInteger(800);
  s.WriteInteger(1);
  s.WriteCompressedStream(block);
  s.SetPosition(0);
  return s;
}

std::shared_ptr<CObject> WithParent(int32_t parent) {
  auto o = std::make_shared<CObject>();
  o->parent = parent;
  return o;
}

CStream Objects(const std::vector<std::shared_ptr<CObject>>& objects) {
  std::vector<WEntry<CObject>> entries;
  // Every entry is named "o".
  for (const auto& o : objects) entries.push_back(Entry("o", o));
  return Written([&](CStream& w) { WriteObjectsSection(w, entries); });
}

std::shared_ptr<CObject> WithEvent(int32_t type, int32_t number) {
  auto o = std::make_shared<CObject>();
  AddAction(*o->GetOrAddEvent(type, number), CodeAction("a"));
  return o;
}

CStream OneRoom(const std::shared_ptr<CRoom>& room) {
  return Written([&](CStream& w) { WriteRoomsSection(w, {Entry("r", room)}, 100000, 10000000); });
}

// Values unlikely to appear elsewhere in a room's bytes, so PatchCountBefore finds the instance
// and tile records by their first field.
constexpr int32_t kInstanceX = 777777;
constexpr int32_t kTileX = 888888;

std::shared_ptr<CRoom> RoomWithInstanceOf(int32_t object) {
  auto r = std::make_shared<CRoom>();
  // The instance record starts with kInstanceX, and its third field is the object index the room
  // cases vary.
  r->instance_records = {{kInstanceX, 0, object, 100001, ""}};
  RTile t;
  t.x = kTileX;
  r->tiles = {t};
  return r;
}

std::shared_ptr<CTimeLine> TimeLineWithMoment() {
  auto t = std::make_shared<CTimeLine>();
  t->AddMoment(4);
  AddAction(*t->GetMomentEvent(0), CodeAction("a"));
  return t;
}

CStream OneTimeLine() {
  return Written([](CStream& w) { WriteTimeLinesSection(w, {Entry("t", TimeLineWithMoment())}); });
}

CStream OneTrigger() {
  auto t = std::make_shared<CTrigger>();
  t->name = "t";
  return Written([&](CStream& w) { WriteTriggersSection(w, {Entry("", t)}); });
}

// One file, one function and one constant, so each record kind puts its 700 in the bytes; nth 1 is
// the section version, and 2 to 5 the package, file, function and constant records, as the cases
// name them.
std::shared_ptr<CExtensionPackage> PackageWithFunction(int32_t id) {
  auto p = std::make_shared<CExtensionPackage>();
  p->name = "p";
  p->folder_name = "corrupt";
  p->SetFileCount(1);
  CExtensionFile& f = *p->GetFile(0);
  f.file_name = "f.dll";
  f.kind = kExtensionFileNoData;
  f.SetFunctionCount(1);
  f.GetFunction(0)->name = "fn";
  f.GetFunction(0)->id = id;
  f.SetConstantCount(1);
  return p;
}

CStream OnePackage(int32_t id = 0) {
  return Written([&](CStream& w) { WriteExtensionPackagesSection(w, {PackageWithFunction(id)}); });
}

// Patches the whole section's bytes as they stand, with no block decompressed, then rewinds.
CStream PatchAll(CStream s, int32_t from, int32_t to, int nth) {
  PatchInt(s.Bytes(), from, to, nth);
  s.SetPosition(0);
  return s;
}

struct Case {
  const char* what;
  Reader read;
  // Builds the data anew for each case, so no case reads a stream another has moved.
  std::function<CStream()> data;
};

class CorruptData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Messages are swallowed and a temporary folder exists for as long as the suite runs.
    SetMessageSink([](const std::string&) {});
    CreateTempFolder();
  }
  static void TearDownTestSuite() {
    SetMessageSink(nullptr);
    RemoveTempFolder();
  }
  // Rooms check their instances against two objects, the order its rooms
  // against one room; there are no triggers.
  static void LoadBaseTables() {
    // Triggers are cleared first, so the event of type 11 finds no trigger to name.
    ClearTriggers();
    CStream two = Objects({std::make_shared<CObject>(), std::make_shared<CObject>()});
    ASSERT_TRUE(LoadObjects(two));
    CStream one = OneRoom(std::make_shared<CRoom>());
    ASSERT_TRUE(LoadRooms(one));
  }
};

// Each loader is held as a Reader so the cases can pair any of them with its data.
const Reader kObjects = LoadObjects, kRooms = LoadRooms, kOrder = LoadRoomOrder, kTimeLines = LoadTimeLines,
             kTriggers = LoadTriggers, kPackages = LoadExtensionPackages, kInfo = LoadGameInformation,
             kInit = LoadLibraryInitCode;

TEST_F(CorruptData, EveryCaseIsRefused) {
  // Close to the int32 maximum, far beyond any count the few bytes after it could hold.
  constexpr int32_t kHuge = 0x7FFFFFF0;
  const std::vector<Case> cases = {
      // Section versions.
      {"objects version", kObjects, [] { return Ints({801, 0}); }},
      {"rooms version", kRooms, [] { return Ints({799, 0, 0, 0}); }},
      {"order version", kOrder, [] { return Ints({701, 1, 0}); }},
      {"time lines version", kTimeLines, [] { return Ints({500, 0}); }},
      {"triggers version", kTriggers, [] { return Ints({700, 0}); }},
      {"packages version", kPackages, [] { return Ints({800, 0}); }},
      {"information version", kInfo, [] { return Ints({700}); }},
      {"init code version", kInit, [] { return Ints({800, 0}); }},
      // Record versions.
      {"object record version", kObjects, [] { return PatchFirstEntry(Objects({WithParent(-1)}), 430, 431); }},
      {"event record version", kObjects, [] { return ObjectWithRawEvent(0, {401, 0, -1}); }},
      {"action record version", kObjects, [] { return ObjectWithAction(ActionInts(441, 0, 0, 0)); }},
      {"room record version", kRooms, [] { return PatchFirstEntry(OneRoom(std::make_shared<CRoom>()), 541, 540); }},
      {"time line record version", kTimeLines, [] { return PatchFirstEntry(OneTimeLine(), 500, 499); }},
      {"moment event version", kTimeLines, [] { return PatchFirstEntry(OneTimeLine(), 400, 0); }},
      {"trigger record version", kTriggers, [] { return PatchFirstEntry(OneTrigger(), 800, 801); }},
      {"package record version", kPackages, [] { return PatchAll(OnePackage(), 700, 701, 2); }},
      {"file record version", kPackages, [] { return PatchAll(OnePackage(), 700, 701, 3); }},
      {"function record version", kPackages, [] { return PatchAll(OnePackage(), 700, 701, 4); }},
      {"constant record version", kPackages, [] { return PatchAll(OnePackage(), 700, 701, 5); }},
      // Counts larger than the data.
      {"object count", kObjects, [] { return Ints({800, kHuge}); }},
      {"room count", kRooms, [] { return Ints({800, kHuge, 0, 0}); }},
      {"time line count", kTimeLines, [] { return Ints({800, kHuge}); }},
      {"trigger count", kTriggers, [] { return Ints({800, kHuge}); }},
      {"package count", kPackages, [] { return Ints({700, kHuge}); }},
      {"init code count", kInit, [] { return Ints({500, kHuge}); }},
      {"order count", kOrder, [] { return Ints({700, kHuge, 0}); }},
      {"negative object count", kObjects, [] { return Ints({800, -1}); }},
      {"action count", kObjects, [] { return ObjectWithRawEvent(0, {400, kHuge, -1}); }},
      {"argument count", kObjects, [] { return ObjectWithAction(ActionInts(440, 9, 0, 0)); }},
      {"argument kind count", kObjects, [] { return ObjectWithAction(ActionInts(440, 0, kHuge, 0)); }},
      {"argument text count", kObjects, [] { return ObjectWithAction(ActionInts(440, 0, 0, 9)); }},
      {"moment count", kTimeLines, [] { return PatchFirstEntry(OneTimeLine(), 1, kHuge, 3); }},
      {"instance count", kRooms, [] { return PatchCountBefore(OneRoom(RoomWithInstanceOf(0)), kInstanceX, kHuge); }},
      {"tile count", kRooms, [] { return PatchCountBefore(OneRoom(RoomWithInstanceOf(0)), kTileX, kHuge); }},
      {"layer count", kRooms, [] { return PatchFirstEntry(OneRoom(std::make_shared<CRoom>()), 8, kHuge); }},
      {"function count", kPackages, [] {
         CStream p = OnePackage();
         // The 4th run of 700 is the function record's version, so the value in front of it is the
         // function count.
         PatchIntBefore(p.Bytes(), 700, kHuge, 4);
         return p;
       }},
      // Out-of-range indices and numbers.
      {"parent beyond the table", kObjects, [] { return Objects({WithParent(1)}); }},
      {"parent cycle", kObjects, [] { return Objects({WithParent(1), WithParent(2), WithParent(0)}); }},
      {"own parent", kObjects, [] { return Objects({WithParent(-1), WithParent(1)}); }},
      {"cycle above a chain", kObjects, [] { return Objects({WithParent(1), WithParent(2), WithParent(1)}); }},
      {"highest event type 12", kObjects, [] { return PatchFirstEntry(Objects({WithParent(-1)}), 11, 12); }},
      {"alarm 12", kObjects, [] { return Objects({WithEvent(2, 12)}); }},
      {"step 3", kObjects, [] { return Objects({WithEvent(3, 3)}); }},
      {"key 256", kObjects, [] { return Objects({WithEvent(9, 256)}); }},
      {"collision with object 1 of 1", kObjects, [] { return Objects({WithEvent(4, 1)}); }},
      {"trigger event without triggers", kObjects, [] { return Objects({WithEvent(11, 0)}); }},
      {"huge create event number", kObjects, [] { return ObjectWithRawEvent(kHuge, {400, 0, -1}); }},
      {"instance of object 2 of 2", kRooms, [] { return OneRoom(RoomWithInstanceOf(2)); }},
      {"instance of object -1", kRooms, [] { return OneRoom(RoomWithInstanceOf(-1)); }},
      {"order names a missing room", kOrder, [] { return Ints({700, 2, 0, 5}); }},
      {"empty order", kOrder, [] { return Ints({700, 0}); }},
      {"negative function id", kPackages, [] { return OnePackage(-1); }},
      {"function id beyond reach", kPackages, [] { return OnePackage(kHuge); }},
  };
  for (const Case& c : cases) {
    // The base tables are reloaded before every case, so a partial load in one case does not
    // change what the next one checks its indices against.
    LoadBaseTables();
    CStream s = c.data();
    EXPECT_TRUE(Refused([&] { return c.read(s); })) << c.what;
  }
}

// Every prefix of valid sections is refused without reading past the data.
TEST_F(CorruptData, TruncatedSectionsAreRefused) {
  // An instance of object 1 and two tiles, so the room's bytes hold instance and tile records to
  // cut through.
  auto rich_room = RoomWithInstanceOf(1);
  rich_room->tiles.resize(2);
  WGameInformation info;
  info.rich_text = "{\\rtf1 x}";
  const std::vector<std::pair<Reader, CStream>> sections = {
      {kObjects, Objects({WithEvent(3, 1), WithParent(0)})},
      {kRooms, OneRoom(rich_room)},
      {kTimeLines, OneTimeLine()},
      {kTriggers, OneTrigger()},
      {kPackages, OnePackage(3)},
      {kInfo, Written([&](CStream& w) { WriteGameInformationSection(w, info); })},
      {kInit, Written([](CStream& w) { WriteLibraryInitCodeSection(w, {"a", "bb"}); })},
      {kOrder, Written([](CStream& w) { WriteRoomOrderSection(w, {0, 0}); })},
  };
  size_t index = 0;
  for (const auto& section : sections) {
    const auto& read = section.first;
    const auto& whole = section.second;
    LoadBaseTables();
    // The whole section must read first, so each refused prefix below fails only because it was
    // cut.
    CStream full(whole.Bytes());
    ASSERT_TRUE(read(full)) << "section " << index;
    // The successful read replaced some of the base tables, so they are reloaded before the
    // prefixes are tried.
    LoadBaseTables();
    // Every length from 0 to one byte short of the whole, so the data is cut at each byte
    // boundary.
    for (size_t n = 0; n < whole.Size(); ++n) {
      CStream cut(std::vector<uint8_t>(whole.Bytes().begin(), whole.Bytes().begin() + std::ptrdiff_t(n)));
      EXPECT_TRUE(Refused([&] { return read(cut); })) << "section " << index << " cut at " << n;
    }
    ++index;
  }
}

}  // namespace
