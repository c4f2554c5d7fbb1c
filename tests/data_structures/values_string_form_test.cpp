// What the six structures share, as the game's code sees it: the order of
// values with its precision, the tables of indices, the one error message and
// the string form, written exactly and read back whole, refusing bad text
// without harm.
#include <cctype>
#include <string>

#include "base/stream.h"
#include "structures/data_structures.h"
#include "script/function_registry.h"
#include "tests/support/fixtures/ds_fixture.h"

namespace dstest {
namespace {

constexpr const char* kNoStructure = "Data structure with index does not exist.";
constexpr const char* kMalformed = "Data structure string is malformed.";

bool Mentions(const std::vector<std::string>& errors, const std::string& message) {
  return errors.size() == 1 && errors[0].find(message) != std::string::npos;
}

TEST_F(DsTest, RegisteredInTheFamilysOrder) {
  int32_t first = -1, id = -1;
  ASSERT_TRUE(FindBuiltinFunction("ds_set_precision", first));
  const char* names[] = {"ds_stack_create", "ds_queue_create", "ds_list_create", "ds_map_create",
                         "ds_priority_create", "ds_grid_create", "ds_grid_read"};
  const int32_t offsets[] = {1, 12, 24, 40, 57, 73, 109};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(FindBuiltinFunction(names[i], id)) << names[i];
    EXPECT_EQ(id, first + offsets[i]) << names[i];
  }
  EXPECT_EQ(GetBuiltinFunction(first + 109)->argument_count, 2);
  EXPECT_EQ(GetBuiltinFunction(first + 89)->name, "ds_grid_set_grid_region");
  EXPECT_EQ(GetBuiltinFunction(first + 89)->argument_count, 8);
}

TEST_F(DsTest, ComparisonFollowsThePrecisionAndTheOrderOfKinds) {
  struct RCase {
    RValue a, b;
    int expected;
  };
  const RCase cases[] = {
      {0.1 + 0.2, 0.3, 0},
      {1.0, 1.00000001, 0},
      {1.0, 1.0000001, -1},
      {2.0, 1.0, 1},
      {RValue("B"), RValue("a"), -1},
      {RValue("ab"), RValue("abc"), -1},
      {RValue("abc"), RValue("abc"), 0},
      {RValue("a"), RValue("A"), 1},
      {RValue("\xE9"), RValue("z"), 1},  // bytes compare unsigned
      {1000.0, RValue(""), -1},
      {RValue(""), -1e300, 1},
  };
  for (const RCase& c : cases) EXPECT_EQ(CompareValues(c.a, c.b), c.expected) << Describe(c.a) << " vs " << Describe(c.b);
  // Precision 0 compares relatively, with a floor of 1e-12.
  Eval("ds_set_precision(0);");
  EXPECT_EQ(CompareValues(1.0, 1.0 + 1e-13), 0);
  EXPECT_EQ(CompareValues(1.0, 1.000001), -1);
  EXPECT_EQ(CompareValues(1e6, 1e6 + 1e-7), 0);
  EXPECT_EQ(CompareValues(0.0, 2e-12), -1);
  Eval("ds_set_precision(-0.5);");
  EXPECT_EQ(DataStructurePrecision(), 0.5);
  EXPECT_EQ(CompareValues(1.0, 1.5), 0);
}

TEST_F(DsTest, IndicesAreReusedLowestFirstAndBadOnesReported) {
  EXPECT_EQ(Real("return ds_stack_create() + ds_stack_create() * 10 + ds_stack_create() * 100;"), 210);
  Eval("ds_stack_destroy(1);");
  EXPECT_EQ(Real("return ds_stack_create();"), 1);
  EXPECT_EQ(Real("return ds_stack_create();"), 3);
  EXPECT_TRUE(TakeErrors().empty());
  // Each kind has its own table: list 0 is not stack 0.
  EXPECT_EQ(Real("return ds_list_create();"), 0);
  Eval("ds_stack_push(0, 'in the stack');");
  EXPECT_EQ(Real("return ds_list_size(0);"), 0);
  // 1.5 and 2.5 both address 2.
  Eval("ds_stack_push(2, 7);");
  EXPECT_EQ(Real("return ds_stack_top(1.5) + ds_stack_size(2.5);"), 8);
  for (const char* bad : {"ds_stack_push(-1, 0);", "ds_stack_size(99);", "ds_list_destroy(0); ds_list_size(0);",
                          "ds_grid_get(0, 0, 0);", "ds_map_copy(0, 0);", "ds_stack_copy(0, 7);"}) {
    Eval(bad);
    EXPECT_TRUE(Mentions(TakeErrors(), kNoStructure)) << bad;
  }
  // A bad index leaves the result at real 0.
  EXPECT_EQ(Describe(Eval("return ds_stack_pop(50);")), Describe(RValue(0.0)));
  TakeErrors();
}

TEST_F(DsTest, StackStringsAreExactHexadecimal) {
  EXPECT_EQ(Text("s = ds_stack_create(); return ds_stack_write(s);"), "6500000000000000");
  EXPECT_EQ(Text("ds_stack_push(s, 1); return ds_stack_write(s);"),
            "650000000100000000000000000000000000F03F00000000");
  // A string value writes kind 1, its real part 0 and its bytes.
  EXPECT_EQ(Text("ds_stack_clear(s); ds_stack_push(s, 'Ab'); return ds_stack_write(s);"),
            "65000000010000000100000000000000000000000200000041" "62");
}

// Each kind written with mixed content reads back equal, field by field.
TEST_F(DsTest, EveryKindReadsBackWhatItWrote) {
  const char* fill = "v[0] = -2.75; v[1] = ''; v[2] = 'text'; v[3] = 123456789.125; v[4] = -0.1; v[5] = 'a' + chr(0) + 'b';";
  const std::string make[] = {
      "a = ds_stack_create(); b = ds_stack_create(); for (i = 0; i < 6; i += 1) ds_stack_push(a, v[i]);",
      "a = ds_queue_create(); b = ds_queue_create(); for (i = 0; i < 6; i += 1) ds_queue_enqueue(a, v[i]);"
      " ds_queue_dequeue(a);",
      "a = ds_list_create(); b = ds_list_create(); for (i = 0; i < 6; i += 1) ds_list_add(a, v[i]);",
      "a = ds_map_create(); b = ds_map_create(); for (i = 0; i < 6; i += 1) ds_map_add(a, v[i], v[5 - i]);",
      "a = ds_priority_create(); b = ds_priority_create(); for (i = 0; i < 6; i += 1) ds_priority_add(a, v[i], v[5 - i]);",
      "a = ds_grid_create(3, 2); b = ds_grid_create(0, 0); for (i = 0; i < 6; i += 1) ds_grid_set(a, i mod 3, i div 3, v[i]);"
      " ds_grid_set(a, 0, 0, 5);",  // a cell that was a string and now is a real keeps its text
  };
  const char* kinds[] = {"stack", "queue", "list", "map", "priority", "grid"};
  for (int k = 0; k < 6; ++k) {
    const std::string kind = kinds[k];
    Exec(fill);
    Exec(make[k]);
    const std::string written = Text("return ds_" + kind + "_write(a);");
    Exec("ds_" + kind + "_read(b, '" + written + "');");
    EXPECT_EQ(Text("return ds_" + kind + "_write(b);"), written) << kind;
    EXPECT_TRUE(TakeErrors().empty()) << kind;
    // An empty structure of each kind too.
    Exec("ds_" + kind + "_destroy(a); ds_" + kind + "_destroy(b);");
  }
  // A cell that held a string and was set to a real keeps the text in its
  // string form.
  Exec("g = ds_grid_create(2, 1); ds_grid_set(g, 0, 0, 'x'); ds_grid_set(g, 0, 0, 3);"
       " h = ds_grid_create(1, 1); ds_grid_read(h, ds_grid_write(g));");
  EXPECT_EQ(Text("return ds_grid_write(h);"),
            "59020000" "02000000" "01000000" "00000000" "0000000000000840" "01000000" "78"
            "00000000" "0000000000000000" "00000000");
  EXPECT_EQ(Real("return ds_grid_width(h) * 10 + ds_grid_get(h, 0, 0);"), 23);
}

TEST_F(DsTest, ReadingAcceptsEitherCaseAndIgnoresAnOddLastDigit) {
  Exec("s = ds_stack_create(); ds_stack_push(s, 1);");
  const std::string upper = Text("return ds_stack_write(s);");
  std::string lower = upper;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  for (const std::string& text : {lower, upper + "F"}) {
    Exec("t = ds_stack_create(); ds_stack_read(t, '" + text + "');");
    EXPECT_EQ(Text("return ds_stack_write(t);"), upper);
    Exec("ds_stack_destroy(t);");
  }
  // Another kind's string changes nothing and says nothing.
  Exec("l = ds_list_create(); ds_list_add(l, 5); ds_list_read(l, '" + upper + "');");
  EXPECT_EQ(Real("return ds_list_size(l) * 10 + ds_list_find_value(l, 0);"), 15);
  EXPECT_TRUE(TakeErrors().empty());
}

// Text with the right tag whose content cannot be right is refused: the
// structure keeps what it held and the refusal is reported.
TEST_F(DsTest, MalformedStringsAreRefusedWithoutHarm) {
  struct RCase {
    const char* kind;
    std::string text;
  };
  // Hexadecimal digits of what write puts into a stream.
  auto hex = [](auto write) {
    CStream s;
    write(s);
    return s.ToHexString();
  };
  auto value = [](CStream& s) { s.WriteInteger(0), s.WriteReal(1), s.WriteString(""); };
  const RCase cases[] = {
      {"stack", hex([](CStream& s) { s.WriteInteger(101), s.WriteInteger(-1); })},  // negative count
      {"stack", hex([](CStream& s) { s.WriteInteger(101), s.WriteInteger(5); })},   // count past the data
      {"stack", hex([](CStream& s) { s.WriteInteger(101), s.WriteInteger(1), s.WriteInteger(0), s.WriteReal(1); })},
      {"stack", "65000000XX"},  // not hexadecimal
      {"list", "2D01"},         // ends inside the tag
      {"list", hex([](CStream& s) {  // a string that runs past the end
         s.WriteInteger(301), s.WriteInteger(1), s.WriteInteger(1), s.WriteReal(0), s.WriteInteger(8);
         s.WriteBytes("abc", 3);
       })},
      {"queue", hex([&](CStream& s) {  // head after tail
         s.WriteInteger(201), s.WriteInteger(1), s.WriteInteger(2), s.WriteInteger(2), value(s), value(s);
       })},
      {"queue", hex([&](CStream& s) {  // tail past the capacity
         s.WriteInteger(201), s.WriteInteger(2), s.WriteInteger(0), s.WriteInteger(1), value(s);
       })},
      {"queue", hex([&](CStream& s) {  // negative head
         s.WriteInteger(201), s.WriteInteger(0), s.WriteInteger(-1), s.WriteInteger(1), value(s);
       })},
      {"map", hex([&](CStream& s) { s.WriteInteger(401), s.WriteInteger(1), value(s); })},  // a key without value
      {"priority", hex([](CStream& s) { s.WriteInteger(501), s.WriteInteger(0x7FFFFFFF); })},
      {"grid", hex([](CStream& s) { s.WriteInteger(601), s.WriteInteger(-1), s.WriteInteger(1); })},
      {"grid", hex([&](CStream& s) { s.WriteInteger(601), s.WriteInteger(65536), s.WriteInteger(1), value(s); })},
      {"grid", hex([](CStream& s) { s.WriteInteger(601), s.WriteInteger(1 << 30), s.WriteInteger(0); })},
  };
  for (const RCase& c : cases) {
    const std::string kind = c.kind;
    Exec("a = ds_" + kind + "_create(" + (kind == "grid" ? "2, 1" : "") + ");");
    if (kind == "grid") Exec("ds_grid_set(a, 1, 0, 'kept');");
    else if (kind == "map" || kind == "priority") Exec("ds_" + kind + "_add(a, 'kept', 1);");
    else if (kind == "queue") Exec("ds_queue_enqueue(a, 'kept');");
    else if (kind == "stack") Exec("ds_stack_push(a, 'kept');");
    else Exec("ds_list_add(a, 'kept');");
    const std::string before = Text("return ds_" + kind + "_write(a);");
    Exec("ds_" + kind + "_read(a, '" + c.text + "');");
    EXPECT_TRUE(Mentions(TakeErrors(), kMalformed)) << c.text;
    EXPECT_EQ(Text("return ds_" + kind + "_write(a);"), before) << c.text;
    Exec("ds_" + kind + "_destroy(a);");
  }
}

}  // namespace
}  // namespace dstest
