// The saved forms of instances and rooms: every field comes back as it was
// written, and a form that is cut short or counts more than it holds is
// refused, leaving the room at its defaults.
#include <string>
#include <type_traits>
#include <variant>

#include "base/stream.h"
#include "core/world/room_instances.h"
#include "tests/support/fixtures/world_fixture.h"

namespace {

// One field of a record and a value that differs from its default.
template <class R>
struct RField {
  const char* name;
  // Pointer to the member under test; std::visit below calls its lambda with whichever of the five
  // pointer types is held, so one table can mix numeric, boolean and string fields.
  std::variant<int32_t R::*, uint32_t R::*, double R::*, bool R::*, std::string R::*> member;
  double value = 0;       // numbers; booleans as 0 or 1
  const char* text = "";  // strings
};

// Writes the table's value into the record: the lambda takes the member's type from r.*m, so a
// uint32_t colour such as 0x80123456 goes through the double and back unchanged, since a double
// holds every 32-bit integer exactly, and a boolean entry of 1 becomes true.
template <class R>
void Set(R& r, const RField<R>& f) {
  std::visit(
      [&](auto m) {
        using T = std::remove_reference_t<decltype(r.*m)>;
        // if constexpr keeps the numeric branch from being compiled for the string member, where
        // T(f.value) would not build a std::string.
        if constexpr (std::is_same_v<T, std::string>)
          r.*m = f.text;
        else
          r.*m = T(f.value);
      },
      f.member);
}

// Each table value must differ from the default, or the round trip proves
// nothing for that field.
template <class R>
void ExpectDiffersFromDefault(const R& fresh, const R& set, const RField<R>& f) {
  std::visit([&](auto m) { EXPECT_NE(fresh.*m, set.*m) << f.name << " is set to its default"; }, f.member);
}

template <class R>
void ExpectSame(const R& want, const R& got, const RField<R>& f, const std::string& where) {
  // where prefixes the field name, such as "tile 1 ", so a failure says which record in a room
  // disagreed.
  std::visit([&](auto m) { EXPECT_EQ(want.*m, got.*m) << where << f.name; }, f.member);
}

using RInstanceField = RField<CInstance>;
// Each entry's value is checked against a CInstance built as (0, 0, 0, -1); the booleans are
// written as 0 or 1, and creation_code takes its text instead of the number.
const RInstanceField kInstanceFields[] = {
    {"id", &CInstance::id, 100123},
    {"sprite_index", &CInstance::sprite_index, 3},
    {"image_index", &CInstance::image_index, 1.5},
    {"image_speed", &CInstance::image_speed, 0.25},
    {"image_xscale", &CInstance::image_xscale, 2},
    {"image_yscale", &CInstance::image_yscale, -1},
    {"image_angle", &CInstance::image_angle, 45},
    {"image_alpha", &CInstance::image_alpha, 0.5},
    {"image_blend", &CInstance::image_blend, 0x80123456u},
    {"mask_index", &CInstance::mask_index, 2},
    {"depth", &CInstance::depth, -10},
    {"x", &CInstance::x, 12.5},
    {"y", &CInstance::y, 13.25},
    {"xstart", &CInstance::xstart, 1},
    {"ystart", &CInstance::ystart, 2},
    {"xprevious", &CInstance::xprevious, 3},
    {"yprevious", &CInstance::yprevious, 4},
    {"direction", &CInstance::direction, 30},
    {"speed", &CInstance::speed, 2},
    {"friction", &CInstance::friction, 0.125},
    {"gravity_direction", &CInstance::gravity_direction, 90},
    {"gravity", &CInstance::gravity, 0.5},
    {"hspeed", &CInstance::hspeed, 1.25},
    {"vspeed", &CInstance::vspeed, -1.75},
    {"visible", &CInstance::visible, 0},
    {"solid", &CInstance::solid, 1},
    {"persistent", &CInstance::persistent, 1},
    {"object_index", &CInstance::object_index, 5},
    {"marked_destroyed", &CInstance::marked_destroyed, 1},
    {"marked_deactivated", &CInstance::marked_deactivated, 1},
    {"path_index", &CInstance::path_index, 6},
    {"path_position", &CInstance::path_position, 0.375},
    {"path_positionprevious", &CInstance::path_positionprevious, 0.25},
    {"path_speed", &CInstance::path_speed, 4},
    {"path_scale", &CInstance::path_scale, 2},
    {"path_orientation", &CInstance::path_orientation, 90},
    {"path_endaction", &CInstance::path_endaction, 2},
    {"path_xorigin", &CInstance::path_xorigin, 99},
    {"path_yorigin", &CInstance::path_yorigin, -99},
    {"timeline_index", &CInstance::timeline_index, 7},
    {"timeline_position", &CInstance::timeline_position, 5},
    {"timeline_speed", &CInstance::timeline_speed, 2},
    {"timeline_running", &CInstance::timeline_running, 1},
    {"timeline_loop", &CInstance::timeline_loop, 1},
    {"creation_code", &CInstance::creation_code, 0, "x = 1;"},
};

// Every field of the table, the alarms and one variable, shifted by k so
// that instances of one room differ.
void FillInstance(CInstance& inst, int32_t k) {
  for (const RInstanceField& f : kInstanceFields) Set(inst, f);
  // Only id and x are shifted, which is enough to tell instances apart; for k = 2 the id becomes
  // 100125, x becomes 14.5 and alarm 0 becomes 12.
  inst.id += k;
  inst.x += k;
  for (int32_t a = 0; a < kAlarmCount; ++a) inst.alarm[a] = 10 + a + k;
  // One variable, stored under the arguments 100001 and 2, which ExpectSameInstance reads back
  // with the same pair.
  inst.variables.SetValue(100001, 2, RValue(4.5 + k));
}

void ExpectSameInstance(const CInstance& want, const CInstance& got, const std::string& where) {
  for (const RInstanceField& f : kInstanceFields) ExpectSame(want, got, f, where);
  for (int32_t a = 0; a < kAlarmCount; ++a) EXPECT_EQ(want.alarm[a], got.alarm[a]) << where << "alarm " << a;
  // The box comes back as stored, not worked out from the fields.
  EXPECT_EQ(want.BoundingBox(), got.BoundingBox()) << where << "bounding box";
  // The saved side must hold the variable, so a miss there stops the test rather than comparing an
  // unset value; only the real part is compared.
  RValue w, g;
  ASSERT_TRUE(want.variables.GetValue(100001, 2, w));
  ASSERT_TRUE(got.variables.GetValue(100001, 2, g)) << where << "variable";
  EXPECT_EQ(w.real, g.real) << where << "variable";
}

using RRoomField = RField<CRoom>;
// Room-level fields; the room test checks each against a default-constructed CRoom before saving.
const RRoomField kRoomFields[] = {
    {"caption", &CRoom::caption, 0, "saved"},
    {"speed", &CRoom::speed, 60},
    {"width", &CRoom::width, 1024},
    {"height", &CRoom::height, 768},
    {"persistent", &CRoom::persistent, 1},
    {"background_color", &CRoom::background_color, 0x102030},
    {"show_color", &CRoom::show_color, 0},
    {"views_enabled", &CRoom::views_enabled, 1},
    {"creation_code", &CRoom::creation_code, 0, "y = 2;"},
};

using RLayerField = RField<CBack>;
// The same values go into every background layer, so only layer 0 is checked against a default
// CBack.
const RLayerField kLayerFields[] = {
    {"visible", &CBack::visible, 1},
    {"foreground", &CBack::foreground, 1},
    {"background", &CBack::background, 4},
    {"x", &CBack::x, 1.5},
    {"y", &CBack::y, -2.5},
    {"htiled", &CBack::htiled, 0},
    {"vtiled", &CBack::vtiled, 0},
    {"xscale", &CBack::xscale, 2},
    {"yscale", &CBack::yscale, 3},
    {"hspeed", &CBack::hspeed, 0.5},
    {"vspeed", &CBack::vspeed, -0.5},
    {"blend", &CBack::blend, 0x0000FF},
    {"alpha", &CBack::alpha, 0.25},
};

using RViewField = RField<CView>;
const RViewField kViewFields[] = {
    {"visible", &CView::visible, 1},  {"xview", &CView::xview, 11},   {"yview", &CView::yview, 12},
    {"wview", &CView::wview, 320},    {"hview", &CView::hview, 240},  {"xport", &CView::xport, 13},
    {"yport", &CView::yport, 14},     {"wport", &CView::wport, 330},  {"hport", &CView::hport, 250},
    {"angle", &CView::angle, 15},     {"hborder", &CView::hborder, 5}, {"vborder", &CView::vborder, 6},
    {"hspeed", &CView::hspeed, 7},    {"vspeed", &CView::vspeed, 8},  {"object", &CView::object, 100002},
};

using RTileField = RField<RTile>;
// Every tile gets these values, and the second tile's id is then raised by one so the two tiles
// differ.
const RTileField kTileFields[] = {
    {"x", &RTile::x, 16.5},          {"y", &RTile::y, 32.5},         {"background", &RTile::background, 2},
    {"left", &RTile::left, 1},       {"top", &RTile::top, 2},        {"width", &RTile::width, 16},
    {"height", &RTile::height, 8},   {"depth", &RTile::depth, 100},  {"id", &RTile::id, 10000005},
    {"xscale", &RTile::xscale, 2},   {"yscale", &RTile::yscale, -1}, {"blend", &RTile::blend, 0x00FF00},
    {"alpha", &RTile::alpha, 0.75},  {"visible", &RTile::visible, 0},
};

using SavedFormTest = WorldTest;

TEST_F(SavedFormTest, AnInstanceComesBackFieldByField) {
  CInstance fresh(0, 0, 0, -1), saved(0, 0, 0, -1);
  // A box of four different edges, kept while the fields change under it.
  saved.SetSpriteIndex(AddTestSprite(4, 2, 0, 0));
  saved.SetXScale(2);
  saved.SetPosition(1, 5);
  // Sprite 4 x 2 with origin 0, x scale 2 and position (1, 5): the width of 8 gives left 1 and
  // right 1 + 8 - 1 = 8, and the height of 2 gives top 5 and bottom 5 + 2 - 1 = 6.
  ASSERT_EQ(saved.BoundingBox(), (RBoundingBox{1, 5, 8, 6}));
  // FillInstance then writes sprite_index, position and scales through member pointers, so the box
  // built above no longer follows from the fields; the later bounding-box check can only pass if
  // the box itself was saved.
  FillInstance(saved, 0);
  for (const RInstanceField& f : kInstanceFields) ExpectDiffersFromDefault(fresh, saved, f);

  CStream s;
  saved.SaveToStream(s);
  // The stream is read from where writing left it, so it is rewound first.
  s.SetPosition(0);
  CInstance loaded(0, 0, 0, -1);
  ASSERT_TRUE(loaded.LoadFromStream(s));
  // Nothing left over means the loader read exactly as many bytes as the saver wrote.
  EXPECT_EQ(s.Remaining(), 0u);
  ExpectSameInstance(saved, loaded, "");
}

TEST_F(SavedFormTest, ARoomStateComesBackFieldByField) {
  CRoom fresh;
  for (const RRoomField& f : kRoomFields) Set(*room_, f);
  for (const RRoomField& f : kRoomFields) ExpectDiffersFromDefault(fresh, *room_, f);
  for (auto& layer : room_->backgrounds)
    for (const RLayerField& f : kLayerFields) Set(*layer, f);
  for (const RLayerField& f : kLayerFields) ExpectDiffersFromDefault(CBack(), *room_->backgrounds[0], f);
  for (auto& view : room_->views)
    for (const RViewField& f : kViewFields) Set(*view, f);
  for (const RViewField& f : kViewFields) ExpectDiffersFromDefault(CView(), *room_->views[0], f);
  room_->tiles.resize(2);
  for (RTile& t : room_->tiles)
    for (const RTileField& f : kTileFields) Set(t, f);
  for (const RTileField& f : kTileFields) ExpectDiffersFromDefault(RTile(), room_->tiles[0], f);
  room_->tiles[1].id += 1;
  const int32_t obj = AddTestObject(AddTestSprite(4, 4, 0, 0));
  // Three instances of an object with a 4 x 4 sprite; only the first is flagged, and
  // UpdateActivation then leaves two active and one deactivated, as the asserts check.
  for (int32_t k = 0; k < 3; ++k) {
    CInstance* inst = Add(obj, 0, 0);
    FillInstance(*inst, k);
    inst->marked_deactivated = k == 0;
  }
  room_->UpdateActivation();
  ASSERT_EQ(room_->InstanceCount(), 2);
  ASSERT_EQ(room_->DeactivatedCount(), 1);

  CStream s;
  room_->SaveStateToStream(s);
  s.SetPosition(0);
  CRoom loaded;
  // Loading into a separate fresh CRoom, so any field that came back at its default rather than
  // the saved value would show.
  ASSERT_TRUE(loaded.LoadStateFromStream(s));
  EXPECT_EQ(s.Remaining(), 0u);

  for (const RRoomField& f : kRoomFields) ExpectSame(*room_, loaded, f, "room ");
  for (int32_t i = 0; i < kRoomLayerCount; ++i)
    for (const RLayerField& f : kLayerFields)
      ExpectSame(*room_->GetBack(i), *loaded.GetBack(i), f, "layer " + std::to_string(i) + " ");
  for (int32_t i = 0; i < kRoomViewCount; ++i)
    for (const RViewField& f : kViewFields)
      ExpectSame(*room_->GetView(i), *loaded.GetView(i), f, "view " + std::to_string(i) + " ");
  ASSERT_EQ(loaded.TileCount(), 2);
  for (size_t i = 0; i < 2; ++i)
    for (const RTileField& f : kTileFields)
      ExpectSame(room_->tiles[i], loaded.tiles[i], f, "tile " + std::to_string(i) + " ");
  ASSERT_EQ(loaded.InstanceCount(), 2);
  ASSERT_EQ(loaded.DeactivatedCount(), 1);
  // Active instances are matched by position in the list, so the load must keep their order.
  for (int32_t i = 0; i < 2; ++i)
    ExpectSameInstance(*room_->GetInstance(i), *loaded.GetInstance(i), "instance " + std::to_string(i) + " ");
  ExpectSameInstance(*room_->deactivated[0], *loaded.deactivated[0], "deactivated ");
  // The loaded room's lists are built: code finds its instances by id.
  EXPECT_EQ(loaded.ScriptInstances().FindById(room_->GetInstance(1)->id), loaded.GetInstance(1));
}

// Writes a room state with instances (one deactivated), two tiles and
// variables, the form every refusal below starts from.
std::vector<uint8_t> SavedRoom(CRoom& room, int32_t object) {
  // Same setup as the room test but through AddInstance on the given room, with two default tiles
  // and a non-empty caption so a refusal that leaves the caption written is caught.
  for (int32_t k = 0; k < 3; ++k) {
    CInstance* inst = room.AddInstance(object, 0, 0);
    FillInstance(*inst, k);
    inst->marked_deactivated = k == 0;
  }
  room.UpdateActivation();
  room.tiles.resize(2);
  room.caption = "cut";
  CStream s;
  room.SaveStateToStream(s);
  return s.Bytes();
}

// What a refused load must leave: no instances, no deactivated ones, no tiles and an empty
// caption.
void ExpectDefaultRoom(const CRoom& r, const std::string& where) {
  EXPECT_EQ(r.InstanceCount(), 0) << where;
  EXPECT_EQ(r.DeactivatedCount(), 0) << where;
  EXPECT_EQ(r.TileCount(), 0) << where;
  EXPECT_EQ(r.caption, "") << where;
}

TEST_F(SavedFormTest, AFormCutAnywhereIsRefusedAndLeavesNothingHalfRead) {
  const std::vector<uint8_t> whole = SavedRoom(*room_, AddTestObject(-1));
  CRoom loaded;
  // Every length from 0 up to one byte short of the whole form is tried; each is refused and must
  // leave the room at its defaults.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CStream s(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    // The same CRoom is reused, so "stale" is put back before each try; a refusal that kept the
    // old caption would fail the default check.
    loaded.caption = "stale";
    EXPECT_FALSE(loaded.LoadStateFromStream(s)) << "cut at " << cut;
    ExpectDefaultRoom(loaded, "cut at " + std::to_string(cut));
  }
  // After all the refusals the same object still loads the whole form, so a failed load leaves
  // nothing that blocks a later one.
  CStream s(whole);
  EXPECT_TRUE(loaded.LoadStateFromStream(s));

  // An instance's own form, cut anywhere, is refused as well.
  CInstance saved(0, 0, 0, -1);
  FillInstance(saved, 0);
  CStream form;
  saved.SaveToStream(form);
  for (size_t cut = 0; cut < form.Size(); ++cut) {
    // The first cut bytes of the instance's own form; a cut of 0 gives an empty stream.
    CStream part(std::vector<uint8_t>(form.Bytes().begin(), form.Bytes().begin() + std::ptrdiff_t(cut)));
    CInstance into(0, 0, 0, -1);
    EXPECT_FALSE(into.LoadFromStream(part)) << "cut at " << cut;
  }
}

TEST_F(SavedFormTest, ACountTheDataCannotHoldIsRefused) {
  std::vector<uint8_t> bytes = SavedRoom(*room_, AddTestObject(-1));
  // The tile count stands before the two tiles of 80 bytes each.
  const size_t at = bytes.size() - 2 * 80 - 4;
  // 0x7FFFFFFF is the largest signed 32-bit count, 0x80000000 reads as negative if taken as
  // signed, and 3 claims one tile more than the two present; each must be refused.
  for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 3u}) {
    std::vector<uint8_t> bad = bytes;
    // The count is written low byte first: byte b takes bits 8b to 8b + 7, so 3 becomes 03 00 00
    // 00.
    for (int b = 0; b < 4; ++b) bad[at + size_t(b)] = uint8_t(count >> (8 * b));
    CStream s(bad);
    CRoom loaded;
    EXPECT_FALSE(loaded.LoadStateFromStream(s)) << count;
    ExpectDefaultRoom(loaded, std::to_string(count));
  }
}

}  // namespace
