// 3D models: the table, replaying records as the direct calls, and the text
// files (format, round trip, the reader's faults and the atomic save).
#include <clocale>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include "graphics/model_3d.h"
#include "platform/text/user_locale.h"
#include "tests/mode3d/mode3d_fixture.h"

namespace {

namespace fs = std::filesystem;

// Returns one folder per process id under the system temp folder and creates it on each call, so a
// test can remove it with remove_all and the next call makes it again.
std::string TempFolder() {
  const fs::path dir = fs::temp_directory_path() / ("model_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir.string();
}

// Reads in binary mode so the CR LF line endings reach the comparisons unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the process's numeric locale one whose decimal point is a comma: an
// installed one, else a small one (numbers only, ASCII) compiled into the
// test folder from the system's locale sources. False when neither works.
bool UseCommaLocale() {
  // Installed locales are tried first, since setlocale returns null for a name that is not
  // available.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
  const std::string folder = TempFolder() + "/locales";
  fs::create_directories(folder);
  // The source copies the POSIX character types and defines only the numeric category, with a
  // comma as decimal point.
  std::ofstream(folder + "/comma.src") << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                       << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                       << "END LC_NUMERIC\n";
  // localedef warns (and answers 1) about the categories left out.
  const std::string make =
      "localedef -c -i " + folder + "/comma.src -f ANSI_X3.4-1968 " + folder + "/comma > /dev/null 2>&1";
  // A negative result means the shell could not run at all, so localedef's exit code is not
  // checked; success is judged by the compiled LC_NUMERIC file being there.
  if (std::system(make.c_str()) < 0 || !fs::exists(folder + "/comma/LC_NUMERIC")) return false;
  // LOCPATH makes setlocale look for "comma" in the test folder; it is unset right after so later
  // locale lookups search the usual places, while the loaded locale stays in effect.
  setenv("LOCPATH", folder.c_str(), 1);
  const bool made = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  unsetenv("LOCPATH");
  return made;
}

// Hands over exactly size() bytes, with no terminator, so the reader must stop at the end of the
// buffer.
bool Load(C3D_Model& m, const std::string& text) {
  return m.ReadModelText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Compares the sizes first, then the raw pixels at 4 bytes each; the size_t products keep a large
// width times height from overflowing int.
bool SameImage(const TBitmap32& a, const TBitmap32& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::memcmp(a.Pixels(), b.Pixels(), size_t(a.Width()) * size_t(a.Height()) * 4) == 0;
}

// One record of every kind, positions relative to the model's origin.
C3D_Model EveryKind() {
  // Each record matches one call in EveryKindDirect, in the same order: kind 0 with value 4 stands
  // for Begin3DPrimitive(4, ...), kinds 2 to 9 for the eight vertex calls, 1 for End3DPrimitive
  // and 10 to 15 for the six shapes. The texture is not stored in the records; DrawModel is given
  // it.
  C3D_Model m;
  m.AddModelRecord(0, {4});
  m.AddModelRecord(2, {0, 0, 0});
  m.AddModelRecord(3, {20, 0, 0, 0x00FF00, 1});
  m.AddModelRecord(4, {0, 20, 0, 0.5, 0.5});
  m.AddModelRecord(5, {20, 20, 0, 1, 1, 0x0000FF, 0.5});
  m.AddModelRecord(6, {40, 0, 0, 0, 0, -1});
  m.AddModelRecord(7, {40, 20, 0, 0, 0, -1, 0xFF0000, 1});
  m.AddModelRecord(8, {0, 40, 0, 0, 0, -1, 0.25, 0.75});
  m.AddModelRecord(9, {20, 40, 0, 0, 0, -1, 1, 0, 0xFFFF00, 1});
  m.AddModelRecord(1, {});
  m.AddModelRecord(10, {50, 5, 0, 60, 15, 10, 2, 2});
  m.AddModelRecord(11, {5, 50, 0, 15, 60, 10, 1, 1, 1, 6});
  m.AddModelRecord(12, {20, 50, 0, 30, 60, 10, 1, 1, 0, 5});
  m.AddModelRecord(13, {35, 50, 0, 45, 60, 10, 1, 1, 8});
  m.AddModelRecord(14, {50, 50, 0, 60, 55, 10, 1, 1});
  m.AddModelRecord(15, {45, 25, 0, 60, 40, 5, 3, 3});
  m.AddModelRecord(16, {0, 0, 0, 64, 64, 64});  // no such kind: skipped
  return m;
}

// The same drawing as EveryKind through the direct calls, moved by (x, y, z).
void EveryKindDirect(int32_t tex, double x, double y, double z) {
  // Only positions are moved by (x, y, z); normals, colours and texture coordinates stay as in the
  // records. For example, record 3's {20, 0, 0, ...} becomes (x + 20, y, z).
  Begin3DPrimitive(4, tex);
  Add3DVertex(x, y, z);
  Add3DVertexColor(x + 20, y, z, 0x00FF00, 1);
  Add3DVertexTexture(x, y + 20, z, 0.5, 0.5);
  Add3DVertexTextureColor(x + 20, y + 20, z, 1, 1, 0x0000FF, 0.5);
  Add3DVertexNormal(x + 40, y, z, 0, 0, -1);
  Add3DVertexNormalColor(x + 40, y + 20, z, 0, 0, -1, 0xFF0000, 1);
  Add3DVertexNormalTexture(x, y + 40, z, 0, 0, -1, 0.25, 0.75);
  Add3DVertexNormalTextureColor(x + 20, y + 40, z, 0, 0, -1, 1, 0, 0xFFFF00, 1);
  End3DPrimitive();
  Draw3DBlock(x + 50, y + 5, z, x + 60, y + 15, z + 10, tex, 2, 2);
  Draw3DCylinder(x + 5, y + 50, z, x + 15, y + 60, z + 10, tex, 1, 1, true, 6);
  Draw3DCone(x + 20, y + 50, z, x + 30, y + 60, z + 10, tex, 1, 1, false, 5);
  Draw3DEllipsoid(x + 35, y + 50, z, x + 45, y + 60, z + 10, tex, 1, 1, 8);
  Draw3DWall(x + 50, y + 50, z, x + 60, y + 55, z + 10, tex, 1, 1);
  Draw3DFloor(x + 45, y + 25, z, x + 60, y + 40, z + 5, tex, 3, 3);
}

}  // namespace

TEST(ModelTable, DestroyedSlotsAreReusedLowestFirstAndBadIndicesIgnored) {
  // The table is reset on entry and on exit, so the expected slot numbers do not depend on other
  // tests.
  ResetModelTable();
  EXPECT_EQ(CreateModel(), 0);
  EXPECT_EQ(CreateModel(), 1);
  EXPECT_EQ(CreateModel(), 2);
  DestroyModel(0);
  DestroyModel(2);
  EXPECT_EQ(GetModel(0), nullptr);
  EXPECT_NE(GetModel(1), nullptr);
  // The freed slots are filled lowest first: 0, then 2. Only after that is a new slot, 3,
  // appended.
  EXPECT_EQ(CreateModel(), 0);
  EXPECT_EQ(CreateModel(), 2);
  EXPECT_EQ(CreateModel(), 3);
  // The out-of-range indices are ignored. GetModel(4) is null because only slots 0 to 3 are in
  // use.
  DestroyModel(-1);
  DestroyModel(99);
  EXPECT_EQ(GetModel(-1), nullptr);
  EXPECT_EQ(GetModel(4), nullptr);
  ResetModelTable();
  EXPECT_EQ(CreateModel(), 0);
  ResetModelTable();
}

TEST(ModelFile, ValuesAreWrittenWithFourDecimalsAndAtMostTenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0.0000"},
      {1.5, "1.5000"},
      {-2, "-2.0000"},
      {0.00004, "0.0000"},
      {-0.00004, "0.0000"},
      {0.00005, "0.0001"},
      {123.456789, "123.4568"},
      {999999.12346, "999999.1235"},
      {1234567.891, "1234567.8910"},
      {12345678.126, "12345678.1300"},
      {-123456789.56, "-123456789.6000"},
      {1234567890.4, "1234567890.0000"},
      {1e10, "10000000000.0000"},
      {-123456789012.7, "-123456789013.0000"},
      {1e20, "100000000000000000000.0000"},
  };
  // The cases fix the rule: round to four decimals, but keep at most ten significant digits while
  // still writing four decimal places. For example, 12345678.126 has eight integer digits, so it
  // keeps two decimals, 12345678.13, written as "12345678.1300". Integer parts longer than ten
  // digits are kept whole, as 1e20 shows. A value that rounds to zero, such as -0.00004, is
  // written without a sign.
  for (const auto& c : cases) EXPECT_EQ(FormatModelValue(c.value), c.text) << c.value;
}

// Values with no decimal form are written as numbers the reader takes back.
TEST(ModelFile, NanAndInfinitiesAreWrittenAsNumbersThatReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  C3D_Model m;
  m.AddModelRecord(2, {std::nan(""), inf, -inf});
  const std::string text = m.ModelText();
  C3D_Model back;
  ASSERT_TRUE(back.ReadModelText(reinterpret_cast<const uint8_t*>(text.data()), text.size())) << text;
  // NaN comes back as 0, and the infinities as the largest finite double with their sign.
  EXPECT_EQ(back.Record(0).values[0], 0.0);
  EXPECT_EQ(back.Record(0).values[1], std::numeric_limits<double>::max());
  EXPECT_EQ(back.Record(0).values[2], -std::numeric_limits<double>::max());
  // Writing the read-back model gives the same text, so these values keep one written form.
  EXPECT_EQ(back.ModelText(), text);
}

// What the model fuzz target demands of any bytes, over its seeds: the count
// stays within the ceiling, and a model that loads writes a text that loads
// back and writes the same text again.
TEST(ModelFile, TheFuzzSeedsKeepTheFuzzTargetsRules) {
  // Counting the seeds makes the test fail, rather than pass, when fewer than six files are read.
  int32_t seeds = 0;
  for (const auto& entry : fs::directory_iterator(std::string(TEST_DATA_DIR) + "/../../fuzz/corpus/model_fuzz")) {
    const std::string bytes = ReadFile(entry.path().string());
    C3D_Model model;
    const bool loaded = model.ReadModelText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++seeds;
    // The count is checked even when loading fails, because a failed load can leave the declared
    // number of records in the model.
    EXPECT_LE(model.Count(), 1000000) << entry.path();
    if (!loaded) continue;
    const std::string text = model.ModelText();
    C3D_Model back;
    ASSERT_TRUE(back.ReadModelText(reinterpret_cast<const uint8_t*>(text.data()), text.size())) << entry.path();
    // The second text must equal the first: once a model is written, its text stays fixed through
    // a read and write.
    EXPECT_EQ(back.ModelText(), text) << entry.path();
  }
  EXPECT_GE(seeds, 6);
}

TEST(ModelFile, TheTextHoldsVersionCountAndOneCrLfLinePerRecord) {
  C3D_Model m;
  m.AddModelRecord(0, {5});
  m.AddModelRecord(3, {1.25, -2, 3, 255, 0.5});
  m.AddModelRecord(1, {});
  // The first line is 100, the second the record count. Each record is written as its kind
  // followed by all ten values, and values that were not given are written as zero.
  EXPECT_EQ(m.ModelText(),
            "100\r\n3\r\n"
            "0 5.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n"
            "3 1.2500 -2.0000 3.0000 255.0000 0.5000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n"
            "1 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n");
}

TEST(ModelFile, SaveAndLoadRoundTripUnderAnyLocale) {
  const std::string path = TempFolder() + "/round.d3d";
  C3D_Model m = EveryKind();
  // Large and fractional values check that digits are not grouped or localised either.
  m.AddModelRecord(2, {1e10, -98765432109.0, 0.1234});
  // Neither the user's separator nor the process locale reaches the file.
  platform::SetUserDecimalSeparator(",");
  const std::string old_locale = std::setlocale(LC_NUMERIC, nullptr);
  const bool comma_locale = UseCommaLocale();
  if (comma_locale) ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
  ASSERT_TRUE(m.SaveModel(path));
  C3D_Model back;
  // This record must be gone after the load, or the count comparison fails.
  back.AddModelRecord(2, {7});  // loading replaces what was there
  const bool loaded = back.LoadModel(path);
  // Both settings are restored before any ASSERT, since an ASSERT returns early and would leave
  // the comma in effect for later tests.
  std::setlocale(LC_NUMERIC, old_locale.c_str());
  platform::SetUserDecimalSeparator("");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(ReadFile(path).find(','), std::string::npos);
  ASSERT_EQ(back.Count(), m.Count());
  for (int32_t i = 0; i < m.Count(); ++i) {
    EXPECT_EQ(back.Record(i).kind, m.Record(i).kind) << i;
    // The tolerance is half of the last written decimal place, 0.0001.
    for (int v = 0; v < 10; ++v) EXPECT_NEAR(back.Record(i).values[v], m.Record(i).values[v], 5e-5) << i << " " << v;
  }
  fs::remove_all(TempFolder());
  // The skip comes after the checks, so the user-separator part has still been run and verified.
  if (!comma_locale) GTEST_SKIP() << "checked under the user's comma only: no locale with a decimal comma here";
}

TEST(ModelFile, TheReaderIsLenientInSpacingAndStrictInNumbers) {
  C3D_Model m;
  // Tabs, LF alone, leading blanks, "+", exponents and trailing text on a line.
  ASSERT_TRUE(Load(m, "  100 trailing\n\t+2\n2\t1.5e1 -2 .5 0 0 0 0 0 0 7. ignored\n\n 11 1 2 3 4 5 6 7 8 1 6"));
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Record(0).values[0], 15.0);
  EXPECT_EQ(m.Record(0).values[2], 0.5);
  EXPECT_EQ(m.Record(0).values[9], 7.0);
  EXPECT_EQ(m.Record(1).kind, 11);
  EXPECT_EQ(m.Record(1).values[9], 6.0);

  const struct {
    const char* what;
    std::string text;
    int32_t count;  // what the model holds afterwards
  } failures[] = {
      {"another version", "101\r\n0\r\n", 0},
      {"no version", "", 0},
      {"a version that does not read", "1e2\r\n0\r\n", 0},
      {"no count", "100\r\n", 0},
      {"a negative count", "100\r\n-1\r\n", 0},
      {"a count above the ceiling", "100\r\n2000000000\r\n1 0 0 0 0 0 0 0 0 0 0\r\n", 0},
      {"a count more than the file holds", "100\r\n1000\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", 1000},
      {"the ceiling itself, no records", "100\r\n1000000\r\n", 1000000},
      {"a count beyond 32 bits", "100\r\n99999999999\r\n", 0},
      {"a comma as decimal point",
       "100\r\n2\r\n2 1 2 3 0 0 0 0 0 0 0\r\n2 1,5 2 3 0 0 0 0 0 0 0\r\n", 2},
      {"a name for a number", "100\r\n1\r\n2 inf 0 0 0 0 0 0 0 0 0\r\n", 1},
      {"a record cut short", "100\r\n2\r\n2 1 2 3 0 0 0 0 0 0 0\r\n2 1 2 3 0 0 0 0 0 0\r\n", 2},
      {"a fractional kind", "100\r\n1\r\n2.5 1 2 3 0 0 0 0 0 0 0\r\n", 1},
  };
  // The same model is reused, so each load must drop what the previous case left. The expected
  // counts show that a count that reads is applied before the records fail, while a count that is
  // rejected leaves the model empty.
  for (const auto& f : failures) {
    EXPECT_FALSE(Load(m, f.text)) << f.what;
    EXPECT_EQ(m.Count(), f.count) << f.what;
  }
  // The records read before the fault stay, the rest are zero.
  ASSERT_FALSE(Load(m, "100\r\n1000\r\n2 1 2 3 0 0 0 0 0 0 0\r\n"));
  ASSERT_EQ(m.Count(), 1000);
  EXPECT_EQ(m.Record(0).values[2], 3.0);
  EXPECT_EQ(m.Record(999).kind, 0);
  // The bad value is in the second record: its kind is kept, its values are zero from the fault
  // on, and the third record is not read.
  ASSERT_FALSE(Load(m, "100\r\n3\r\n2 1 2 3 0 0 0 0 0 0 0\r\n2 x 0 0 0 0 0 0 0 0 0\r\n2 4 5 6 0 0 0 0 0 0 0\r\n"));
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.Record(0).values[2], 3.0);
  EXPECT_EQ(m.Record(1).kind, 2);
  EXPECT_EQ(m.Record(1).values[0], 0.0);
  EXPECT_EQ(m.Record(2).kind, 0);
  EXPECT_EQ(m.Record(2).values[0], 0.0);

  // A file that cannot be opened also empties the model, which held three records before.
  EXPECT_FALSE(m.LoadModel(TempFolder() + "/missing.d3d"));
  EXPECT_EQ(m.Count(), 0);
  fs::remove_all(TempFolder());
}

TEST(ModelFile, AFailedSaveLeavesTheOldFileWhole) {
  const std::string path = TempFolder() + "/keep.d3d";
  C3D_Model small;
  small.AddModelRecord(2, {1, 2, 3});
  ASSERT_TRUE(small.SaveModel(path));
  const std::string before = ReadFile(path);
  C3D_Model big;
  for (int i = 0; i < 2000; ++i) big.AddModelRecord(2, {double(i), 0, 0});
  // A file size limit makes the write fail part way.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  // The one-record file fits in 4096 bytes; the 2000 records of the big model take far more, so
  // its write stops part way.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool saved = big.SaveModel(path);
  // The limit is restored before the EXPECTs, so later file writes are not cut short.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path), before);
  size_t files = 0;
  // Only keep.d3d may remain in the folder; a temporary file from the failed save would raise the
  // count.
  for (const auto& entry : fs::directory_iterator(TempFolder())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
  fs::remove_all(TempFolder());
}

TEST_F(Gl3DTest, AModelReplaysAsTheDirectCallsMovedByItsPosition) {
  UseRegion(96, 96);
  ASSERT_TRUE(Set3DMode(true));
  SetLighting(true);
  DefineDirectionLight(0, 0xFFFFFF, 0.3, 0.5, 1);
  EnableLight(0, true);
  SetDrawColor(0xC0E0FF);
  const int32_t tex = MakeTexture(2, 2, {Opaque(0xFF8000), Opaque(0x00FF00), Opaque(0x0080FF), Opaque(0xFFFFFF)});
  ASSERT_GE(tex, 0);
  const C3D_Model model = EveryKind();
  // The comparison is run textured and untextured, since the texture is passed to every call in
  // both paths.
  for (int32_t texture : {tex, -1}) {
    ClearDrawingArea(0x101010);
    ClearDepthBuffer();
    // The model's offset (17, 9, 30) matches the one given to EveryKindDirect, so both images must
    // be equal.
    model.DrawModel(texture, 17, 9, 30);
    const TBitmap32 replayed = ReadRegion();
    ClearDrawingArea(0x101010);
    ClearDepthBuffer();
    EveryKindDirect(texture, 17, 9, 30);
    EXPECT_TRUE(SameImage(ReadRegion(), replayed)) << "texture " << texture;
    if (texture == -1) {
      // Untextured: the block's face shows a single colour where a texture
      // would differ across it.
      EXPECT_EQ(Rgb(70, 17), Rgb(74, 21));
    }
  }
  FreeTexture(tex);
}

TEST_F(Gl3DTest, AModelWithoutItsEndLeavesThePrimitiveOpen) {
  C3D_Model m;
  m.AddModelRecord(0, {5});
  m.AddModelRecord(2, {1, 2, 3});
  m.AddModelRecord(2, {4, 5, 6});
  m.AddModelRecord(2, {7, 8, 9});
  // The draw counter is recorded first, so the check shows that DrawModel issued no draw for an
  // unended primitive.
  const int64_t draws = Last3DDraw().draws;
  m.DrawModel(-1, 100, 0, 0);
  EXPECT_EQ(Last3DDraw().draws, draws) << "nothing drawn yet";
  EXPECT_EQ(g_render3d.primitive_kind, 5);
  EXPECT_EQ(g_render3d.primitive_count, 3);
  // The offset is added to the stored position: 7 + 100 = 107.
  EXPECT_FLOAT_EQ(Collected3DVertices()[2].x, 107.0f);
  // This vertex joins the model's three, and this End3DPrimitive closes the primitive that the
  // model opened.
  Add3DVertex(0, 0, 0);
  End3DPrimitive();
  EXPECT_EQ(Last3DDraw().primitive_count, 2);
}
