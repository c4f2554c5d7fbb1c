// The sprite and background built-ins on real image files: loading, strips,
// GIF frames, load options, copies, merges, saving and bad input.
#include <fstream>
#include <iterator>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "core/resources/resource_table.h"
#include "graphics/bitmap.h"
#include "platform/images/image_decode.h"
#include "tests/support/fixtures/image_files.h"
#include "tests/support/fixtures/resource_call_fixture.h"

namespace {

using restest::Args;
using restest::ResourceTest;
using ImageResources = ResourceTest;

// Colours are 0xAARRGGBB: opaque red, opaque blue and opaque white.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// Three 4 x 3 frames side by side: red, blue, red; the bottom-left pixel of
// every frame white, and so is the rest of its bottom row.
uint32_t StripPixel(int32_t x, int32_t y) {
  // The bottom row, y = 2, is white across the whole strip; above it x / 4 picks the frame, so
  // columns 0 to 3 and 8 to 11 are red and 4 to 7 blue.
  if (y == 2) return kWhite;
  return (x / 4) % 2 == 0 ? kRed : kBlue;
}

// Varied colours and alphas, so a round trip shows every channel.
uint32_t VariedPixel(int32_t x, int32_t y) {
  // Alpha and red follow x, green follows y and blue their sum, so neighbouring pixels differ in
  // every channel; for x up to 5 alpha stays nonzero, at most 15 + 5*40 = 215.
  return uint32_t((x * 40 + 15) & 0xFF) << 24 | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | uint32_t(x + y);
}

std::string FileBytes(const std::string& path) {
  // The whole file as raw bytes; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decoded pixel as 0xAARRGGBB.
uint32_t Decoded(const platform::RDecodedImage& image, int32_t x, int32_t y) {
  // Pixels are row-major with four bytes each, stored blue, green, red, alpha; in a 3-wide image,
  // (2, 1) starts at byte (1*3 + 2)*4 = 20.
  const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Prefix tests on the first bytes: a PNG file starts with byte 0x89 followed by "PNG", a BMP file
// with "BM".
bool IsPng(const std::string& path) { return FileBytes(path).rfind("\x89PNG", 0) == 0; }
bool IsBmp(const std::string& path) { return FileBytes(path).rfind("BM", 0) == 0; }

TEST_F(ImageResources, RegisteredAsOneFamilyInItsOrder) {
  int32_t first = -1, last = -1, background = -1, sound = -1, font = -1, script = -1, path = -1, timeline = -1,
          object = -1, room = -1;
  // The resource built-ins form one run of ids with fixed spacing between each family's first
  // name, 159 names from sprite_name to room_tile_clear.
  ASSERT_TRUE(FindBuiltinFunction("sprite_name", first));
  ASSERT_TRUE(FindBuiltinFunction("room_tile_clear", last));
  ASSERT_TRUE(FindBuiltinFunction("background_name", background));
  ASSERT_TRUE(FindBuiltinFunction("sound_name", sound));
  ASSERT_TRUE(FindBuiltinFunction("font_name", font));
  ASSERT_TRUE(FindBuiltinFunction("script_name", script));
  ASSERT_TRUE(FindBuiltinFunction("path_name", path));
  ASSERT_TRUE(FindBuiltinFunction("timeline_name", timeline));
  ASSERT_TRUE(FindBuiltinFunction("object_name", object));
  ASSERT_TRUE(FindBuiltinFunction("room_name", room));
  EXPECT_EQ(last - first, 158);
  EXPECT_EQ(background - first, 29);
  EXPECT_EQ(sound - background, 18);
  EXPECT_EQ(font - sound, 10);
  EXPECT_EQ(script - font, 14);
  EXPECT_EQ(path - script, 5);
  EXPECT_EQ(timeline - path, 33);
  EXPECT_EQ(object - timeline, 8);
  EXPECT_EQ(room - object, 22);
  // script_execute sits four names after script_name and takes any number of arguments.
  EXPECT_EQ(GetBuiltinFunction(script + 4)->name, "script_execute");
  EXPECT_EQ(GetBuiltinFunction(script + 4)->argument_count, -1);
  int32_t misc_last = -1;
  ASSERT_TRUE(FindBuiltinFunction("date_is_today", misc_last));
  // The run begins at the id right after date_is_today.
  EXPECT_EQ(first, misc_last + 1);  // right after the miscellaneous family
}

TEST_F(ImageResources, StripIsCutIntoFramesWithOptionsOriginAndMask) {
  // The 12 by 3 strip is cut into three 4 by 3 frames, and the fifth and sixth arguments, 2 and 1,
  // become the origin.
  const std::string file = WritePng("strip.png", 12, 3, StripPixel);
  const double index = Real("sprite_add", {file, 3, 1, 0, 2, 1});
  ASSERT_GE(index, 0);
  // A loaded sprite is named "__newsprite" followed by its index, and sprite_name gives the same
  // text as sprite_get_name.
  EXPECT_EQ(Text("sprite_get_name", {index}), "__newsprite" + std::to_string(int(index)));
  EXPECT_EQ(Text("sprite_name", {index}), Text("sprite_get_name", {index}));
  EXPECT_EQ(Real("sprite_get_number", {index}), 3);
  EXPECT_EQ(Real("sprite_get_width", {index}), 4);
  EXPECT_EQ(Real("sprite_get_height", {index}), 3);
  EXPECT_EQ(Real("sprite_get_xoffset", {index}), 2);
  EXPECT_EQ(Real("sprite_get_yoffset", {index}), 1);
  // The white bottom row went transparent, so the mask's box stops above it.
  EXPECT_EQ(Real("sprite_get_bbox_left", {index}), 0);
  EXPECT_EQ(Real("sprite_get_bbox_right", {index}), 3);
  EXPECT_EQ(Real("sprite_get_bbox_top", {index}), 0);
  EXPECT_EQ(Real("sprite_get_bbox_bottom", {index}), 1);
  // Frame 1 holds columns 4 to 7 of the strip, so its corner is blue, while frame 2's bottom row
  // went transparent.
  const CSprite* s = GetSprite(int32_t(index));
  EXPECT_EQ(s->frames[1]->GetPixel(0, 0), kBlue);
  EXPECT_EQ(s->frames[2]->GetPixel(1, 2) >> 24, 0u);
  EXPECT_GE(s->textures[0], -1);
  // Without remove back the bottom row stays opaque.
  const double kept = Real("sprite_add", {file, 3, 0.4, 0, 0, 0});
  EXPECT_EQ(GetSprite(int32_t(kept))->frames[0]->GetPixel(0, 2), kWhite);
  EXPECT_EQ(Real("sprite_get_bbox_bottom", {kept}), 2);
  // 0.5 counts as true for file loads.
  const double half = Real("sprite_add", {file, 1, 0.5, 0, 0, 0});
  EXPECT_EQ(GetSprite(int32_t(half))->frames[0]->GetPixel(0, 2) >> 24, 0u);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageResources, GifGivesItsFramesJpegAndBmpLoad) {
  WriteBytes("anim.GIF", kAnimatedGif, sizeof(kAnimatedGif));
  // The GIF's own frames decide the count: asking for 1 frame still gives 3.
  const double gif = Real("sprite_add", {PathOf("anim.GIF"), 1, 0, 0, 0, 0});
  EXPECT_EQ(Real("sprite_get_number", {gif}), 3);  // the frame count is ignored
  EXPECT_EQ(Real("sprite_get_width", {gif}), 4);
  WriteBytes("orange.jpg", kOrangeJpeg, sizeof(kOrangeJpeg));
  const double jpg = Real("background_add", {PathOf("orange.jpg"), 0, 0});
  ASSERT_GE(jpg, 0);
  EXPECT_EQ(Real("background_get_width", {jpg}), 8);
  const uint32_t p = GetBackground(int32_t(jpg))->image->GetPixel(3, 3);
  // JPEG is lossy, so the channels are compared within 3 of their expected values.
  EXPECT_NEAR(double((p >> 16) & 0xFF), 255, 3);
  EXPECT_NEAR(double((p >> 8) & 0xFF), 128, 3);
  // A background saved as BMP loads back as a sprite frame.
  ASSERT_EQ(Real("background_save", {jpg, PathOf("orange.bmp")}), 0);
  EXPECT_TRUE(IsBmp(PathOf("orange.bmp")));
  const double bmp = Real("sprite_add", {PathOf("orange.bmp"), 1, 0, 0, 0, 0});
  ASSERT_GE(bmp, 0);
  EXPECT_EQ(GetSprite(int32_t(bmp))->frames[0]->GetPixel(3, 3) & 0xFFFFFF, p & 0xFFFFFF);
}

TEST_F(ImageResources, BadFilesFailWithoutTakingAnIndex) {
  // Six bad inputs: a missing file, text under a PNG name, the first half of a good PNG, the first
  // 30 bytes of the GIF, and the good PNG asked for 20000 or 1e9 frames.
  WriteBytes("text.png", "not an image at all", 19);
  const std::string good = WritePng("good.png", 8, 2, StripPixel);
  const std::string png = FileBytes(good);
  WriteBytes("cut.png", png.data(), png.size() / 2);
  WriteBytes("cut.gif", kAnimatedGif, 30);
  const int32_t before = SpriteTable().Count();
  struct Case {
    std::string file;
    double frames;
  } cases[] = {{PathOf("missing.png"), 1}, {PathOf("text.png"), 1}, {PathOf("cut.png"), 1},
               {PathOf("cut.gif"), 1},     {good, 20000},           {good, 1e9}};
  for (const Case& c : cases) {
    // Every failing sprite_add gives -1 and adds no table entry.
    EXPECT_EQ(Real("sprite_add", {c.file, c.frames, 0, 0, 0, 0}), -1) << c.file << " " << c.frames;
    EXPECT_EQ(SpriteTable().Count(), before);
    // background_add takes no frame count, so the good file loads; clearing the table each round
    // puts it at index 0 every time.
    EXPECT_EQ(Real("background_add", {c.file, 1, 1}), c.frames == 1 ? -1 : 0) << c.file;
    BackgroundTable().Clear();
    // The single-argument adds give -1 for every row, the good file included.
    EXPECT_EQ(Real("sprite_add_sprite", {c.file}), -1);
    EXPECT_EQ(Real("background_add_background", {c.file}), -1);
  }
  // The next good load takes the index the failed ones would have had.
  EXPECT_EQ(Real("sprite_add", {good, 8, 0, 0, 0, 0}), before);
  EXPECT_EQ(Real("sprite_get_number", {before}), 8);
  // A failed replace leaves a sprite without frames, under its old name.
  EXPECT_EQ(Real("sprite_replace", {before, PathOf("text.png"), 1, 0, 0, 0, 0}), 0);
  EXPECT_EQ(Real("sprite_get_number", {before}), 0);
  EXPECT_EQ(Real("sprite_get_width", {before}), 1);
  EXPECT_EQ(Real("sprite_replace", {before, good, 2, 0, 0, 0, 0}), 1);
  EXPECT_EQ(Real("sprite_get_number", {before}), 2);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageResources, SavesReadBackPixelExact) {
  // Two 3 x 4 frames of varied colours and alphas, so a round trip shows
  // every channel.
  const int32_t spr = AddTestSprite(3, 4, 0, 0);
  Call("sprite_merge", {spr, spr});
  CSprite* s = GetSprite(spr);
  for (int32_t f = 0; f < 2; ++f)
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 3; ++x) s->frames[size_t(f)]->SetPixel(x, y, VariedPixel(x + 3 * f, y));
  // An upper-case .PNG extension still writes PNG, and frame 1 reads back pixel for pixel, alpha
  // included.
  Call("sprite_save", {spr, 1, PathOf("frame.PNG")});
  platform::RDecodedImage frame;
  ASSERT_TRUE(platform::DecodeImageFile(PathOf("frame.PNG"), frame));
  ASSERT_EQ(frame.width, 3);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Decoded(frame, x, y), VariedPixel(x + 3, y)) << x << "," << y;
  // The strip is PNG whatever the name says, and holds every frame.
  Call("sprite_save_strip", {spr, PathOf("strip.bmp")});
  ASSERT_TRUE(IsPng(PathOf("strip.bmp")));
  platform::RDecodedImage strip;
  ASSERT_TRUE(platform::DecodeImageFile(PathOf("strip.bmp"), strip));
  ASSERT_EQ(strip.width, 6);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(Decoded(strip, x, y), VariedPixel(x, y));
  // Another extension, or none, writes BMP; a frame outside the sprite nothing.
  Call("sprite_save", {spr, 0, PathOf("frame.bmp")});
  Call("sprite_save", {spr, 0, PathOf("frame")});
  // The sprite has frames 0 and 1 only, so frame 2 writes no file.
  Call("sprite_save", {spr, 2, PathOf("none.png")});
  EXPECT_TRUE(IsBmp(PathOf("frame.bmp")));
  EXPECT_TRUE(IsBmp(PathOf("frame")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("none.png")));
  // Backgrounds: PNG for .Png, BMP data for .jpg.
  const double back = Real("background_create_color", {6, 4, 0});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) GetBackground(int32_t(back))->image->SetPixel(x, y, VariedPixel(x, y));
  Call("background_save", {back, PathOf("back.Png")});
  Call("background_save", {back, PathOf("back.jpg")});
  platform::RDecodedImage image;
  ASSERT_TRUE(platform::DecodeImageFile(PathOf("back.Png"), image));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(Decoded(image, x, y), VariedPixel(x, y));
  EXPECT_TRUE(IsBmp(PathOf("back.jpg")));
  // A folder that does not exist: nothing written, and the game is told.
  Call("sprite_save", {spr, 0, PathOf("no/such/dir/x.png")});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Failed to save image to file " + PathOf("no/such/dir/x.png")});
}

TEST_F(ImageResources, MessagesOfMissingResources) {
  const int32_t deleted = AddTestSprite(2, 2, 0, 0);
  Call("sprite_delete", {deleted});
  const double back = Real("background_create_color", {2, 2, 255});
  const std::string png = WritePng("p.png", 2, 2, VariedPixel);
  // Each row pairs a call on a deleted or out-of-range index with a message or nullptr and a real
  // result: size getters of a missing resource give -1 silently, sprite_exists, sprite_set_offset
  // and the alpha copies give 0 silently, and changes that need a target report their message and
  // give 0. A live background saved to an empty name has a message of its own.
  ExpectCases({
      {"sprite_get_number", {deleted}, nullptr, -1},
      {"sprite_get_width", {1000}, nullptr, -1},
      {"sprite_get_bbox_bottom", {-1}, nullptr, -1},
      {"sprite_exists", {deleted}, nullptr, 0},
      {"sprite_set_offset", {deleted, 1, 1}, nullptr, 0},
      {"sprite_set_alpha_from_sprite", {deleted, deleted}, nullptr, 0},
      {"sprite_add_from_screen", {deleted, 0, 0, 4, 4, 0, 0}, "Trying to add to non-existing sprite.", 0},
      {"sprite_add_from_surface", {deleted, 0, 0, 0, 4, 4, 0, 0}, "Trying to add to non-existing sprite.", 0},
      {"sprite_replace", {deleted, png, 1, 0, 0, 0, 0}, "Trying to replace non-existing sprite.", 0},
      {"sprite_replace_sprite", {1000, png}, "Trying to replace non-existing sprite.", 0},
      {"sprite_delete", {deleted}, "Trying to delete non-existing sprite.", 0},
      {"sprite_duplicate", {deleted}, "Trying to duplicate non-existing sprite.", 0},
      {"sprite_assign", {0, deleted}, "Error assigning a sprite.", 0},
      {"sprite_assign", {1000, back}, "Error assigning a sprite.", 0},
      {"sprite_merge", {deleted, 1000}, "Trying to merge to non-existing sprite.", 0},
      {"sprite_save", {deleted, 0, ""}, "Trying to save non-existing sprite bitmap.", 0},
      {"sprite_save_strip", {deleted, "x.png"}, "Trying to save non-existing sprite bitmap.", 0},
      {"sprite_collision_mask", {deleted, 0, 0, 0, 0, 0, 0, 0, 0},
       "Trying to set collision mode for non-existing sprite.", 0},
      {"background_get_width", {1000}, nullptr, -1},
      {"background_get_height", {-2}, nullptr, -1},
      {"background_replace", {1000, png, 0, 0}, "Trying to replace non-existing background.", 0},
      {"background_replace_background", {-1, png}, "Trying to replace non-existing background.", 0},
      {"background_delete", {1000}, "Trying to delete non-existing background.", 0},
      {"background_duplicate", {1000}, "Trying to duplicate non-existing background.", 0},
      {"background_assign", {back, 1000}, "Error assigning a background.", 0},
      {"background_save", {1000, ""}, "Trying to save non-existing background bitmap.", 0},
      {"background_save", {back, ""}, "Trying to save background bitmap to empty image file name.", 0},
      {"background_set_alpha_from_background", {back, 1000}, nullptr, 0},
  });
  const int32_t live = AddTestSprite(2, 2, 0, 0);
  // Merging from a missing source and saving a live sprite to an empty name report messages
  // different from the missing-target ones.
  Call("sprite_merge", {live, deleted});
  Call("sprite_save", {live, 0, ""});
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Trying to merge from non-existing sprite.",
                                                    "Trying to save sprite bitmap to empty image file name."}));
  // Names of missing indices read "<undefined>", for deleted slots as for indices past the end.
  EXPECT_EQ(Text("sprite_get_name", {1000}), "<undefined>");
  EXPECT_EQ(Text("sprite_name", {deleted}), "<undefined>");
  EXPECT_EQ(Text("background_name", {1000}), "<undefined>");
}

TEST_F(ImageResources, CopiesAssignsAndMerges) {
  // The predicate holds for columns 0 and 1, and the box's right edge, 1, matches it; the origin
  // is 1, 1.
  const int32_t a = AddTestSprite(4, 4, 1, 1, [](int32_t x, int32_t) { return x < 2; });
  // Assigning a sprite to itself keeps it whole.
  Call("sprite_assign", {a, a});
  EXPECT_EQ(Real("sprite_get_number", {a}), 1);
  EXPECT_EQ(GetSprite(a)->frames[0]->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Real("sprite_get_bbox_right", {a}), 1);
  // A deleted slot inside the table is filled by an assign, its name empty.
  const int32_t b = AddTestSprite(2, 2, 0, 0);
  // b is deleted first, so the assign fills a deleted slot inside the table, and b exists again
  // with a's origin.
  Call("sprite_delete", {b});
  Call("sprite_assign", {b, a});
  EXPECT_EQ(Real("sprite_exists", {b}), 1);
  EXPECT_EQ(Real("sprite_get_xoffset", {b}), 1);
  // A duplicate gets a new index named "__newsprite" plus that index, and keeps a's box.
  const double copy = Real("sprite_duplicate", {a});
  EXPECT_EQ(Text("sprite_get_name", {copy}), "__newsprite" + std::to_string(int(copy)));
  EXPECT_EQ(Real("sprite_get_bbox_right", {copy}), 1);
  // Merging a sprite with itself doubles its frames.
  Call("sprite_merge", {a, a});
  Call("sprite_merge", {a, a});
  EXPECT_EQ(Real("sprite_get_number", {a}), 4);
  // Merging into a sprite without frames keeps the merged frames' size.
  const int32_t big = AddTestSprite(5, 3, 0, 0);
  // A sprite made from a missing surface and then cleared has no frames; merging into it takes the
  // 5 by 3 size of the merged frames.
  const double empty = Real("sprite_create_from_surface", {-1, 0, 0, 5, 5, 0, 0, 0, 0});
  GetSprite(int32_t(empty))->Clear();
  Call("sprite_merge", {empty, big});
  EXPECT_EQ(Real("sprite_get_width", {empty}), 5);
  EXPECT_EQ(Real("sprite_get_height", {empty}), 3);
  // The alpha of a 5-frame sprite from a 2-frame one uses frames 0, 1, 0, 1, 0.
  const int32_t five = AddTestSprite(1, 1, 0, 0);
  // Two self-merges give 4 frames, and one merge with big makes 5.
  for (int i = 0; i < 2; ++i) Call("sprite_merge", {five, five});
  Call("sprite_merge", {five, big});
  ASSERT_EQ(Real("sprite_get_number", {five}), 5);
  const int32_t two = AddTestSprite(1, 1, 0, 0);
  Call("sprite_merge", {two, two});
  // Frame 0 of two is black; the alpha copy turns black into 0 and, with two frames for five,
  // cycles 0, 1, 0, 1, 0, so even frames go transparent and odd ones stay opaque.
  GetSprite(two)->frames[0]->SetPixel(0, 0, 0xFF000000u);  // black: alpha to 0
  Call("sprite_set_alpha_from_sprite", {five, two});
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(GetSprite(five)->frames[size_t(i)]->GetPixel(0, 0) >> 24, i % 2 == 0 ? 0u : 255u) << i;
  // Background copies: an assign to itself keeps the image.
  const double back = Real("background_create_color", {100, 50, 0x0000FF});
  // The colour argument 0x0000FF comes out as opaque red, so its low byte is red.
  EXPECT_EQ(GetBackground(int32_t(back))->image->GetPixel(10, 10), 0xFFFF0000u);
  // A self-assign of a background keeps its image and size.
  Call("background_assign", {back, back});
  EXPECT_EQ(Real("background_get_width", {back}), 100);
  const double dup = Real("background_duplicate", {back});
  EXPECT_EQ(Text("background_get_name", {dup}), "__newbackground" + std::to_string(int(dup)));
  EXPECT_EQ(Real("background_get_height", {dup}), 50);
  // A deleted background slot is refilled by assign and takes the source's width.
  Call("background_delete", {dup});
  Call("background_assign", {dup, back});
  EXPECT_EQ(Real("background_get_width", {dup}), 100);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ImageResources, CollisionMaskModes) {
  // Only pixels 2 to 5 of row 4 are solid. The third argument picks the box, 0 automatic, 1 full
  // image, 2 given, and arguments four to seven give left, top, right and bottom.
  const int32_t s = AddTestSprite(10, 10, 0, 0, [](int32_t x, int32_t y) { return x >= 2 && x <= 5 && y == 4; });
  struct Case {
    restest::Args args;
    double left, top, right, bottom;
  } cases[] = {
      {{s, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 4, 5, 4},       // automatic, precise
      {{s, 0, 1, 0, 0, 0, 0, 1, 0}, 0, 0, 9, 9},       // full image
      {{s, 1, 2, 1, 2, 20, 7, 1, 0}, 1, 2, 9, 7},      // given, clipped to the image
      {{s, 0, 2, 3, 3, 6, 6, 2, 0}, 3, 3, 6, 6},       // ellipse in the given box
  };
  // The given box 1, 2, 20, 7 comes back with its right edge clipped to the last column, 9.
  for (const Case& c : cases) {
    restest::Args args = c.args;
    Call("sprite_collision_mask", args);
    EXPECT_EQ(Real("sprite_get_bbox_left", {s}), c.left);
    EXPECT_EQ(Real("sprite_get_bbox_top", {s}), c.top);
    EXPECT_EQ(Real("sprite_get_bbox_right", {s}), c.right);
    EXPECT_EQ(Real("sprite_get_bbox_bottom", {s}), c.bottom);
  }
}

TEST_F(ImageResources, ColoursGradientsAndCaptures) {
  // A width of 0 is kept as 0, a gradient of width 0 comes out 1 wide, and a 1e9 by 1e9 request
  // gives width 0.
  const double zero = Real("background_create_color", {0, 50, 255});
  EXPECT_EQ(Real("background_get_width", {zero}), 0);
  // With kind 12 even the far corner (3, 2) holds the first colour, 0x0000FF, as opaque red.
  const double g = Real("background_create_gradient", {4, 3, 0x0000FF, 0xFF0000, 12});
  EXPECT_EQ(GetBackground(int32_t(g))->image->GetPixel(3, 2), 0xFFFF0000u);  // plain col1
  const double thin = Real("background_create_gradient", {0, 3, 0x0000FF, 0xFF0000, 0});
  EXPECT_EQ(Real("background_get_width", {thin}), 1);
  const double huge = Real("background_create_color", {1e9, 1e9, 255});
  EXPECT_EQ(Real("background_get_width", {huge}), 0);
  // The screen gives its part, or no image where there is no window: a new
  // resource in either case.
  const double spr = Real("sprite_create_from_screen", {0, 0, 10, 10, 1, 1, 3, 4});
  EXPECT_EQ(Real("sprite_get_number", {spr}), 1);
  EXPECT_EQ(Real("sprite_get_xoffset", {spr}), 3);
  const double bg = Real("background_create_from_screen", {0, 0, 10, 10, 0.5, 0});
  EXPECT_EQ(Real("background_exists", {bg}), 1);
  // The width must be a multiple of 10, which allows both an empty capture and the full 10-pixel
  // one.
  EXPECT_EQ(int(Real("background_get_width", {bg})) % 10, 0);
  // A surface that does not exist still yields a background.
  const double surf = Real("background_create_from_surface", {7, 0, 0, 10, 10, 0, 0});
  EXPECT_EQ(Real("background_exists", {surf}), 1);
  // A missing surface gives nothing: the frame added is empty, resampled to frame 0.
  Call("sprite_add_from_surface", {spr, 3, 0, 0, 5, 5, 0, 0});
  EXPECT_EQ(Real("sprite_get_number", {spr}), 2);
  EXPECT_EQ(GetSprite(int32_t(spr))->frames[1]->Width(), GetSprite(int32_t(spr))->frames[0]->Width());
  // None of the calls in this test reports a message.
  EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
