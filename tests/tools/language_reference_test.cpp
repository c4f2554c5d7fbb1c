// The references of the built-in variables and constants are the runner's own
// tables: every registered variable and every built-in constant has its row,
// in table order, nothing else is listed, and build_game prints them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/variables/builtin_variables.h"
#include "script/constants.h"
#include "script/value.h"
#include "script/variables.h"
#include "tests/tools/tool_runs.h"
#include "tools/build_game/language_reference.h"

namespace toolstest {
namespace {

// The table rows of a Markdown reference, past its header row and rule.
std::vector<std::string> TableRows(const std::string& markdown) {
  // Keeps only lines starting with a backticked name, which drops the header row, the rule and any
  // text outside the table, in document order.
  std::vector<std::string> rows;
  std::stringstream in(markdown);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| `", 0) == 0) rows.push_back(line);
  return rows;
}

TEST(VariablesReference, EveryRegisteredVariableHasItsLineInIdOrder) {
  RegisterBuiltinVariables();
  const std::vector<RFunctionLine>& lines = VariableLines();
  // The check of every id below 155 then makes the count exactly 155.
  ASSERT_EQ(GetBuiltinVariable(155), nullptr) << "the registry holds more than 155 variables";
  for (int32_t id = 0; id < 155; ++id) {
    const RBuiltinVariable* v = GetBuiltinVariable(id);
    ASSERT_NE(v, nullptr) << id;
    ASSERT_LT(size_t(id), lines.size()) << "variable_lines.inc ends before " << v->name << " (id " << id << ")";
    // Lines are matched to ids by position, so a line inserted or removed shifts every later name
    // and fails here.
    ASSERT_EQ(lines[size_t(id)].name, v->name) << "variable_lines.inc differs from the registry at id " << id;
    const std::string what = lines[size_t(id)].what;
    // A bar would split the Markdown cell and a line feed would end the row, so neither may
    // appear, and an empty line is refused.
    EXPECT_TRUE(!what.empty() && what.find_first_of("|\n") == std::string::npos) << v->name << ": " << what;
  }
  EXPECT_EQ(lines.size(), 155u) << "variable_lines.inc has lines past the last variable";
}

TEST(VariablesReference, ListsEveryRegisteredVariableOnceInIdOrder) {
  RegisterBuiltinVariables();
  const std::vector<std::string> rows = TableRows(VariablesReferenceMarkdown());
  // Row i is compared with id i below, so the count must match first or the indexing would run
  // past the rows.
  ASSERT_EQ(rows.size(), 155u) << "the reference lists another number of variables";
  for (int32_t id = 0; id < 155; ++id) {
    const RBuiltinVariable* v = GetBuiltinVariable(id);
    // The whole row is rebuilt from the registry, so scope, access and text must all come out of
    // the same tables.
    EXPECT_EQ(rows[size_t(id)], "| `" + v->name + "` | " + VariableScope(id) + " | " +
                                    (v->settable ? "read and write" : "read-only") + " | " +
                                    VariableLines()[size_t(id)].what + " |");
  }
}

// Scope and access as an author meets them: a table of known variables.
TEST(VariablesReference, SaysScopeArrayAndAccess) {
  RegisterBuiltinVariables();
  const std::string reference = VariablesReferenceMarkdown();
  // Each row is matched from its line start up to the description cell, leaving the description
  // free.
  for (const char* row : {"| `x` | instance | read and write | ", "| `id` | instance | read-only | ",
                          "| `alarm` | instance, array 0 to 11 | read and write | ",
                          "| `room_width` | global | read-only | ", "| `score` | global | read and write | ",
                          "| `keyboard_string` | global | read and write | ",
                          "| `argument` | global, array 0 to 15 | read and write | ",
                          "| `argument3` | global | read and write | ",
                          "| `instance_id` | global, array 0 to instance_count - 1 | read-only | ",
                          "| `view_xview` | global, array 0 to 7 | read and write | ",
                          "| `background_width` | global, array 0 to 7 | read-only | ",
                          "| `view_current` | global | read-only | "})
    EXPECT_NE(reference.find(std::string("\n") + row), std::string::npos) << row;
}

// The list of indexed variables names only registered variables, in id order,
// so a renamed or removed one cannot stay marked.
TEST(VariablesReference, EveryIndexedVariableIsRegistered) {
  RegisterBuiltinVariables();
  // Ids must rise strictly, so a name listed twice fails too, not only one out of order.
  int32_t last = -1;
  for (const RIndexedVariable& v : IndexedVariables()) {
    const int32_t id = FindBuiltinVariable(v.name);
    EXPECT_GT(id, last) << v.name << " is no built-in variable, or out of id order";
    last = id;
  }
  // Holds the list at 33 names, so one dropped or added along with its variable is caught.
  EXPECT_EQ(IndexedVariables().size(), 33u);
}

TEST(ConstantsReference, ListsEveryBuiltinConstantOnceWithTheValueTheCompilerGives) {
  const std::vector<std::string> rows = TableRows(ConstantsReferenceMarkdown());
  // Counting both first keeps the index into BuiltinConstants within range.
  ASSERT_EQ(BuiltinConstants().size(), 289u);
  ASSERT_EQ(rows.size(), 289u) << "the reference lists another number of constants";
  for (size_t i = 0; i < rows.size(); ++i) {
    const RNamedConstant& c = BuiltinConstants()[i];
    EXPECT_EQ(rows[i], "| `" + std::string(c.name) + "` | " + ConstantValueText(c.name, c.value) + " |");
    // The table the reference reads is the one names resolve through.
    RValue value;
    // Resolves the name as compiled code would, so the listed value must be the one code gets.
    ASSERT_TRUE(FindConstant(c.name, value)) << c.name;
    EXPECT_EQ(value.real, c.value) << c.name;
  }
}

TEST(ConstantsReference, PrintsValuesAsCodeWritesThem) {
  const struct {
    const char* name;
    double value;
    const char* text;
  } cases[] = {{"vk_space", 32, "32"},           {"noone", -4, "-4"},
               {"pi", 3.141592653589793, "3.141592653589793"},
               {"c_white", 0xFFFFFF, "16777215 ($FFFFFF)"}, {"c_red", 0x0000FF, "255 ($0000FF)"},
               {"c_black", 0, "0 ($000000)"},   {"fa_center", 1, "1"}};
  for (const auto& c : cases) EXPECT_EQ(ConstantValueText(c.name, c.value), c.text) << c.name;
  const std::string reference = ConstantsReferenceMarkdown();
  // The line feed after each row makes the value cell match whole, so "32" could not pass as the
  // start of a longer value.
  for (const char* row : {"| `vk_space` | 32 |", "| `c_white` | 16777215 ($FFFFFF) |", "| `fa_center` | 1 |",
                          "| `ev_step` | 3 |", "| `ev_user0` | 10 |"})
    EXPECT_NE(reference.find(std::string("\n") + row + "\n"), std::string::npos) << row;
}

class LanguageReferenceTool : public ToolRun {};

TEST_F(LanguageReferenceTool, BuildGamePrintsBothReferences) {
  // The in-process Markdown reads the registry, so it must be filled before the output is compared
  // byte for byte.
  RegisterBuiltinVariables();
  platform::RChildResult r = Run({BUILD_GAME_EXE, "--variables-reference"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, VariablesReferenceMarkdown());
  r = Run({BUILD_GAME_EXE, "--constants-reference"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, ConstantsReferenceMarkdown());
}

}  // namespace
}  // namespace toolstest
