// Variable lists, their saved form and the globals block.
#include "base/stream.h"
#include "script/variable_list.h"
#include "tests/support/fixtures/lang_fixture.h"

using langtest::LangTest;

namespace {

// User-variable ids used directly as list keys, with no name lookup.
constexpr int32_t kA = 100000;
constexpr int32_t kB = 100001;

// An element index is row * kArrayRowSize + column. Writing index 3 makes row 0 hold exactly 4
// elements, 0 to 3, with the unwritten ones 0, so reading index 4 fails. Writing index
// kArrayRowSize makes row 1 with one element and leaves row 0 empty, so reading index 5 fails.
// Index 0 writes the plain value and leaves the rows alone.
TEST_F(LangTest, ArrayRowsGrowToExactlyTheIndexWritten) {
  CVariableList list;
  list.SetValue(kA, 3, RValue(9.0));
  ASSERT_EQ(list.count(), 1);
  const RVariable& a = list.variable(0);
  EXPECT_EQ(a.value.real, 0);
  ASSERT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.rows[0].size(), 4u);
  RValue v;
  EXPECT_TRUE(list.GetValue(kA, 2, v));
  EXPECT_EQ(v.real, 0);
  EXPECT_TRUE(list.GetValue(kA, 3, v));
  EXPECT_EQ(v.real, 9);
  EXPECT_FALSE(list.GetValue(kA, 4, v));

  list.SetValue(kB, kArrayRowSize, RValue("x"));
  const RVariable& b = list.variable(1);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_TRUE(b.rows[0].empty());
  EXPECT_EQ(b.rows[1].size(), 1u);
  EXPECT_FALSE(list.GetValue(kB, 5, v));
  EXPECT_TRUE(list.GetValue(kB, kArrayRowSize, v));
  EXPECT_EQ(v.Str(), "x");

  // Plain value and elements are independent.
  list.SetValue(kA, 0, RValue(1.0));
  EXPECT_EQ(list.variable(0).rows[0].size(), 4u);
  EXPECT_TRUE(list.GetValue(kA, 3, v));
  EXPECT_EQ(v.real, 9);

  // Declare keeps an existing value and makes a new one real 0.
  list.Declare(kA);
  list.Declare(kB + 5);
  EXPECT_TRUE(list.GetValue(kA, 0, v));
  EXPECT_EQ(v.real, 1);
  EXPECT_TRUE(list.GetValue(kB + 5, 0, v));
  EXPECT_EQ(v.real, 0);

  // A failed read leaves the value alone unless missing reads count as 0.
  RValue untouched("keep");
  EXPECT_FALSE(list.GetValue(kB + 9, 0, untouched));
  EXPECT_EQ(untouched.Str(), "keep");
  g_settings.uninitialised_zero = true;
  EXPECT_TRUE(list.GetValue(kB + 9, 0, untouched));
  EXPECT_TRUE(untouched.IsReal());
  EXPECT_EQ(untouched.real, 0);
}

// An empty list saves as 8 bytes: a version integer and a count. The array index 2 * kArrayRowSize
// + 1 makes row 2 two elements long, index 3 makes row 0 four long, and row 1 stays empty between
// them. Remaining() of 0 shows the load consumed every saved byte.
TEST_F(LangTest, VariableListSavedFormRoundTrips) {
  CVariableList empty;
  CStream s0;
  empty.SaveToStream(s0);
  EXPECT_EQ(s0.Size(), 8u);

  CVariableList list;
  list.SetValue(kA, 0, RValue("plain"));
  list.SetValue(kB, 2 * kArrayRowSize + 1, RValue(2.5));
  list.SetValue(kB, 3, RValue("e"));
  CStream s;
  list.SaveToStream(s);
  s.SetPosition(0);
  CVariableList back;
  back.SetValue(kB + 7, 0, RValue(1.0));  // loading replaces what was there
  ASSERT_TRUE(back.LoadFromStream(s));
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.variable(0).value.Str(), "plain");
  const RVariable& b = back.variable(1);
  ASSERT_EQ(b.rows.size(), 3u);
  EXPECT_EQ(b.rows[0].size(), 4u);
  EXPECT_TRUE(b.rows[1].empty());
  EXPECT_EQ(b.rows[2].size(), 2u);
  EXPECT_EQ(b.rows[2][1].real, 2.5);
  EXPECT_EQ(s.Remaining(), 0u);
}

// A foreign version is not an error. Load returns true, empties the list, and reads only the
// version, so the 4-byte count is left unread. A negative or huge count, or a huge row count,
// fails the load and still leaves the list empty.
TEST_F(LangTest, VariableListRejectsForeignVersionsAndImpossibleCounts) {
  CStream foreign;
  foreign.WriteInteger(441);
  foreign.WriteInteger(1);
  foreign.SetPosition(0);
  CVariableList list;
  list.SetValue(kA, 0, RValue(1.0));
  EXPECT_TRUE(list.LoadFromStream(foreign));
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(foreign.Remaining(), 4u);

  for (int32_t count : {-1, 1000000000}) {
    CStream huge;
    huge.WriteInteger(kVariableListVersion);
    huge.WriteInteger(count);
    huge.SetPosition(0);
    EXPECT_FALSE(list.LoadFromStream(huge));
    EXPECT_EQ(list.count(), 0);
  }
  CStream rows;
  rows.WriteInteger(kVariableListVersion);
  rows.WriteInteger(1);
  rows.WriteInteger(kA);
  rows.WriteInteger(0);
  rows.WriteReal(0);
  rows.WriteString("");
  rows.WriteInteger(2000000000);
  rows.SetPosition(0);
  EXPECT_FALSE(list.LoadFromStream(rows));
  EXPECT_EQ(list.count(), 0);
}

// Ids below 100000 and ids past the flag block are not global. A built-in id passed to
// SetGlobalVariable goes to the global list, so reading it back gives 7, not the registered 42.
// ReadGlobalVariables fills a separate list and flags, which go live only through
// InstallGlobalVariables. A foreign version fails the read, consumes its integer, and leaves the
// running globals intact.
TEST_F(LangTest, GlobalsBlockAndGlobalvarFlags) {
  DeclareGlobalVariable(100000 + 12000);
  EXPECT_EQ(g_script.globalvar_flags.size(), 13000u);
  DeclareGlobalVariable(99999);
  EXPECT_FALSE(IsGlobalVariable(99999));
  EXPECT_FALSE(IsGlobalVariable(100000 + 50000));
  EXPECT_TRUE(IsGlobalVariable(100000 + 12000));
  SetGlobalVariable(kA, 5, RValue(3.0));
  // A built-in id addresses the global list, not the registry.
  SetGlobalVariable(FindBuiltinVariable("test_ro"), 0, RValue(7.0));
  RValue v;
  EXPECT_TRUE(GetGlobalVariable(FindBuiltinVariable("test_ro"), 0, v));
  EXPECT_EQ(v.real, 7);

  CStream s;
  SaveGlobalVariables(s);
  InitGlobalVariables();
  EXPECT_FALSE(IsGlobalVariable(100000 + 12000));
  s.SetPosition(0);
  CVariableList list;
  std::vector<uint8_t> flags;
  ASSERT_TRUE(ReadGlobalVariables(s, list, flags));
  EXPECT_FALSE(IsGlobalVariable(100000 + 12000)) << "read apart from the running globals";
  InstallGlobalVariables(list, flags);
  EXPECT_TRUE(IsGlobalVariable(100000 + 12000));
  EXPECT_EQ(g_script.globalvar_flags.size(), 13000u);
  EXPECT_TRUE(GetGlobalVariable(kA, 5, v));
  EXPECT_EQ(v.real, 3);

  CStream foreign;
  foreign.WriteInteger(701);
  foreign.SetPosition(0);
  EXPECT_FALSE(ReadGlobalVariables(foreign, list, flags));
  EXPECT_TRUE(IsGlobalVariable(100000 + 12000));
  EXPECT_EQ(foreign.Remaining(), 0u);
}

}  // namespace
