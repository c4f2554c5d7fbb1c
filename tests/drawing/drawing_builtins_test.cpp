// The drawing family's registration and the built-ins that need no device:
// colour arithmetic, drawing state, shape and primitive calls, tiles and the
// errors of missing resources.
#include <fstream>
#include <sstream>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/world/instance.h"
#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "functions/function_draw.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "tests/support/fixtures/drawing_support.h"

namespace {

using V = RValue;
using drawtest::Call;

// Calls a built-in through drawtest::Call and keeps only the real part of its result, so numeric
// expectations compare directly against doubles.
double Real(const std::string& name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }

// Each graphics row of builtin_names.tsv holds family, order, name and argument count, separated
// by tabs. The registered id of each row is taken as the id of display_get_width plus the row's
// order.
TEST(DrawingRegistry, EveryNameInItsOrderWithItsArgumentCount) {
  // Registration has to happen before the lookup; otherwise FindBuiltinFunction fails and base
  // stays -1.
  drawtest::EnsureDrawingRegistered();
  std::ifstream in(std::string(TEST_DATA_DIR) + "/builtin_names.tsv");
  std::string line;
  int32_t base = -1;
  ASSERT_TRUE(FindBuiltinFunction("display_get_width", base));
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string family, order, name, count;
    std::getline(fields, family, '\t');
    // Rows of other families are skipped before the counter, so rows counts only graphics entries.
    if (family != "graphics") continue;
    std::getline(fields, order, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, count, '\t');
    const RBuiltinFunction* entry = GetBuiltinFunction(base + std::stoi(order));
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->name, name) << "order " << order;
    EXPECT_EQ(entry->argument_count, std::stoi(count)) << name;
    EXPECT_NE(entry->handler, nullptr) << name;
    ++rows;
  }
  EXPECT_EQ(rows, 206);
  // The id one past the last of the 206 expected entries may hold another family's function, but
  // not one whose name starts with "surface"; rfind at position 0 is a prefix test.
  const RBuiltinFunction* after = GetBuiltinFunction(base + 206);
  if (after != nullptr) {
    EXPECT_NE(after->name.rfind("surface", 0), 0u) << "nothing extra at the end";
  }
}

// Red sits in the low byte, green in the next and blue in the third: make_color_rgb(255, 128, 0)
// is 255 + 128 × 256 = 33023. Components are not clamped (make_color(300, 0, 0) stays 300), and
// fractions are truncated (2.5 gives 2). The getters mask a byte: 300 gives red 300 & 255 = 44 and
// green 1. Hue runs 0..255, with 85 for green and 170 for blue. Hue 256 gives the same red as hue
// 0. Value 128 with no saturation gives grey 127 in each channel.
TEST(ColourBuiltins, ArithmeticOfColours) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double want;
  } cases[] = {
      {"make_color_rgb", {255, 128, 0}, 33023},
      {"make_color", {300, 0, 0}, 300},
      {"make_color", {2.5, 0, 0}, 2},
      {"color_get_red", {300}, 44},
      {"color_get_green", {300}, 1},
      {"color_get_red", {-1}, -1},
      {"color_get_blue", {16777215}, 255},
      {"make_color_hsv", {0, 255, 255}, 255},
      {"make_color_hsv", {85, 255, 255}, 65280},
      {"make_color_hsv", {170, 255, 255}, 16711680},
      {"make_color_hsv", {0, 0, 255}, 16777215},
      {"make_color_hsv", {0, 0, 128}, 127 * 65793},
      {"make_color_hsv", {256, 255, 255}, 255},
      {"color_get_hue", {65280}, 85},
      {"color_get_hue", {16711680}, 170},
      {"color_get_hue", {65535}, 42},
      {"color_get_hue", {16711935}, 212},
      {"color_get_saturation", {255}, 255},
      {"color_get_saturation", {8421504}, 0},
      {"color_get_value", {16777215}, 255},
      {"color_get_value", {8421504}, 127},
      {"color_get_value", {65793}, 0},
      {"merge_color", {0, 16777215, 0.5}, 8421504},
      {"merge_color", {16777215, 0, 2}, 65793},
  };
  // Every case's doubles become real arguments; the failure message prints only the first
  // argument.
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.emplace_back(a);
    EXPECT_EQ(Real(c.name, args), c.want) << c.name << "(" << c.args[0] << ", ...)";
  }
  // With 1e18 per component, the packing in floating point gives 1e18 + 256 × 1e18 + 65536 × 1e18,
  // compared approximately instead of as a wrapped integer.
  EXPECT_DOUBLE_EQ(Real("make_color", {V(1e18), V(1e18), V(1e18)}), 1e18 + 256e18 + 65536e18)
      << "no integer overflow";
}

TEST(ColourBuiltins, DrawingColourAlphaAndBlendState) {
  Call("draw_set_alpha", {V(1.5)});
  EXPECT_EQ(Real("draw_get_alpha"), 1);
  Call("draw_set_alpha", {V(-2.0)});
  EXPECT_EQ(Real("draw_get_alpha"), 0);
  Call("draw_set_alpha", {V(0.5)});
  Call("draw_set_color", {V(16777216.0 + 255)});
  EXPECT_EQ(Real("draw_get_color"), 255);
  EXPECT_EQ(GetDrawColorARGB() >> 24, 128u) << "the alpha byte follows the drawing alpha";
  Call("draw_set_alpha", {V(1.0)});
  // Blend mode 1 writes the device's source and destination factor codes 5 and 2.
  Call("draw_set_blend_mode", {V(1.0)});
  EXPECT_EQ(g_device.blend_source, 5);
  EXPECT_EQ(g_device.blend_destination, 2);
  Call("draw_set_blend_mode", {V(7.0)});
  EXPECT_EQ(g_device.blend_destination, 6) << "unknown modes are the normal one";
  // Factors outside the device's list are stored; the device refuses them
  // without an error of its own.
  Call("draw_set_blend_mode_ext", {V(99.0), V(-4.0)});
  EXPECT_EQ(g_device.blend_source, 99);
  // Blend mode, alpha and colour are global, so they are put back for the tests that follow.
  Call("draw_set_blend_mode", {V(0.0)});
  Call("draw_set_color", {V(0.0)});
}

// draw_primitive_begin resets the vertex count, and each vertex call adds one. The textured begin
// below drops the seven vertices left from before to 0.
TEST(ShapeBuiltins, PrimitivesCountTheirVerticesAndRespectTheLimit) {
  Call("draw_primitive_begin", {V(4.0)});
  for (int i = 0; i < 7; ++i) Call("draw_vertex", {V(double(i)), V(0.0)});
  EXPECT_EQ(g_drawing.primitive_count, 7);
  Call("draw_primitive_end");
  EXPECT_EQ(g_drawing.primitive_count, 7) << "the vertices stay for another end";
  Call("draw_primitive_begin_texture", {V(6.0), V(123456.0)});  // no such texture: drawn untextured
  EXPECT_EQ(g_drawing.primitive_count, 0);
  for (int i = 0; i < 1100; ++i) Call("draw_vertex_texture_color", {V(1.0), V(2.0), V(0.0), V(1.0), V(255.0), V(1.0)});
  EXPECT_EQ(g_drawing.primitive_count, 1001) << "vertices past the 1001st are dropped";
  Call("draw_primitive_end");
  Call("draw_primitive_begin", {V(9.0)});
  Call("draw_vertex_color", {V(1.0), V(1.0), V(255.0), V(1.0)});
  Call("draw_primitive_end");  // an unknown kind draws nothing
  for (double p : {2.0, 30.0, 100.0}) {
    Call("draw_set_circle_precision", {V(p)});
    // Precisions of 2, 30 and 100 are stored as 4, 28 and 64.
    EXPECT_EQ(g_drawing.circle_precision, p == 2 ? 4 : p == 30 ? 28 : 64);
  }
  // The circle precision is global and is set back to 24 for later tests.
  Call("draw_set_circle_precision", {V(24.0)});
}

// Every case must add exactly one reported error with the given text and leave the result at the
// 0.0 that Call presets. The indices -1, 99999, 5000, 4000 and 999 name nothing in their tables.
TEST(ShapeBuiltins, MissingResourcesReportTheirMessages) {
  drawtest::StartRecordingErrors();
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  } cases[] = {
      {"draw_sprite", {V(-1.0), V(0.0), V(0.0), V(0.0)}, "Trying to draw non-existing sprite."},
      {"draw_sprite_general", std::vector<RValue>(16, V(99999.0)), "Trying to draw non-existing sprite."},
      {"draw_sprite_tiled_ext", {V(5000.0), V(0.0), V(0.0), V(0.0), V(1.0), V(1.0), V(0.0), V(1.0)},
       "Trying to draw non-existing sprite."},
      {"draw_background", {V(-1.0), V(0.0), V(0.0)}, "Trying to draw non-existing background."},
      {"draw_background_part_ext", std::vector<RValue>(11, V(4000.0)), "Trying to draw non-existing background."},
      {"draw_path", {V(-1.0), V(0.0), V(0.0), V(0.0)}, "Trying to drawn non-existing path."},
      {"sprite_get_texture", {V(-1.0), V(0.0)}, "Trying to get texture from non-existing sprite."},
      {"background_get_texture", {V(-1.0)}, "Trying to get texture from non-existing background."},
      {"draw_surface", {V(999.0), V(0.0), V(0.0)}, "Trying to use non-existing surface."},
      {"surface_save", {V(999.0), V("a.png")}, "Trying to use non-existing surface."},
      {"screen_save", {V("")}, "Trying to save screen to empty image file name."},
      {"screen_save_part", {V(""), V(0.0), V(0.0), V(5.0), V(5.0)}, "Trying to save screen to empty image file name."},
  };
  for (const Case& c : cases) {
    const size_t before = drawtest::ErrorCount();
    const RValue result = Call(c.name, c.args);
    EXPECT_EQ(drawtest::ErrorCount(), before + 1) << c.name;
    EXPECT_EQ(drawtest::LastError(), c.message) << c.name;
    EXPECT_EQ(result.real, 0) << c.name << " leaves the preset result";
  }
  // These queries of missing resources are checked only for the values they return: a surface
  // width of -1, a texture width of 1 and texture_exists 0.
  EXPECT_EQ(Real("surface_get_width", {V(999.0)}), -1);
  EXPECT_EQ(Real("texture_get_width", {V(-1.0)}), 1);
  EXPECT_EQ(Real("texture_exists", {V(-1.0)}), 0);
}

TEST(ShapeBuiltins, DrawPathOfAPathInTheTable) {
  // An open path from (0, 0) to (3000, 0) at speed 100, recomputed once its points and closed flag
  // are set. It goes into the shared PathTable so draw_path can find it by index. The slot is
  // emptied at the end.
  auto path = std::make_unique<CPath>();
  path->AddPoint(0, 0, 100);
  path->AddPoint(3000, 0, 100);
  path->closed = false;
  path->Recompute();
  const int32_t index = PathTable().Append(std::move(path), "long");
  drawtest::StartRecordingErrors();
  Call("draw_path", {V(double(index)), V(10.0), V(20.0), V(0.0)});
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
  // 750 segments in strips of 500: the last strip holds the vertices 500..750.
  EXPECT_EQ(g_drawing.primitive_kind, 3);
  EXPECT_EQ(g_drawing.primitive_count, 251);
  PathTable().Set(index, nullptr, "");
}

// Points g_loop.current_room at a fresh room so the tile built-ins act on it, and appends a
// background for tile_add. TearDown restores the earlier room pointer before room_ is destroyed,
// and empties the background slot.
class TileBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::StartRecordingErrors();
    room_ = std::make_unique<CRoom>();
    saved_room_ = g_loop.current_room;
    g_loop.current_room = room_.get();
    auto back = std::make_unique<CBackground>();
    background_ = BackgroundTable().Append(std::move(back), "tiles");
  }
  void TearDown() override {
    g_loop.current_room = saved_room_;
    BackgroundTable().Set(background_, nullptr, "");
  }
  // Adds a w × w tile cut from (0, 0) of the fixture's background, placed at (x, y) with the given
  // depth. It returns the tile id, or -1.
  double Add(double x, double y, double w, double depth) {
    return Real("tile_add", {V(double(background_)), V(0.0), V(0.0), V(w), V(w), V(x), V(y), V(depth)});
  }
  std::unique_ptr<CRoom> room_;
  CRoom* saved_room_ = nullptr;
  int32_t background_ = -1;
};

TEST_F(TileBuiltins, AddedTilesHaveDefaultsAndMissingOnesReport) {
  const double id = Add(32, 32, 16, 0);
  ASSERT_GE(id, 0);
  EXPECT_EQ(Real("tile_exists", {V(id)}), 1);
  EXPECT_EQ(Real("tile_get_xscale", {V(id)}), 1);
  EXPECT_EQ(Real("tile_get_alpha", {V(id)}), 1);
  EXPECT_EQ(Real("tile_get_blend", {V(id)}), 16777215);
  EXPECT_EQ(Real("tile_get_visible", {V(id)}), 1);
  EXPECT_EQ(Real("tile_get_background", {V(id)}), background_);
  EXPECT_EQ(drawtest::ErrorCount(), 0u);

  // id + 1000 belongs to no tile. Its getters report "Tile does not exist." and return 0, except
  // tile_get_background, which returns -1.
  EXPECT_EQ(Real("tile_get_x", {V(id + 1000)}), 0);
  EXPECT_EQ(drawtest::LastError(), "Tile does not exist.");
  EXPECT_EQ(Real("tile_get_background", {V(id + 1000)}), -1);
  EXPECT_EQ(Real("tile_exists", {V(id + 1000)}), 0);
  // A missing background reports an error, returns -1 and adds no tile, so the room still holds
  // one tile.
  EXPECT_EQ(Real("tile_add", {V(9999.0), V(0.0), V(0.0), V(1.0), V(1.0), V(0.0), V(0.0), V(0.0)}), -1);
  EXPECT_EQ(drawtest::LastError(), "Background does not exist.");
  EXPECT_EQ(room_->TileCount(), 1);

  // A missing background leaves the tile's background as it was. For a missing tile, only the tile
  // error is raised, making two errors in all.
  const size_t before = drawtest::ErrorCount();
  Call("tile_set_background", {V(id), V(999.0)});
  EXPECT_EQ(drawtest::LastError(), "Background does not exist.");
  EXPECT_EQ(Real("tile_get_background", {V(id)}), background_) << "unchanged";
  Call("tile_set_background", {V(id + 1000), V(999.0)});
  EXPECT_EQ(drawtest::ErrorCount(), before + 2) << "a missing tile reports only that";
  EXPECT_EQ(drawtest::LastError(), "Tile does not exist.");

  // Alpha is stored as given. Region coordinates are rounded, with 1.5 and 2.5 both giving 2.
  // Positions keep fractions such as 32.5.
  Call("tile_set_alpha", {V(id), V(3.0)});
  EXPECT_EQ(Real("tile_get_alpha", {V(id)}), 3) << "not clamped";
  Call("tile_set_region", {V(id), V(1.5), V(2.5), V(3.0), V(4.0)});
  EXPECT_EQ(Real("tile_get_left", {V(id)}), 2);
  EXPECT_EQ(Real("tile_get_top", {V(id)}), 2);
  Call("tile_set_position", {V(id), V(32.5), V(32.0)});
  EXPECT_EQ(Real("tile_get_x", {V(id)}), 32.5);
  Call("tile_delete", {V(id)});
  EXPECT_EQ(Real("tile_exists", {V(id)}), 0);
}

TEST_F(TileBuiltins, FindingAndDeletingAtAPointAndByLayer) {
  // The 16-wide tile at x 32 spans 32..48. The third argument of tile_find asks for foreground
  // tiles.
  const double a = Add(32, 32, 16, 0);
  EXPECT_EQ(Real("tile_find", {V(47.0), V(40.0), V(0.0)}), a);
  EXPECT_EQ(Real("tile_find", {V(48.0), V(40.0), V(0.0)}), -1) << "right edge excluded";
  EXPECT_EQ(Real("tile_find", {V(40.0), V(40.0), V(1.0)}), -1) << "depth 0 is not foreground";
  Call("tile_delete_at", {V(48.0), V(40.0), V(1.0)});
  EXPECT_EQ(Real("tile_exists", {V(a)}), 0) << "edges included, depth 0 counts as foreground here";

  // Tile b at depth 1000.5 and tile c at 1000 overlap. Hiding layer 1000 affects only c, so a
  // layer matches its depth exactly.
  const double b = Add(40, 40, 8, 1000.5);
  const double c = Add(40, 40, 8, 1000);
  Call("tile_layer_hide", {V(1000.0)});
  EXPECT_EQ(Real("tile_get_visible", {V(b)}), 1);
  EXPECT_EQ(Real("tile_get_visible", {V(c)}), 0);
  EXPECT_EQ(Real("tile_layer_find", {V(1000.0), V(40.4), V(40.0)}), c);
  EXPECT_EQ(Real("tile_layer_find", {V(1000.0), V(48.0), V(40.0)}), -1);
  // Shifting by (10, 0.5) moves c to (50, 40.5). After its layer becomes -5, the point (52, 41)
  // lies inside c, and depth -5 counts as foreground.
  Call("tile_layer_shift", {V(1000.0), V(10.0), V(0.5)});
  EXPECT_EQ(Real("tile_get_y", {V(c)}), 40.5);
  Call("tile_layer_depth", {V(1000.0), V(-5.0)});
  EXPECT_EQ(Real("tile_find", {V(52.0), V(41.0), V(1.0)}), c);
  // Deleting layer -5 removes c and leaves b, so one tile remains.
  Call("tile_layer_delete", {V(-5.0)});
  EXPECT_EQ(room_->TileCount(), 1);
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

// A negative subimage takes the instance's image_index rounded down (2.7 gives 2, -1.5 gives -2).
// A null instance gives 0, and non-negative subimages pass through unchanged.
TEST(SpriteSubimage, ComesFromTheInstanceWhenNegative) {
  CInstance inst(100001, 0, 0, 0);
  inst.image_index = 2.7;
  EXPECT_EQ(DrawSubimage(&inst, V(-1.0)), 2);
  EXPECT_EQ(DrawSubimage(&inst, V(-0.4)), 0) << "-0.4 rounds to 0, not the instance's frame";
  inst.image_index = -1.5;
  EXPECT_EQ(DrawSubimage(&inst, V(-1.0)), -2);
  EXPECT_EQ(DrawSubimage(nullptr, V(-1.0)), 0);
  EXPECT_EQ(DrawSubimage(&inst, V(5.0)), 5);
}

}  // namespace
