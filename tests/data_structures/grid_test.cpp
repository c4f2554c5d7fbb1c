// The grid as the game's code uses it: cells cut to the grid, rectangles in
// either corner order, disks by cell centres, combinations of kinds, copies
// between and within grids, statistics, searches, shuffles, and sizes it
// refuses without harm.
#include <string>

#include "structures/data_structures.h"
#include "script/operators.h"
#include "script/random.h"
#include "tests/support/fixtures/ds_fixture.h"

namespace dstest {
namespace {

// The cells of grid g as rows of text, '.' for real 0, the real's digits or
// the string otherwise, cells separated by spaces.
constexpr const char* kPicture =
    "s = ''; for (y = 0; y < ds_grid_height(g); y += 1) { for (x = 0; x < ds_grid_width(g); x += 1) {"
    " v = ds_grid_get(g, x, y); if (is_string(v)) s += v; else if (v == 0) s += '.'; else s += string(v);"
    " s += ' '; } s += '|'; } return s;";

TEST_F(DsTest, CellsOutsideTheGridAreNeitherReadNorWritten) {
  Exec("g = ds_grid_create(3, 2);");
  EXPECT_EQ(Real("return ds_grid_width(g) * 10 + ds_grid_height(g);"), 32);
  Exec("ds_grid_set(g, 3, 0, 5); ds_grid_set(g, 0, -1, 5); ds_grid_set(g, 2, 1, 5);");
  // Writes at x 3 and y -1 fall outside the 3 by 2 grid and are dropped, so only cell (2, 1) takes
  // the 5.
  EXPECT_EQ(Text(kPicture), ". . . |. . 5 |");
  EXPECT_EQ(Real("return ds_grid_get(g, 3, 0) + ds_grid_get(g, 0, -1);"), 0);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DsTest, RectanglesTakeCornersInEitherOrderAndAreCut) {
  Exec("g = ds_grid_create(4, 3); ds_grid_set_region(g, 2, 2, 0, 0, 1); ds_grid_add_region(g, 1, -5, 9, 1, 1);"
       "ds_grid_set_region(g, 5, 5, 9, 9, 7);");
  // The first rectangle, with corners (2, 2) and (0, 0), fills columns 0 to 2 of every row. The
  // added one is cut to columns 1 to 3 and rows 0 to 1, whose cells gain 1. The last rectangle
  // lies wholly outside the grid.
  EXPECT_EQ(Text(kPicture), "1 2 2 1 |1 2 2 1 |1 1 1 . |");
}

TEST_F(DsTest, CombiningFollowsTheKinds) {
  Exec("g = ds_grid_create(2, 1); ds_grid_set(g, 1, 0, 'b'); ds_grid_add_region(g, 0, 0, 1, 0, 'x');");
  // A string added to a real 0 replaces it, and added to the string 'b' it is appended, giving
  // 'bx'.
  EXPECT_EQ(Text(kPicture), "x bx |");
  Exec("ds_grid_multiply_region(g, 0, 0, 1, 0, 'y'); ds_grid_multiply(g, 0, 0, 3); ds_grid_add(g, 1, 0, 2);");
  // Multiplying by a string, or multiplying a string cell, changes nothing.
  EXPECT_EQ(Text(kPicture), "x 2 |");  // adding a real to a string cell sets it
  Exec("ds_grid_set(g, 0, 0, 4); ds_grid_multiply(g, 0, 0, 2.5); ds_grid_add(g, 0, 0, -1);");
  EXPECT_EQ(Real("return ds_grid_get(g, 0, 0);"), 9);
}

TEST_F(DsTest, DisksHoldTheCellsWhoseCentresLieWithin) {
  Exec("g = ds_grid_create(4, 4); ds_grid_set_disk(g, 1, 1, 1, 1);");
  // A cell counts when its distance from the centre is at most the radius, with cell (x, y) at
  // point (x, y). Radius 1 round (1, 1) takes the four neighbours at distance 1 but not the
  // diagonals at about 1.41.
  EXPECT_EQ(Text(kPicture), ". 1 . . |1 1 1 . |. 1 . . |. . . . |");
  Exec("ds_grid_clear(g, 0); ds_grid_set_disk(g, 1, 1, 0, 1); ds_grid_set_disk(g, 0.5, 0.5, 0, 2);");
  // Radius 0 takes only a cell at the exact centre, so (1, 1) gets 1 and the disk at (0.5, 0.5)
  // touches nothing.
  EXPECT_EQ(Text(kPicture), ". . . . |. 1 . . |. . . . |. . . . |");
  // A disk partly outside is cut; one far outside or of negative radius
  // changes nothing.
  Exec("ds_grid_clear(g, 0); ds_grid_add_disk(g, 0, 0, 1.5, 2); ds_grid_add_disk(g, -50, 2, 3, 9);"
       "ds_grid_add_disk(g, 1, 1, -1, 9); ds_grid_multiply_disk(g, 0, 0, 1, 3);");
  // Radius 1.5 round (0, 0) reaches (1, 1) at about 1.41, so four cells hold 2. The product over
  // radius 1 then triples all of them but (1, 1).
  EXPECT_EQ(Text(kPicture), "6 6 . . |6 2 . . |. . . . |. . . . |");
  EXPECT_EQ(Real("return ds_grid_get_disk_sum(g, 0, 0, 1.5);"), 20);
  EXPECT_EQ(Real("return ds_grid_get_disk_mean(g, 0, 0, 1);"), 6);
  EXPECT_EQ(Real("return ds_grid_get_disk_max(g, 3, 3, 0.5) + ds_grid_get_disk_min(g, 3, 3, 0.5);"), 0);
}

TEST_F(DsTest, StatisticsCountRealCellsFromFixedStarts) {
  Exec("g = ds_grid_create(2, 2); ds_grid_clear(g, 'text');");
  EXPECT_EQ(Real("return ds_grid_get_sum(g, 0, 0, 1, 1) + ds_grid_get_mean(g, 0, 0, 1, 1);"), 0);
  // With no real cell, the maximum keeps its starting value -100000000 and the minimum keeps
  // 100000000, while sum and mean give 0.
  EXPECT_EQ(Real("return ds_grid_get_max(g, 0, 0, 1, 1);"), -100000000);
  EXPECT_EQ(Real("return ds_grid_get_min(g, 0, 0, 1, 1);"), 100000000);
  Exec("ds_grid_clear(g, -200000000); ds_grid_set(g, 1, 1, 'x');");
  // Reals below the starting maximum never replace it, so cells of -200000000 still answer
  // -100000000.
  EXPECT_EQ(Real("return ds_grid_get_max(g, 0, 0, 1, 1);"), -100000000);
  EXPECT_EQ(Real("return ds_grid_get_min(g, 0, 0, 1, 1);"), -200000000);
  Exec("ds_grid_set_region(g, 0, 0, 1, 1, 3); ds_grid_set(g, 1, 1, 'x');");
  // The mean divides by the real cells only, 9 over 3 giving 3. Corners (1, 1) and (0, 0) cover
  // all four cells for a sum of 9, so the result is 3 + 90.
  EXPECT_EQ(Real("return ds_grid_get_mean(g, 0, 0, 1, 1) + ds_grid_get_sum(g, 1, 1, 0, 0) * 10;"), 93);
}

TEST_F(DsTest, SearchesFindTheFirstCellColumnByColumn) {
  Exec("g = ds_grid_create(4, 4); ds_grid_set(g, 2, 0, 'v'); ds_grid_set(g, 0, 3, 'v'); ds_grid_set(g, 3, 3, 0.5);");
  // Columns are searched before rows, so 'v' at (0, 3) is found before 'v' at (2, 0), giving 0 *
  // 10 + 3.
  EXPECT_EQ(Real("return ds_grid_value_x(g, 0, 0, 3, 3, 'v') * 10 + ds_grid_value_y(g, 0, 0, 3, 3, 'v');"), 3);
  EXPECT_EQ(Real("return ds_grid_value_exists(g, 0, 0, 3, 3, 'v');"), 1);
  EXPECT_EQ(Real("return ds_grid_value_exists(g, 0, 0, 3, 3, 'w') + ds_grid_value_x(g, 0, 0, 3, 3, 'w');"), 0);
  EXPECT_EQ(Real("return ds_grid_value_exists(g, 0, 0, 1, 3, 0.50000001);"), 0);
  EXPECT_EQ(Real("return ds_grid_value_disk_x(g, 3, 3, 0, 0.500000001) * 10 + ds_grid_value_disk_y(g, 3, 3, 0, 0.5);"),
            33);
  // The nearest 'v', at (2, 0), lies 2 from (0, 0), outside radius 1.9.
  EXPECT_EQ(Real("return ds_grid_value_disk_exists(g, 0, 0, 1.9, 'v');"), 0);
}

TEST_F(DsTest, GridRegionCopiesReadTheSourceBeforeWriting) {
  Exec("g = ds_grid_create(5, 1); for (i = 0; i < 5; i += 1) ds_grid_set(g, i, 0, i + 1);"
       "ds_grid_set_grid_region(g, g, 0, 0, 2, 0, 1, 0);");
  // Copying columns 0 to 2 into column 1 of the same grid uses the values from before the copy. So
  // 1 2 3 lands whole rather than 1 repeating.
  EXPECT_EQ(Text(kPicture), "1 1 2 3 5 |");
  Exec("for (i = 0; i < 5; i += 1) ds_grid_set(g, i, 0, i + 1); ds_grid_set_grid_region(g, g, 2, 0, 4, 0, 0, 0);");
  EXPECT_EQ(Text(kPicture), "3 4 5 4 5 |");
  // Corners (-3, 0) and (5, 0) placed at -2: source column 2 lands in column 0.
  Exec("src = ds_grid_create(6, 1); for (i = 0; i < 6; i += 1) ds_grid_set(src, i, 0, 10 + i);"
       "ds_grid_clear(g, 0); ds_grid_set_grid_region(g, src, -3, 0, 5, 0, -2, 0);");
  // The source corners are cut to columns 0 to 5 first, and that cut rectangle starts at column
  // -2. So source columns 2 to 5 fill columns 0 to 3, and column 4 stays 0.
  EXPECT_EQ(Text(kPicture), "12 13 14 15 . |");
  Exec("ds_grid_add_grid_region(g, src, 0, 0, 0, 0, 4, 0); ds_grid_multiply_grid_region(g, src, 1, 0, 1, 0, 0, 0);");
  // Source column 0 adds 10 to column 4's 0, and source column 1 multiplies 12 by 11 into 132.
  EXPECT_EQ(Text(kPicture), "132 13 14 15 10 |");
  Exec("ds_grid_set_grid_region(g, 99, 0, 0, 0, 0, 0, 0);");
  // A source that is not a grid gives one error.
  EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(DsTest, ResizeKeepsTheOverlapAndCopyTakesTheSize) {
  Exec("g = ds_grid_create(3, 3); for (i = 0; i < 9; i += 1) ds_grid_set(g, i mod 3, i div 3, i + 1);"
       "ds_grid_resize(g, 2, 4);");
  // Resizing to 2 by 4 keeps the overlapping 2 by 3 cells and fills the new row with 0.
  EXPECT_EQ(Text(kPicture), "1 2 |4 5 |7 8 |. . |");
  Exec("h = ds_grid_create(1, 1); ds_grid_copy(h, g); ds_grid_set(g, 0, 0, 'changed'); g = h;");
  EXPECT_EQ(Text(kPicture), "1 2 |4 5 |7 8 |. . |");
}

TEST_F(DsTest, ShuffleKeepsTheValuesAndDrawsFourNumbersPerRound) {
  Exec("g = ds_grid_create(2, 2); ds_grid_set(g, 0, 0, 1); ds_grid_set(g, 1, 0, 2); ds_grid_set(g, 0, 1, 3);"
       "ds_grid_set(g, 1, 1, 4); random_set_seed(7); ds_grid_shuffle(g);");
  uint32_t seed = 7;
  for (int i = 0; i < 128; ++i) seed = seed * 134775813u + 1u;
  // Shuffling the 2 by 2 grid advances the generator 128 times from seed 7, each step being seed *
  // 134775813 + 1 modulo 2^32.
  EXPECT_EQ(GetRandomSeed(), seed);
  // The values survive: sum 10, min 1 and max 4 give 1000 + 10 + 4.
  EXPECT_EQ(Real("return ds_grid_get_sum(g, 0, 0, 1, 1) * 100 + ds_grid_get_min(g, 0, 0, 1, 1) * 10"
                 " + ds_grid_get_max(g, 0, 0, 1, 1);"),
            1014);
}

// Sizes that cannot be right are refused with a message; the table and any
// grid stay as they were.
TEST_F(DsTest, BadGridSizesAreRefusedWithoutHarm) {
  Exec("g = ds_grid_create(2, 2); ds_grid_set(g, 1, 1, 'kept');");
  const std::string before = Text("return ds_grid_write(g);");
  for (const char* bad : {"ds_grid_create(-1, 5)", "ds_grid_create(5, -1)", "ds_grid_create(100000, 100000)",
                          "ds_grid_create(4294967297, 1)", "ds_grid_resize(g, -2, 2)", "ds_grid_resize(g, 1, 1000000000000)"}) {
    // Refused creates answer -1 and refused resizes answer 0.
    EXPECT_EQ(Real(std::string("return ") + bad + ";"), std::string(bad).find("create") != std::string::npos ? -1 : 0)
        << bad;
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u) << bad;
    EXPECT_NE(errors[0].find("Grid size is invalid."), std::string::npos) << errors[0];
  }
  EXPECT_EQ(Text("return ds_grid_write(g);"), before);
  // Zero sizes are allowed. The 0 by 3 grid gets index 1, since the refused creates took no index.
  EXPECT_EQ(Real("return ds_grid_create(0, 3);"), 1);
  EXPECT_EQ(Real("ds_grid_resize(1, 2, 0); return ds_grid_width(1) * 10 + ds_grid_height(1);"), 20);
}

// Appending a grid's strings to themselves doubles them each time; past the
// language's longest string the cell stays and the error says why.
TEST_F(DsTest, AppendedStringsStopAtTheLongestString) {
  g_script.max_string_length = 8;
  Exec("g = ds_grid_create(2, 1); ds_grid_set(g, 0, 0, 'abc'); ds_grid_add_grid_region(g, g, 0, 0, 0, 0, 0, 0);");
  // 'abc' doubled is 6 characters, within the limit of 8.
  EXPECT_EQ(Text("return ds_grid_get(g, 0, 0);"), "abcabc");
  Exec("ds_grid_add_grid_region(g, g, 0, 0, 0, 0, 0, 0); ds_grid_add(g, 1, 0, 'fits');");
  // Doubling again would give 12 characters, so the cell keeps 'abcabc' and one error is raised.
  // The 'fits' added to a real 0 replaces it without an error.
  EXPECT_EQ(Text("return ds_grid_get(g, 0, 0);"), "abcabc");
  EXPECT_EQ(Text("return ds_grid_get(g, 1, 0);"), "fits");
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("String too long."), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace dstest
