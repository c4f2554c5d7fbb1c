// Drawing surfaces through their built-ins on a real device: ids and sizes,
// the drawing target, every drawing form, reading back, copying with
// clipping, saving as PNG or BMP by the name, and the loss of every surface
// when the device is reset. Expected pixels follow from the geometry of a
// small picture with one colour per quadrant.
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "core/loop/loop_state.h"
#include "core/world/instance_commands.h"
#include "core/world/room.h"
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "graphics/bitmap.h"
#include "graphics/surface.h"
#include "graphics/textures.h"
#include "platform/images/image_decode.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

namespace fs = std::filesystem;
using V = RValue;
using drawtest::Call;

// The exact error text that every surface built-in is expected to report, once per call, when its
// surface id names no live surface.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";
// Windows colours (0x00BBGGRR) of the quadrants and their screen form 0xRRGGBB.
constexpr int32_t kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
// Screen probes through Rgb() and the bitmap fed by Paint use this 0xRRGGBB form, so red and blue
// sit in the opposite bytes from the constants above.
constexpr uint32_t kRedRgb = 0xFF0000, kLimeRgb = 0x00FF00, kBlueRgb = 0x0000FF, kWhiteRgb = 0xFFFFFF;

// Surface ids, sizes, flags and colours all come back as the real part of a built-in's result, so
// only that part is kept.
double Real(const std::string& name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }

// The id is truncated to int32_t, and a refused request comes back as -1.
int32_t Create(double w, double h) { return int32_t(Real("surface_create", {V(w), V(h)})); }

// Draws an image into the surface at (0, 0): a w x h picture whose quadrants
// are red (top left), lime (top right), blue (bottom left) and white, or the
// given ARGB everywhere.
void Paint(int32_t surface, int32_t w, int32_t h, uint32_t solid_argb = 0) {
  TBitmap32 image(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Integer halves: for w = 8, columns 4..7 are the right half. For an odd w such as 5,
      // columns 2..4 are, so the right half gets the extra column.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const uint32_t rgb = bottom ? (right ? kWhiteRgb : kBlueRgb) : (right ? kLimeRgb : kRedRgb);
      // A solid_argb of 0 means the quadrant picture. Quadrant pixels are made opaque by or-ing in
      // the 0xFF000000 alpha byte.
      image.SetPixel(x, y, solid_argb != 0 ? solid_argb : 0xFF000000u | rgb);
    }
  const int32_t texture = CreateTextureFromBitmap(&image);
  // An ASSERT in a void helper returns from Paint only, and the calling test carries on after it.
  ASSERT_GE(texture, 0);
  // The picture lands on the surface only while that surface is the target. The reset afterwards
  // sends later draws back to the screen region.
  ASSERT_EQ(Real("surface_set_target", {V(double(surface))}), 1);
  DrawTexture(texture, 0, 0);
  // The texture is freed as soon as it is drawn, and the tests afterwards read the surface's
  // pixels, not this texture.
  FreeTexture(texture);
  ASSERT_EQ(Real("surface_reset_target"), 1);
}

class Surfaces : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skipped GlTest returns here, before any surface state or temporary folder is set up.
    if (IsSkipped()) return;
    // Starting each test from an empty surface table is what lets the tests expect the first id to
    // be 0.
    ResetSurfaces();
    // Rgb() probes read this 64 x 48 region. Clearing it to 0 makes every untouched pixel read
    // back as 0, which many probes expect.
    UseRegion(64, 48);
    ClearDrawingArea(0);
    // Errors are counted from here on, so each ErrorCount() check covers only the test body.
    drawtest::StartRecordingErrors();
    // A random suffix keeps repeated or parallel runs from sharing one folder.
    dir_ = fs::temp_directory_path() / ("surfaces_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Surfaces left by a test are freed first. The error_code overload of remove_all keeps a
    // failed removal from throwing.
    ResetSurfaces();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Surfaces, IdsSizesAndTexturesFollowTheTable) {
  const int32_t a = Create(100, 100);
  // 20.4 rounds to a height of 20. Ids are handed out in order from 0.
  const int32_t b = Create(10, 20.4);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(Real("surface_exists", {V(double(a))}), 1);
  EXPECT_EQ(Real("surface_get_width", {V(double(a))}), 100);
  EXPECT_EQ(Real("surface_get_height", {V(double(b))}), 20) << "sizes are rounded";
  const double texture = Real("surface_get_texture", {V(double(a))});
  EXPECT_EQ(Real("texture_exists", {V(texture)}), 1);
  // texture_get_width reports the used fraction of the texture, not pixels: 100 / 128 = 0.78125.
  EXPECT_DOUBLE_EQ(Real("texture_get_width", {V(texture)}), 0.78125) << "100 pixels of a 128-pixel texture";

  Call("surface_free", {V(double(a))});
  Call("surface_free", {V(double(a))});  // a second free does nothing
  EXPECT_EQ(Real("surface_exists", {V(double(a))}), 0);
  for (const char* query : {"surface_get_width", "surface_get_height", "surface_get_texture"})
    EXPECT_EQ(Real(query, {V(double(a))}), -1) << query;
  EXPECT_EQ(Real("texture_exists", {V(texture)}), 0) << "the texture went with the surface";
  EXPECT_EQ(Real("surface_get_width", {V(57.0)}), -1) << "never created";
  // Id 0 was freed while id 1 is still live, so the next surface reuses 0 rather than taking 2.
  EXPECT_EQ(Create(5, 5), a) << "the first free id is taken again";
  EXPECT_EQ(drawtest::ErrorCount(), 0u) << "queries and frees report nothing";
}

TEST_F(Surfaces, AbsurdSizesAreRefusedWithoutTakingAnId) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double w, h;
  } cases[] = {{-1, 10}, {10, -1}, {0, 10}, {10, 0}, {0.4, 10}, {1e9, 10}, {10, 1e9}, {1e9, 1e9},
               {-1e9, -1e9}, {1e300, 1}, {nan, 10}, {65536, 1}, {16384, 16384}};
  for (const auto& c : cases) EXPECT_EQ(Create(c.w, c.h), -1) << c.w << " x " << c.h;
  // After all 13 refusals, the first create still gets id 0, so no refused create kept a slot.
  EXPECT_EQ(Create(2, 2), 0) << "no refused request kept a slot";
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

TEST_F(Surfaces, TheTargetSwitchesWithoutAStack) {
  const int32_t s = Create(10, 20), s2 = Create(8, 8);
  // No surface has been set as the target yet, so there is nothing to reset and the call returns
  // 0.
  EXPECT_EQ(Real("surface_reset_target"), 0) << "no surface was ever the target";
  EXPECT_EQ(Real("surface_set_target", {V(99.0)}), 0);
  EXPECT_EQ(Real("surface_set_target", {V(double(s))}), 1);
  Call("draw_clear", {V(double(kRed))});
  EXPECT_EQ(Real("surface_set_target", {V(double(s))}), 1) << "already the target";
  // The new target simply replaces the old one. A single reset then reaches the screen, and a
  // second reset returns 0, so earlier targets are not stacked.
  EXPECT_EQ(Real("surface_set_target", {V(double(s2))}), 1) << "straight to the next surface";
  Call("draw_clear", {V(double(kBlue))});
  EXPECT_EQ(Real("surface_reset_target"), 1);
  EXPECT_EQ(Real("surface_reset_target"), 0) << "the screen target is let go";
  // The region was cleared to 0 in SetUp and still reads 0, so both clears went to the surfaces.
  EXPECT_EQ(Rgb(5, 5), 0u) << "the screen was not drawn on";
  // (9, 19) is the last pixel of the 10 x 20 surface.
  EXPECT_EQ(Real("surface_getpixel", {V(double(s)), V(9.0), V(19.0)}), kRed) << "the whole surface was cleared";
  EXPECT_EQ(Real("surface_getpixel", {V(double(s2)), V(7.0), V(7.0)}), kBlue);
  Call("draw_clear", {V(double(kLime))});
  EXPECT_EQ(Rgb(63, 47), kLimeRgb) << "the whole region is drawn again after the reset";

  ASSERT_EQ(Real("surface_set_target", {V(double(s))}), 1);
  // Freeing the current target drops it, so the next clear draws on the screen and a reset has
  // nothing left to undo.
  Call("surface_free", {V(double(s))});
  Call("draw_clear", {V(double(kWhite))});
  EXPECT_EQ(Rgb(63, 47), kWhiteRgb) << "freeing the target returned drawing to the screen";
  EXPECT_EQ(Real("surface_reset_target"), 0);
}

TEST_F(Surfaces, EveryDrawingFormPlacesThePicture) {
  const int32_t s = Create(8, 8);
  Paint(s, 8, 8);
  const double id = s;
  // Nearest sampling keeps the quadrant borders sharp, so a probe one pixel from a border sees a
  // pure colour.
  SetTextureInterpolation(false);
  // Drawn at (2, 3), the picture covers x 2..9 and y 3..10, so (10, 3) is just past it.
  Call("draw_surface", {V(id), V(2.0), V(3.0)});
  // Scaled by 2 at (20, 4), it covers x 20..35 and y 4..19, with red at x 20..27, y 4..11.
  Call("draw_surface_ext", {V(id), V(20.0), V(4.0), V(2.0), V(2.0), V(0.0), V(double(kWhite)), V(1.0)});
  // Turned 90 degrees counter-clockwise about (44, 12), the picture's x runs up from y 11 to y 4
  // and its y runs right over x 44..51.
  Call("draw_surface_ext", {V(id), V(44.0), V(12.0), V(1.0), V(1.0), V(90.0), V(double(kWhite)), V(1.0)});
  // Stretched to 16 x 8 at (0, 24), each quadrant becomes 8 x 4, so x 7 is red and x 8 is lime on
  // row 24.
  Call("draw_surface_stretched", {V(id), V(0.0), V(24.0), V(16.0), V(8.0)});
  // The red tint multiplies channels: white becomes red and blue becomes black, as the two tinted
  // probes expect.
  Call("draw_surface_stretched_ext", {V(id), V(0.0), V(36.0), V(8.0), V(8.0), V(double(kRed)), V(1.0)});
  // The part (4, 0) 4 x 4 is the lime quadrant. Drawn at (30, 30), it covers x 30..33 and y
  // 30..33.
  Call("draw_surface_part", {V(id), V(4.0), V(0.0), V(4.0), V(4.0), V(30.0), V(30.0)});
  // The part (0, 4) is the blue quadrant. At x scale 2 it covers x 40..47. Half alpha over the
  // black region gives 0x80 in blue.
  Call("draw_surface_part_ext",
       {V(id), V(0.0), V(4.0), V(4.0), V(4.0), V(40.0), V(30.0), V(2.0), V(1.0), V(double(kWhite)), V(0.5)});
  // The part (4, 4) is the white quadrant, drawn at (54, 30) with all four corners tinted red, so
  // (57, 33) reads red.
  Call("draw_surface_general", {V(id), V(4.0), V(4.0), V(4.0), V(4.0), V(54.0), V(30.0), V(1.0), V(1.0), V(0.0),
                                V(double(kRed)), V(double(kRed)), V(double(kRed)), V(double(kRed)), V(1.0)});
  const struct {
    const char* what;
    int32_t x, y;
    uint32_t rgb;
  } probes[] = {
      {"plain, top left", 2, 3, kRedRgb},         {"plain, top right", 9, 3, kLimeRgb},
      {"plain, bottom right", 9, 10, kWhiteRgb},  {"beside the plain one", 10, 3, 0},
      {"scaled twice", 27, 11, kRedRgb},          {"scaled twice", 28, 4, kLimeRgb},
      {"scaled twice, bottom", 20, 12, kBlueRgb}, {"scaled twice, end", 35, 19, kWhiteRgb},
      {"turned 90 degrees: its top runs up", 45, 10, kRedRgb},
      {"turned: its right half above", 45, 6, kLimeRgb},
      {"turned: its bottom half to the right", 49, 10, kBlueRgb},
      {"stretched to 16 x 8", 7, 24, kRedRgb},    {"stretched", 8, 24, kLimeRgb},
      {"stretched", 15, 31, kWhiteRgb},           {"below the stretched one", 15, 32, 0},
      {"tinted red: white", 7, 43, kRedRgb},      {"tinted red: blue", 0, 43, 0},
      {"part: the lime quadrant", 30, 30, kLimeRgb}, {"part", 33, 33, kLimeRgb},
      {"beside the part", 34, 30, 0},
      {"part, twice as wide, half alpha", 47, 30, 0x000080},
      {"general: white tinted red", 57, 33, kRedRgb},
  };
  for (const auto& p : probes) {
    const uint32_t have = Rgb(p.x, p.y);
    // c steps through 0, 8 and 16, covering the blue, green and red bytes. A tolerance of 2 lets
    // the half-alpha rounding pass.
    for (int c = 0; c < 24; c += 8)
      EXPECT_NEAR(int((have >> c) & 0xFF), int((p.rgb >> c) & 0xFF), 2)
          << p.what << " at (" << p.x << ", " << p.y << "): " << std::hex << have;
  }
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

TEST_F(Surfaces, TilingCoversTheRoomFromTheGivenPlace) {
  const int32_t s = Create(8, 8);
  Paint(s, 8, 8);
  CRoom room;
  room.width = 20;
  room.height = 12;
  CRoom* saved = g_loop.current_room;
  // The local room is swapped in only for the tiled call and put back before any assertion can
  // return early.
  g_loop.current_room = &room;
  SetTextureInterpolation(false);
  // Copies start at (2, 0) and repeat every 8 pixels, with one copy to the left at x -6. Column 1
  // therefore shows column 7 of a copy, which is lime. (19, 11) is pixel (1, 3) of the copy at
  // (18, 8).
  Call("draw_surface_tiled", {V(double(s)), V(2.0), V(0.0)});
  g_loop.current_room = saved;
  EXPECT_EQ(Rgb(1, 0), kLimeRgb) << "the copy before (2, 0) shows its right half";
  EXPECT_EQ(Rgb(2, 0), kRedRgb);
  EXPECT_EQ(Rgb(10, 4), kBlueRgb) << "the next row of copies";
  EXPECT_EQ(Rgb(19, 11), kRedRgb);
  EXPECT_EQ(Rgb(40, 4), 0u) << "nothing beyond the room";
}

TEST_F(Surfaces, BuiltInsOfAMissingSurfaceReportOnce) {
  const int32_t s = Create(4, 4);
  const struct {
    const char* name;
    int argc;
  } calls[] = {{"draw_surface", 3},          {"draw_surface_ext", 8},        {"draw_surface_stretched", 5},
               {"draw_surface_stretched_ext", 7}, {"draw_surface_part", 7}, {"draw_surface_part_ext", 11},
               {"draw_surface_general", 15}, {"draw_surface_tiled", 3},      {"draw_surface_tiled_ext", 7},
               {"surface_save", 2},          {"surface_save_part", 6},       {"surface_getpixel", 3},
               {"surface_copy", 4},          {"surface_copy_part", 8}};
  for (const auto& c : calls) {
    // Every argument is 1.0 except the first, id 7, which was never created because only id 0
    // exists.
    std::vector<RValue> args(size_t(c.argc), V(1.0));
    args[0] = V(7.0);
    if (c.name == std::string("surface_save") || c.name == std::string("surface_save_part"))
      args[1] = V(File("never.png"));
    const size_t before = drawtest::ErrorCount();
    Call(c.name, args);
    // There is exactly one error per call, even for the copies that name two surfaces.
    EXPECT_EQ(drawtest::ErrorCount(), before + 1) << c.name;
    EXPECT_EQ(drawtest::LastError(), kNoSurface) << c.name;
  }
  const size_t before = drawtest::ErrorCount();
  // Here the destination s exists and only the source, 9, is missing.
  Call("surface_copy", {V(double(s)), V(0.0), V(0.0), V(9.0)});
  EXPECT_EQ(drawtest::ErrorCount(), before + 1) << "a missing source reports once";
  EXPECT_FALSE(fs::exists(File("never.png")));
}

TEST_F(Surfaces, PixelsReadBackInsideTheSurfaceOnly) {
  const int32_t s = Create(8, 8);
  Paint(s, 8, 8);
  const struct {
    double x, y;
    int32_t colour;
  } cases[] = {{0, 0, kRed},   {7, 0, kLime},  {0, 7, kBlue}, {7, 7, kWhite}, {3.4, 4.5, kBlue},
               {-5, -5, kRed}, {-5, 7, kBlue}, {8, 0, 0},     {0, 8, 0},      {100, 100, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Real("surface_getpixel", {V(double(s)), V(c.x), V(c.y)}), c.colour) << c.x << ", " << c.y;
}

// A frame's pixel (0xAARRGGBB) as a surface colour (0x00BBGGRR).
int32_t ColourOf(const TBitmap32& frame, int32_t x, int32_t y) {
  const uint32_t p = frame.GetPixel(x, y);
  // The red and blue bytes are swapped and alpha is dropped: 0xFF112233 becomes 0x332211.
  return int32_t(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

// Each pixel of the image equals the surface's pixel at (x0 + x, y0 + y).
void ExpectPartOfSurface(const TBitmap32& image, int32_t surface, int32_t x0, int32_t y0) {
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      ASSERT_EQ(ColourOf(image, x, y), Real("surface_getpixel", {V(double(surface)), V(x0 + x), V(y0 + y)}))
          << x << "," << y;
}

TEST_F(Surfaces, SpritesAndBackgroundsAreMadeFromAPartOfASurface) {
  const int32_t s = Create(100, 60);
  Paint(s, 100, 60);  // quadrants meet at (50, 30): the part below holds all four
  // The part from (40, 20), 20 x 20, spans x 40..59 and y 20..39 around the corner at (50, 30).
  // Its xorigin comes out as 3, the eighth argument.
  const double spr = Real("sprite_create_from_surface", {V(double(s)), V(40), V(20), V(20), V(20), V(0.0), V(0.0), V(3), V(4)});
  const CSprite* sprite = GetSprite(int32_t(spr));
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->frames.size(), 1u);
  EXPECT_EQ(sprite->frames[0]->Width(), 20);
  EXPECT_EQ(sprite->frames[0]->Height(), 20);
  EXPECT_EQ(sprite->xorigin, 3);
  ExpectPartOfSurface(*sprite->frames[0], s, 40, 20);
  // A second frame from another part, and a part cut at the surface's edge.
  Call("sprite_add_from_surface", {V(spr), V(double(s)), V(90), V(50), V(20), V(20), V(0.0), V(0.0)});
  ASSERT_EQ(sprite->frames.size(), 2u);
  // From (90, 50) only a 10 x 10 piece lies on the 100 x 60 surface, and its first pixel is in the
  // white quadrant.
  EXPECT_EQ(ColourOf(*sprite->frames[1], 0, 0), kWhite);
  // The part from (45, 25), 10 x 10, also straddles the corner at (50, 30), so it holds all four
  // colours.
  const double bg = Real("background_create_from_surface", {V(double(s)), V(45), V(25), V(10), V(10), V(0.0), V(0.0)});
  const CBackground* back = GetBackground(int32_t(bg));
  ASSERT_TRUE(back != nullptr && back->image != nullptr);
  EXPECT_EQ(back->image->Width(), 10);
  ExpectPartOfSurface(*back->image, s, 45, 25);
  // A missing surface still makes the resource, empty.
  const double none = Real("sprite_create_from_surface", {V(99), V(0.0), V(0.0), V(5), V(5), V(0.0), V(0.0), V(0.0), V(0.0)});
  EXPECT_EQ(GetSprite(int32_t(none))->frames[0]->Width(), 0);
}

TEST_F(Surfaces, CopiesAreClippedToBothSurfaces) {
  const int32_t source = Create(8, 8), destination = Create(16, 16);
  Paint(source, 8, 8);
  // The gray fill shows which pixels were not copied. 0x808080 reads the same in both byte orders,
  // so kGray serves as a surface colour.
  Paint(destination, 16, 16, 0xFF808080u);
  auto pixel = [&](double x, double y) {
    return int32_t(Real("surface_getpixel", {V(double(destination)), V(x), V(y)}));
  };
  constexpr int32_t kGray = 0x808080;
  // A source rectangle from (-2, -2): only its part inside the source, moved on by 2.
  Call("surface_copy_part", {V(double(destination)), V(0.0), V(0.0), V(double(source)), V(-2.0), V(-2.0), V(6.0),
                             V(6.0)});
  EXPECT_EQ(pixel(1, 1), kGray);
  EXPECT_EQ(pixel(2, 2), kRed);
  EXPECT_EQ(pixel(5, 5), kRed);
  EXPECT_EQ(pixel(6, 2), kGray) << "the source part was only 4 pixels wide";
  // Whole copies at the far edge and beyond the near edge.
  Call("surface_copy", {V(double(destination)), V(12.0), V(12.0), V(double(source))});
  EXPECT_EQ(pixel(15, 15), kRed);
  EXPECT_EQ(pixel(11, 11), kGray);
  // At (-4, 8), source columns 4..7 land on x 0..3 and rows 0..7 land on y 8..15, so x 4 is still
  // gray.
  Call("surface_copy", {V(double(destination)), V(-4.0), V(8.0), V(double(source))});
  EXPECT_EQ(pixel(0, 8), kLime) << "the source's right half lands at x 0";
  EXPECT_EQ(pixel(3, 15), kWhite);
  EXPECT_EQ(pixel(4, 8), kGray);
  // Within one surface, overlapping.
  Call("surface_copy_part", {V(double(source)), V(2.0), V(0.0), V(double(source)), V(0.0), V(0.0), V(4.0), V(4.0)});
  EXPECT_EQ(Real("surface_getpixel", {V(double(source)), V(5.0), V(0.0)}), kRed);
  EXPECT_EQ(Real("surface_getpixel", {V(double(source)), V(6.0), V(0.0)}), kLime);
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), std::streamsize(n));
  // A missing or short file yields fewer than n bytes, so the comparisons fail instead of reading
  // stale bytes.
  head.resize(size_t(in.gcount()));
  return head;
}

// Pixel (x, y) of a decoded image as 0xAARRGGBB.
uint32_t Decoded(const platform::RDecodedImage& image, int32_t x, int32_t y) {
  // Pixels are 4 bytes each in rows of width * 4. Memory order is blue, green, red, alpha.
  const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(Surfaces, SavingWritesPngByTheNameElseBmp) {
  const int32_t s = Create(4, 4);
  // Only the top-left 2 x 2 is drawn: the rest stays transparent.
  TBitmap32 ink(2, 2);
  // i % 2 and i / 2 visit (0, 0), (1, 0), (0, 1) and (1, 1), covering the whole 2 x 2 in opaque
  // red.
  for (int32_t i = 0; i < 4; ++i) ink.SetPixel(i % 2, i / 2, 0xFFFF0000u);
  const int32_t texture = CreateTextureFromBitmap(&ink);
  ASSERT_EQ(Real("surface_set_target", {V(double(s))}), 1);
  DrawTexture(texture, 0, 0);
  FreeTexture(texture);
  ASSERT_EQ(Real("surface_reset_target"), 1);

  const std::string png_magic = "\x89PNG";
  const struct {
    const char* name;
    bool png;
  } cases[] = {{"upper.PNG", true}, {"mixed.pNg", true}, {"photo.jpg", false}, {"plain", false},
               {"dotted.png.bmp", false}};
  for (const auto& c : cases) {
    Call("surface_save", {V(double(s)), V(File(c.name))});
    EXPECT_EQ(Head(File(c.name), 4) == png_magic, c.png) << c.name;
    if (!c.png) {
      EXPECT_EQ(Head(File(c.name), 2), "BM") << c.name;
    }
    platform::RDecodedImage image;
    ASSERT_TRUE(platform::DecodeImageFile(File(c.name), image)) << c.name;
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 4);
    // (1, 1) lies inside the red 2 x 2 and is opaque in both formats.
    EXPECT_EQ(Decoded(image, 1, 1), 0xFFFF0000u) << c.name;
    if (c.png) {
      EXPECT_EQ(Decoded(image, 3, 3) >> 24, 0u) << c.name << ": a PNG keeps the surface's alpha";
    }
  }

  // x -1 is taken as 0, giving a width of 3. A height of 100 from y 1 is cut to the 3 rows left,
  // so part pixel (0, 0) is surface pixel (0, 1).
  Call("surface_save_part", {V(double(s)), V(File("part.png")), V(-1.0), V(1.0), V(3.0), V(100.0)});
  platform::RDecodedImage part;
  ASSERT_TRUE(platform::DecodeImageFile(File("part.png"), part));
  EXPECT_EQ(part.width, 3) << "negative x counts as 0";
  EXPECT_EQ(part.height, 3) << "cut to the surface";
  EXPECT_EQ(Decoded(part, 0, 0), 0xFFFF0000u);
  // x 4 is already past the 4-pixel width, so no file is written.
  Call("surface_save_part", {V(double(s)), V(File("none.png")), V(4.0), V(0.0), V(3.0), V(3.0)});
  EXPECT_FALSE(fs::exists(File("none.png"))) << "nothing left after clipping";

  // This is checked before the two failing saves below, which each add an error.
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
  // The missing folder is never created, so the write fails.
  Call("surface_save", {V(double(s)), V(File("missing/folder.png"))});
  EXPECT_EQ(drawtest::LastError(), "Failed to save image to file " + File("missing/folder.png"))
      << "a failed write is reported";
  Call("surface_save", {V(double(s)), V("")});
  EXPECT_EQ(drawtest::LastError(), "Trying to save surface to empty image file name.");
}

TEST_F(Surfaces, ScreenShotsArePngByTheNameAndOpaque) {
  // The region is cleared red at alpha 0.25, yet every sampled pixel of the PNG has alpha 0xFF.
  ClearDrawingAreaAlpha(kRed, 0.25);
  SaveSnapshot(File("shot.PNG"));
  // Screenshots follow the same rule as surfaces: an uppercase .PNG gives PNG and .jpg gives BMP.
  SaveSnapshot(File("shot.jpg"));
  EXPECT_EQ(Head(File("shot.PNG"), 4), "\x89PNG");
  EXPECT_EQ(Head(File("shot.jpg"), 2), "BM");
  platform::RDecodedImage image;
  ASSERT_TRUE(platform::DecodeImageFile(File("shot.PNG"), image));
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  for (int32_t y = 0; y < image.height; y += 7)
    for (int32_t x = 0; x < image.width; x += 7) ASSERT_EQ(Decoded(image, x, y), 0xFFFF0000u) << x << ", " << y;
  SaveSnapshot("");
  EXPECT_EQ(drawtest::LastError(), "Trying to save screen to empty image file name.");
}

TEST_F(Surfaces, ADeviceResetFreesEverySurface) {
  const int32_t s = Create(8, 8), s2 = Create(4, 4);
  const double texture = Real("surface_get_texture", {V(double(s))});
  // s is the target when the reset happens, so the test also checks that the target is dropped.
  ASSERT_EQ(Real("surface_set_target", {V(double(s))}), 1);
  // Every display change resets the device.
  Call("display_reset");
  for (int32_t id : {s, s2}) {
    EXPECT_EQ(Real("surface_exists", {V(double(id))}), 0);
    EXPECT_EQ(Real("surface_get_texture", {V(double(id))}), -1);
  }
  EXPECT_EQ(Real("texture_exists", {V(texture)}), 0);
  EXPECT_EQ(GetSurfaceTarget(), -1);
  EXPECT_EQ(Real("surface_reset_target"), 0) << "drawing went back to the screen with the reset";
  UseRegion(64, 48);
  Call("draw_clear", {V(double(kBlue))});
  EXPECT_EQ(Rgb(10, 10), kBlueRgb);
  // A surface lost to the reset reports like one never created.
  Call("draw_surface", {V(double(s)), V(0.0), V(0.0)});
  EXPECT_EQ(drawtest::LastError(), kNoSurface);
  const int32_t again = Create(8, 8);
  // All ids were freed, so the first new surface takes s's id 0 again.
  EXPECT_EQ(again, s);
  Paint(again, 8, 8);
  EXPECT_EQ(Real("surface_getpixel", {V(double(again)), V(7.0), V(7.0)}), kWhite) << "a fresh, working texture";
}

}  // namespace
