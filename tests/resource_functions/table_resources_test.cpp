// The sound, font, path, script, time line, object and room built-ins,
// called through the registry on the resource tables.
#include <cmath>
#include <fstream>

#include "core/events/event.h"
#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/loop/run_state.h"
#include "core/events/object_lists.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/resource_table.h"
#include "core/loading/temp_folder.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "script/script.h"
#include "script/script_table.h"
#include "sound/sound_engine.h"
#include "tests/support/fixtures/resource_call_fixture.h"
#include "tests/support/fixtures/sound_fixtures.h"
#include "tests/support/section_writers.h"

namespace {

using restest::Args;
using restest::ResourceTest;

using restest::RCase;

// Adds two path helpers to the resource fixture. Both read and build paths only through the
// registered built-ins, so the tests check the same calls that running code makes.
class TableResources : public ResourceTest {
 protected:
  // The path's points as (x, y) pairs.
  std::vector<std::pair<double, double>> Points(double path) {
    std::vector<std::pair<double, double>> out;
    // The loop asks for the point count again on each pass. A missing path reports -1, so the loop
    // never runs and the result is empty.
    for (int i = 0; i < Real("path_get_number", {path}); ++i)
      out.emplace_back(Real("path_get_point_x", {path, i}), Real("path_get_point_y", {path, i}));
    return out;
  }
  // Builds a fresh path through (0,0), (100,0) and (100,50), each point with speed 100. Its
  // bounding box is 100 by 50 with centre (50,25), which is the pivot the mirror, flip, rotate and
  // scale expectations below are worked from.
  double PathOf3() {
    const double p = Real("path_add", {});
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 50}}) Call("path_add_point", {p, x, y, 100});
    return p;
  }
};

void ExpectPoints(const std::vector<std::pair<double, double>>& got,
                  const std::vector<std::pair<double, double>>& want) {
  // The sizes are asserted first so that the indexing below stays in range; a failed ASSERT
  // returns from this void function. The 1e-9 tolerance absorbs rounding from the trigonometry in
  // rotations.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << i;
  }
}

// Starts with the defaults of a new path, then moves to the clamping and interpolation of
// positions along an open two-point path.
TEST_F(TableResources, PathPropertiesAndPositions) {
  const double p = Real("path_add", {});
  EXPECT_EQ(Text("path_get_name", {p}), "__newpath" + std::to_string(int(p)));
  EXPECT_EQ(Real("path_get_kind", {p}), 0);
  EXPECT_EQ(Real("path_get_closed", {p}), 1);
  EXPECT_EQ(Real("path_get_precision", {p}), 4);
  // An empty path still answers: speed 100 and x 0 at any position.
  EXPECT_EQ(Real("path_get_speed", {p, 0.5}), 100);  // empty path
  EXPECT_EQ(Real("path_get_x", {p, 0.5}), 0);
  EXPECT_EQ(Real("path_get_speed", {1000, 0.5}), -1);
  // The path is opened before points are added, so its length is only the straight segment from
  // (10,20) to (110,20), which is 100.
  Call("path_set_closed", {p, 0});
  Call("path_add_point", {p, 10, 20, 50});
  Call("path_add_point", {p, 110, 20, 150});
  EXPECT_EQ(Real("path_get_length", {p}), 100);
  // Positions are clamped to 0..1: -0.5 gives the first x (10) and 2 gives the last x (110).
  EXPECT_EQ(Real("path_get_x", {p, -0.5}), 10);
  EXPECT_EQ(Real("path_get_x", {p, 2}), 110);
  // A quarter of 100 is 25 along the segment, so 10 + 25 = 35. Speed at 0.5 is halfway between 50
  // and 150, which is 100.
  EXPECT_EQ(Real("path_get_x", {p, 0.25}), 35);
  EXPECT_EQ(Real("path_get_speed", {p, 0.5}), 100);
  EXPECT_EQ(Real("path_get_point_speed", {p, 2}), 1);  // one past the end: the defaults
  // A negative index also falls back to a default point, with x 0.
  EXPECT_EQ(Real("path_get_point_x", {p, -1}), 0);
  // Each row names a built-in, its arguments, the error it must report (null for none) and the
  // value it must return. Kind 2 leaves the kind at 0 and 0.6 gives 1. Precision 12 caps at 8 and
  // -3 floors at 0. Inserting at 3 in a 2-point path does nothing, while inserting at 2 appends.
  // Changing point 3 of 3 is ignored. Deleting point 0 shifts the old point 1 (x 110) down.
  ExpectCases({
      {"path_set_kind", {p, 2}, nullptr, 0},
      {"path_get_kind", {p}, nullptr, 0},
      {"path_set_kind", {p, 0.6}, nullptr, 0},
      {"path_get_kind", {p}, nullptr, 1},
      {"path_set_precision", {p, 12}, nullptr, 0},
      {"path_get_precision", {p}, nullptr, 8},
      {"path_set_precision", {p, -3}, nullptr, 0},
      {"path_get_precision", {p}, nullptr, 0},
      {"path_insert_point", {p, 3, 0, 0, 100}, nullptr, 0},
      {"path_get_number", {p}, nullptr, 2},
      {"path_insert_point", {p, 2, 5, 5, 100}, nullptr, 0},
      {"path_get_number", {p}, nullptr, 3},
      {"path_change_point", {p, 3, 9, 9, 9}, nullptr, 0},
      {"path_change_point", {p, 0, 9, 9, 9}, nullptr, 0},
      {"path_get_point_speed", {p, 0}, nullptr, 9},
      {"path_delete_point", {p, 0}, nullptr, 0},
      {"path_get_point_x", {p, 0}, nullptr, 110},
      {"path_clear_points", {p}, nullptr, 0},
      {"path_get_length", {p}, nullptr, 0},
      {"path_get_number", {1000}, nullptr, -1},
      {"path_add_point", {1000, 1, 1, 1}, nullptr, 0},
  });
}

// Each transform works on its own fresh copy of the same path, so the results do not compound;
// only the shift is applied on top of the reversal. Rotating 90 about (50,25) maps the offset
// (-50,-25) of (0,0) to (-25,50), which gives (25,75). Scaling by 2 about x 50 sends 0 to -50 and
// 100 to 150.
TEST_F(TableResources, PathTransformations) {
  const double mirror = PathOf3(), flip = PathOf3(), rotate = PathOf3(), scale = PathOf3(), reverse = PathOf3();
  Call("path_mirror", {mirror});
  ExpectPoints(Points(mirror), {{100, 0}, {0, 0}, {0, 50}});
  Call("path_flip", {flip});
  ExpectPoints(Points(flip), {{0, 50}, {100, 50}, {100, 0}});
  Call("path_rotate", {rotate, 90});
  ExpectPoints(Points(rotate), {{25, 75}, {25, -25}, {75, -25}});
  Call("path_scale", {scale, 2, 1});
  ExpectPoints(Points(scale), {{-50, 0}, {150, 0}, {150, 50}});
  Call("path_reverse", {reverse});
  ExpectPoints(Points(reverse), {{100, 50}, {100, 0}, {0, 0}});
  Call("path_shift", {reverse, 1.5, -2});
  ExpectPoints(Points(reverse), {{101.5, 48}, {101.5, -2}, {1.5, -2}});
  // Speeds are never touched; an empty path and a one-point path stay as they are.
  EXPECT_EQ(Real("path_get_point_speed", {rotate, 1}), 100);
  // None of the transforms may add points to an empty path or fail on it.
  const double empty = Real("path_add", {});
  for (const char* name : {"path_reverse", "path_mirror", "path_flip"}) Call(name, {empty});
  Call("path_rotate", {empty, 45});
  Call("path_scale", {empty, 3, 3});
  Call("path_shift", {empty, 3, 3});
  EXPECT_EQ(Real("path_get_number", {empty}), 0);
  EXPECT_EQ(Real("path_get_length", {empty}), 0);
  // A single point is its own bounding-box centre, so rotation leaves it at (7,8), as does
  // reversal.
  const double one = Real("path_add", {});
  Call("path_add_point", {one, 7, 8, 100});
  Call("path_reverse", {one});
  Call("path_rotate", {one, 33});
  ExpectPoints(Points(one), {{7, 8}});
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TableResources, PathCopiesAppendsAndLargePaths) {
  // The duplicate must carry the kind (smooth, 1) as well as the points.
  const double a = PathOf3();
  Call("path_set_kind", {a, 1});
  const double copy = Real("path_duplicate", {a});
  EXPECT_EQ(Real("path_get_kind", {copy}), 1);
  ExpectPoints(Points(copy), Points(a));
  // Appending a path onto itself doubles it from 3 to 6 points rather than growing without end.
  Call("path_append", {a, a});
  EXPECT_EQ(Real("path_get_number", {a}), 6);
  // Assigning into the index of a deleted path brings it back with 6 points; the later delete of
  // that index succeeds once and then fails.
  Call("path_delete", {copy});
  Call("path_assign", {copy, a});
  EXPECT_EQ(Real("path_get_number", {copy}), 6);
  ExpectCases({
      {"path_duplicate", {1000}, "Trying to duplicate non-existing path.", 0},
      {"path_assign", {a, 1000}, "Error assigning a path.", 0},
      {"path_assign", {1000, a}, "Error assigning a path.", 0},
      {"path_append", {1000, 1000}, "Appending to non-existing path.", 0},
      {"path_append", {a, 1000}, "Appending a non-existing path.", 0},
      {"path_delete", {1000}, "Trying to delete non-existing path.", 0},
      {"path_delete", {copy}, nullptr, 1},
      {"path_delete", {copy}, "Trying to delete non-existing path.", 0},
  });
  // Thousands of points, straight and smooth, and transformed.
  const double big = Real("path_add", {});
  // The points zig-zag one step right and 10 up or down. That gives 2999 segments of sqrt(1 +
  // 100), plus, because paths start closed, a closing segment from (2999,10) back to (0,0) of
  // sqrt(2999² + 100).
  for (int i = 0; i < 3000; ++i) Call("path_add_point", {big, i, (i % 2) * 10, 100});
  EXPECT_NEAR(Real("path_get_length", {big}), 2999 * std::sqrt(101.0) + std::sqrt(2999.0 * 2999 + 100), 1e-6);
  // The path is made smooth, rotated and appended to itself, giving 6000 points; its length and
  // positions must stay finite.
  Call("path_set_kind", {big, 1});
  Call("path_rotate", {big, 30});
  Call("path_append", {big, big});
  EXPECT_EQ(Real("path_get_number", {big}), 6000);
  EXPECT_GT(Real("path_get_length", {big}), 0);
  EXPECT_TRUE(std::isfinite(Real("path_get_x", {big, 0.37})));
}

TEST_F(TableResources, SoundsAddReplaceRestoreDelete) {
  // The sound built-ins need the temp folder and a running sound engine, here the offline one,
  // before any sound is added.
  CreateTempFolder();
  ASSERT_TRUE(InitSoundEngineOffline());
  const auto wave = soundtest::FloatWave(soundtest::Constant(0.25f, 500));
  WriteBytes("beep.wav", wave.data(), wave.size());
  const std::string file = PathOf("beep.wav");
  // Arguments are file, kind and preload. The kind of 1.5 is rounded.
  const double s = Real("sound_add", {file, 1.5, 1});
  ASSERT_GE(s, 0);
  EXPECT_EQ(Text("sound_get_name", {s}), "__newsound" + std::to_string(int(s)));
  EXPECT_EQ(Real("sound_get_kind", {s}), 2);  // 1.5 rounds to even
  EXPECT_EQ(Real("sound_get_preload", {s}), 1);
  // The pointer is kept across the calls below, so later changes to the sound are read through it.
  CSound* sound = GetSound(int32_t(s));
  ASSERT_GE(sound->sample, 0);
  // Restoring a prepared sound frees the sample it replaces.
  const int32_t old = sound->sample;
  Call("sound_restore", {s});
  ASSERT_GE(sound->sample, 0);
  // Every sample other than the one now in use must be free, so the sample held before the restore
  // was released.
  for (int32_t id = 0; id < GetSampleCount(); ++id) {
    if (id == sound->sample) continue;
    EXPECT_FALSE(GetSample(id)->used) << id << " (old " << old << ")";
  }
  // Discarding drops the sample index to -1 but keeps the loaded data, which is what allows a
  // later restore.
  Call("sound_discard", {s});
  EXPECT_EQ(sound->sample, -1);
  EXPECT_TRUE(sound->data != nullptr);
  // A file that does not exist gives -1 and reports no error through the fixture.
  const double missing = Real("sound_add", {PathOf("none.wav"), 0, 0});
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(Real("sound_add", {file, 0, 0}), s + 1);  // the failed add took no index
  EXPECT_EQ(Real("sound_get_preload", {s + 1}), 0);
  // A replace from a missing file returns 0, after which the kind reads -1; a replace from the
  // real file returns 1 and sets kind 3. Once the sound is deleted, every query answers -1 or 0.
  ExpectCases({
      {"sound_replace", {s, PathOf("none.wav"), 0, 1}, nullptr, 0},
      {"sound_get_kind", {s}, nullptr, -1},
      {"sound_replace", {s, file, 3, 0}, nullptr, 1},
      {"sound_get_kind", {s}, nullptr, 3},
      {"sound_replace", {1000, file, 0, 0}, "Trying to replace non-existing sound.", 0},
      {"sound_delete", {s}, nullptr, 1},
      {"sound_delete", {s}, "Trying to delete non-existing sound.", 0},
      {"sound_get_kind", {s}, nullptr, -1},
      {"sound_get_preload", {1000}, nullptr, -1},
      {"sound_exists", {s}, nullptr, 0},
      {"sound_discard", {s}, nullptr, 0},
      {"sound_restore", {1000}, nullptr, 0},
  });
  EXPECT_EQ(Text("sound_name", {s}), "<undefined>");
  // The table is cleared while the engine is still running; the engine is then shut down and the
  // folder removed.
  SoundTable().Clear();
  ShutdownSoundEngine();
  RemoveTempFolder();
}

TEST_F(TableResources, FontsFromSystemAndSprites) {
  // Arguments are name, size, bold, italic, first and last; the range -5..300 is clamped to
  // 0..255.
  const double f = Real("font_add", {"DejaVu Sans", 10, 1, 0, -5, 300});
  EXPECT_EQ(Text("font_get_name", {f}), "__newfont" + std::to_string(int(f)));
  EXPECT_EQ(Text("font_get_fontname", {f}), "DejaVu Sans");
  EXPECT_EQ(Real("font_get_size", {f}), 10);
  EXPECT_EQ(Real("font_get_bold", {f}), 1);
  EXPECT_EQ(Real("font_get_italic", {f}), 0);
  EXPECT_EQ(Real("font_get_first", {f}), 0);
  EXPECT_EQ(Real("font_get_last", {f}), 255);
  const int32_t spr = AddTestSprite(3, 5, 0, 0);
  // Merging a sprite with itself doubles its frames each time.
  for (int i = 0; i < 7; ++i) Call("sprite_merge", {spr, spr});  // 128 frames
  // Starting at character 200, 128 frames would reach 327, but the last character is capped at
  // 255.
  const double sf = Real("font_add_sprite", {spr, 200, 1, 2});
  EXPECT_EQ(Real("font_get_first", {sf}), 200);
  EXPECT_EQ(Real("font_get_last", {sf}), 255);
  EXPECT_EQ(GetFont(int32_t(sf))->sprite, spr);
  // A replace changes the face and style but keeps the resource name; replacing it from a sprite
  // then sets the first character to 65.
  EXPECT_EQ(Real("font_replace", {f, "DejaVu Serif", 12, 0, 1, 32, 127}), 1);
  EXPECT_EQ(Text("font_get_name", {f}), "__newfont" + std::to_string(int(f)));  // the name stays
  EXPECT_EQ(Real("font_get_italic", {f}), 1);
  EXPECT_EQ(Real("font_replace_sprite", {f, spr, 65, 0, 0}), 1);
  EXPECT_EQ(Real("font_get_first", {f}), 65);
  // After sf is deleted, each call on it reports its own error and returns 0 (its size reads -1),
  // while f still exists.
  ExpectCases({
      {"font_delete", {sf}, nullptr, 1},
      {"font_replace", {sf, "x", 10, 0, 0, 32, 127}, "Trying to replace non-existing font.", 0},
      {"font_replace_sprite", {sf, spr, 0, 0, 0}, "Trying to replace non-existing font.", 0},
      {"font_replace_sprite", {f, 1000, 0, 0, 0}, "Trying to replace font from non-existing sprite.", 0},
      {"font_add_sprite", {1000, 0, 0, 0}, "Trying to create font from non-existing sprite.", 0},
      {"font_delete", {sf}, "Trying to delete non-existing font.", 0},
      {"font_get_size", {sf}, nullptr, -1},
      {"font_exists", {f}, nullptr, 1},
  });
  EXPECT_EQ(Text("font_get_fontname", {sf}), "");
  EXPECT_EQ(Text("font_name", {sf}), "<undefined>");
}

TEST_F(TableResources, ScriptsRunByIndex) {
  // Wraps a source text as a named, present entry for the scripts section; the middle entry is an
  // absent slot.
  auto script = [](const std::string& name, const std::string& source) {
    auto s = std::make_shared<CScript>();
    s->source = source;
    return WEntry<CScript>{true, name, s};
  };
  CStream section;
  WriteScriptsSection(section, {script("scr_sum", "return argument0 + argument14 + argument15 * 1000;"),
                                WEntry<CScript>{false, "", nullptr},
                                script("scr_bad", "return unknown_thing;")});
  // The section is rewound to its start before loading.
  section.SetPosition(0);
  ASSERT_TRUE(LoadScripts(section));
  ASSERT_TRUE(CompileScripts());
  // The first value is the script index; the values 1 to 15 become argument0 to argument14, so the
  // sum is 1 + 15 = 16 and argument15 adds nothing.
  restest::Args args = {0.0};
  for (int i = 0; i < 15; ++i) args.emplace_back(double(i + 1));
  EXPECT_EQ(Real("script_execute", args), 1 + 15);  // argument15 is 0
  EXPECT_EQ(Text("script_get_text", {0}), "return argument0 + argument14 + argument15 * 1000;");
  // The absent slot at index 1 has empty text and an undefined name.
  EXPECT_EQ(Text("script_get_text", {1}), "");
  EXPECT_EQ(Text("script_name", {0}), "scr_sum");
  EXPECT_EQ(Text("script_get_name", {1}), "<undefined>");
  // scr_bad counts as existing, since it compiled; its unknown variable fails only when it runs.
  EXPECT_EQ(Real("script_exists", {2}), 1);
  EXPECT_EQ(Real("script_execute", {1, 5}), 0);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Trying to execute non-existing script."});
  // Running scr_bad returns the text "ERROR" and reports exactly one error. The rfind at position
  // 0 checks that the message starts with the script's prefix.
  EXPECT_EQ(Text("script_execute", {2}), "ERROR");
  const auto errors = TakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("In script scr_bad:\r", 0), 0u) << errors[0];
}

TEST_F(TableResources, TimeLineMomentsInStepOrder) {
  const double t = Real("timeline_add", {});
  EXPECT_EQ(Text("timeline_get_name", {t}), "__newtimeline" + std::to_string(int(t)));
  // Steps arrive out of order, with 10 twice. They are kept sorted and unique, and the second 10
  // adds a second action to that moment.
  for (int step : {30, 10, 20, 10}) Call("timeline_moment_add", {t, step, "x = " + std::to_string(step) + ";"});
  const CTimeLine* line = GetTimeLine(int32_t(t));
  EXPECT_EQ(line->steps, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(line->GetMomentEvent(0)->ActionCount(), 2);
  // Clearing step 15, which has no moment, leaves all 3 moments.
  Call("timeline_moment_clear", {t, 15});
  EXPECT_EQ(line->MomentCount(), 3);
  Call("timeline_moment_clear", {t, 10});
  EXPECT_EQ(line->steps, (std::vector<int32_t>{20, 30}));
  Call("timeline_clear", {t});
  EXPECT_EQ(line->MomentCount(), 0);
  // Calls on a missing time line return 0 without reporting an error.
  ExpectCases({
      {"timeline_moment_add", {1000, 5, "x = 1;"}, nullptr, 0},
      {"timeline_clear", {1000}, nullptr, 0},
      {"timeline_delete", {t}, nullptr, 1},
      {"timeline_delete", {t}, "Trying to delete non-existing timeline.", 0},
      {"timeline_exists", {t}, nullptr, 0},
  });
  EXPECT_EQ(Text("timeline_name", {t}), "<undefined>");
}

TEST_F(TableResources, CodeThatDoesNotCompileIsFatalAndNotKept) {
  const double t = Real("timeline_add", {});
  const double o = Real("object_add", {});
  // The first pass adds bad code to a time line moment and the second adds bad code to an object
  // event (type 3, number 0).
  for (int i = 0; i < 2; ++i) {
    if (i == 0)
      Call("timeline_moment_add", {t, 5, "x = ;"});
    else
      Call("object_event_add", {o, 3, 0, "if"});
    const auto errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("COMPILATION ERROR in code action\r", 0), 0u) << errors[0];
    // The error must be fatal, which shows as an aborting room change. Both that state and the
    // error reporting are reset so that the second pass is checked on its own.
    EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);  // fatal
    g_run.pending_room_change = kRoomChangeNone;
    ResetErrorReporting();
  }
  // The moment at step 5 exists but holds no action, and the object gains no event.
  EXPECT_EQ(GetTimeLine(int32_t(t))->GetMomentEvent(0)->ActionCount(), 0);
  EXPECT_EQ(GetObject(int32_t(o))->GetEvent(3, 0), nullptr);
}

TEST_F(TableResources, ObjectPropertiesParentsAndEvents) {
  const double a = Real("object_add", {}), b = Real("object_add", {}), c = Real("object_add", {});
  EXPECT_EQ(Text("object_get_name", {a}), "__newobject" + std::to_string(int(a)));
  // Depth 2.5 reads back as 2. Solid 0.5 counts as true. Sprite 77 is stored unchecked. An object
  // that exists counts -1 as an ancestor, while a missing object answers -1. Cycles and missing
  // parents are refused with errors, and a parent of -7 clears the parent like -1. Event adds with
  // a bad type or number, or on the deleted c, return 0 without an error.
  ExpectCases({
      {"object_get_sprite", {a}, nullptr, -1},
      {"object_get_visible", {a}, nullptr, 1},
      {"object_get_parent", {a}, nullptr, -1},
      {"object_set_depth", {a, 2.5}, nullptr, 0},
      {"object_get_depth", {a}, nullptr, 2},
      {"object_set_solid", {a, 0.5}, nullptr, 0},
      {"object_get_solid", {a}, nullptr, 1},
      {"object_set_sprite", {a, 77}, nullptr, 0},
      {"object_get_sprite", {a}, nullptr, 77},
      {"object_set_mask", {a, 3}, nullptr, 0},
      {"object_get_mask", {a}, nullptr, 3},
      {"object_set_persistent", {a, 1}, nullptr, 0},
      {"object_get_persistent", {a}, nullptr, 1},
      {"object_set_visible", {a, 0}, nullptr, 0},
      {"object_get_visible", {a}, nullptr, 0},
      {"object_is_ancestor", {a, -1}, nullptr, 1},
      {"object_is_ancestor", {1000, -1}, nullptr, -1},
      {"object_set_parent", {b, a}, nullptr, 0},
      {"object_set_parent", {c, b}, nullptr, 0},
      {"object_is_ancestor", {c, a}, nullptr, 1},
      {"object_is_ancestor", {c, c}, nullptr, 0},
      {"object_is_ancestor", {a, c}, nullptr, 0},
      {"object_set_parent", {a, a}, "Creating a cycle in the parent relation.", 0},
      {"object_set_parent", {a, c}, "Creating a cycle in the parent relation.", 0},
      {"object_set_parent", {a, 1000}, "Setting a non-existing parent.", 0},
      {"object_get_parent", {a}, nullptr, -1},
      {"object_set_parent", {1000, a}, nullptr, 0},
      {"object_set_parent", {c, -7}, nullptr, 0},
      {"object_get_parent", {c}, nullptr, -1},
      {"object_get_depth", {1000}, nullptr, -1},
      {"object_delete", {c}, nullptr, 1},
      {"object_delete", {c}, "Trying to delete non-existing object.", 0},
      {"object_exists", {c}, nullptr, 0},
      {"object_event_add", {a, 12, 0, "x = 1;"}, nullptr, 0},
      {"object_event_add", {a, 3, -1, "x = 1;"}, nullptr, 0},
      {"object_event_add", {a, 5, 1e9, "x = 1;"}, nullptr, 0},
      {"object_event_add", {c, 3, 0, "x = 1;"}, nullptr, 0},
      {"object_event_clear", {a, 3, 0}, nullptr, 0},
  });
  const CObject* obj = GetObject(int32_t(a));
  // None of those calls left an event on a.
  for (const auto& list : obj->events) EXPECT_TRUE(list.empty());
  // Events added to the parent reach the child through the event lists.
  Call("object_event_add", {a, 3, 0, "x = 1;"});
  // A second add to the same event appends to it, giving 2 actions.
  Call("object_event_add", {a, 3, 0, "y = 2;"});
  EXPECT_EQ(obj->GetEvent(3, 0)->ActionCount(), 2);
  // b is a's child, so the list for (3,0) holds both; c, which was b's child, is already deleted.
  EXPECT_EQ(EventObjectList(3, 0), (std::vector<int32_t>{int32_t(a), int32_t(b)}));
  Call("object_set_parent", {b, -1});
  EXPECT_EQ(EventObjectList(3, 0), (std::vector<int32_t>{int32_t(a)}));
  // Clearing removes the event itself, not just its actions, and the list becomes empty.
  Call("object_event_clear", {a, 3, 0});
  EXPECT_EQ(obj->GetEvent(3, 0), nullptr);
  EXPECT_TRUE(EventObjectList(3, 0).empty());
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TableResources, RoomsBuiltBeforeTheyArePlayed) {
  const double r = Real("room_add", {});
  EXPECT_EQ(Text("room_get_name", {r}), "__newroom" + std::to_string(int(r)));
  const CRoom* room = GetRoom(int32_t(r));
  EXPECT_EQ(room->speed, 30);
  EXPECT_EQ(room->width, 640);
  EXPECT_EQ(room->background_color, 0xC0C0C0);
  const double obj = Real("object_add", {});
  const double back = Real("background_create_color", {8, 8, 255});
  // These two layer fields are set directly so the checks below show which ones
  // room_set_background resets: xscale returns to 1 while blend is kept.
  room->backgrounds[2]->xscale = 3;
  room->backgrounds[2]->blend = 0x123456;
  // Halves round to even: width 321.5 gives 322, and view borders 2.5 and 3.5 give 2 and 4.
  // Background layer 8 and view -1 return 0 without an error. Instance ids start at 100001 and
  // tile ids at 10000001. A failed room_tile_add returns -1, but a failed room_tile_add_ext
  // returns 0. A missing background is reported as an error, whereas a missing room is not.
  ExpectCases({
      {"room_set_width", {r, 321.5}, nullptr, 0},
      {"room_set_height", {r, 200}, nullptr, 0},
      {"room_set_caption", {r, "Built"}, nullptr, 0},
      {"room_set_persistent", {r, 1}, nullptr, 0},
      {"room_set_code", {r, "global.made = 1;"}, nullptr, 0},
      {"room_set_background_color", {r, 255, 0}, nullptr, 0},
      {"room_set_background", {r, 2, 1, 0, back, 4, 5, 1, 0, 1.5, 0, 0.25}, nullptr, 0},
      {"room_set_background", {r, 8, 1, 1, back, 4, 5, 1, 0, 1.5, 0, 0.25}, nullptr, 0},
      {"room_set_view", {r, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 2.5, 3.5, -1, -1, obj}, nullptr, 0},
      {"room_set_view", {r, -1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 2.5, 3.5, -1, -1, obj}, nullptr, 0},
      {"room_set_view_enabled", {r, 1}, nullptr, 0},
      {"room_set_width", {1000, 5}, nullptr, 0},
      {"room_instance_add", {r, 10, 20, obj}, nullptr, 100001},
      {"room_instance_add", {r, 30, 40, obj}, nullptr, 100002},
      {"room_instance_add", {1000, 30, 40, obj}, nullptr, -1},
      {"room_instance_add", {r, 30, 40, 1000}, nullptr, -1},
      {"room_instance_add", {r, 30, 40, -1}, nullptr, -1},
      {"room_tile_add", {1000, 1000, 0, 0, 8, 8, 0, 0, 0}, "Background does not exist.", -1},
      {"room_tile_add", {1000, back, 0, 0, 8, 8, 0, 0, 0}, nullptr, -1},
      {"room_tile_add", {r, back, 0, 0, 8, 8, 16, 16, 100}, nullptr, 10000001},
      {"room_tile_add_ext", {r, back, 1, 1, 4, 4, 0, 0, -5, 2, 3, 0.5}, nullptr, 10000002},
      {"room_tile_add_ext", {1000, back, 1, 1, 4, 4, 0, 0, -5, 2, 3, 0.5}, nullptr, 0},
      {"room_tile_add_ext", {r, 1000, 1, 1, 4, 4, 0, 0, -5, 2, 3, 0.5}, "Background does not exist.", 0},
  });
  EXPECT_EQ(room->width, 322);
  EXPECT_EQ(room->caption, "Built");
  EXPECT_TRUE(room->persistent);
  EXPECT_EQ(room->creation_code, "global.made = 1;");
  EXPECT_FALSE(room->show_color);
  const CBack& layer = *room->backgrounds[2];
  EXPECT_TRUE(layer.visible);
  EXPECT_EQ(layer.background, int32_t(back));
  EXPECT_EQ(layer.hspeed, 1.5);
  EXPECT_EQ(layer.alpha, 0.25);
  EXPECT_FALSE(layer.vtiled);
  EXPECT_EQ(layer.xscale, 1);  // stretching undone
  EXPECT_EQ(layer.blend, 0x123456);
  const CView& view = *room->views[1];
  EXPECT_EQ(view.hborder, 2);
  EXPECT_EQ(view.vborder, 4);
  EXPECT_EQ(view.object, int32_t(obj));
  EXPECT_TRUE(room->views_enabled);
  ASSERT_EQ(room->InstanceCount(), 2);
  EXPECT_EQ(room->GetInstance(1)->x, 30);
  ASSERT_EQ(room->TileCount(), 2);
  EXPECT_EQ(room->tiles[1].xscale, 2);
  EXPECT_EQ(room->tiles[1].alpha, 0.5);
  // The tile from plain room_tile_add gets a white blend.
  EXPECT_EQ(room->tiles[0].blend, 0xFFFFFF);
  // Copies take everything; assigning a room to itself keeps it.
  const double dup = Real("room_duplicate", {r});
  EXPECT_EQ(GetRoom(int32_t(dup))->InstanceCount(), 2);
  EXPECT_EQ(GetRoom(int32_t(dup))->caption, "Built");
  // Assigning a room to itself must not empty it first; both instances remain.
  Call("room_assign", {r, r});
  EXPECT_EQ(room->InstanceCount(), 2);
  Call("room_instance_clear", {r});
  Call("room_tile_clear", {r});
  EXPECT_EQ(room->InstanceCount(), 0);
  EXPECT_EQ(room->TileCount(), 0);
  // Assigning from the duplicate restores the tiles that were cleared, while r keeps its own name.
  Call("room_assign", {r, dup});
  EXPECT_EQ(room->TileCount(), 2);
  EXPECT_EQ(Text("room_get_name", {r}), "__newroom" + std::to_string(int(r)));
  // A missing room on either side of an assign is an error, and a clear on a missing room returns
  // 0 silently.
  ExpectCases({
      {"room_assign", {1000, r}, "Error assigning a room.", 0},
      {"room_assign", {r, 1000}, "Error assigning a room.", 0},
      {"room_duplicate", {1000}, "Trying to duplicate non-existing room.", 0},
      {"room_exists", {dup}, nullptr, 1},
      {"room_instance_clear", {1000}, nullptr, 0},
  });
  EXPECT_EQ(Text("room_name", {1000}), "<undefined>");
}

}  // namespace
