// The reference of the built-in functions is the runner's own table: every
// registered function, in id order and by the family that registered it,
// has its line of what it does, and build_game prints them all.
#include <gtest/gtest.h>

#include <string>

#include "functions/function_families.h"
#include "script/function_registry.h"
#include "tests/tools/tool_runs.h"
#include "tools/build_game/function_reference.h"

namespace toolstest {
namespace {

TEST(FunctionsReference, EveryRegisteredFunctionHasItsLineInIdOrder) {
  RegisterAllFunctions();
  const std::vector<RFunctionLine>& lines = FunctionLines();
  ASSERT_EQ(FunctionCount(), 1252);
  for (int32_t id = 0; id < FunctionCount(); ++id) {
    const std::string name = GetBuiltinFunction(id)->name;
    ASSERT_LT(size_t(id), lines.size()) << "function_lines.inc ends before " << name << " (id " << id << ")";
    ASSERT_EQ(lines[size_t(id)].name, name) << "function_lines.inc differs from the table at id " << id;
    const std::string what = lines[size_t(id)].what;
    EXPECT_TRUE(!what.empty() && what.find_first_of("|\n") == std::string::npos) << name << ": " << what;
  }
  EXPECT_EQ(lines.size(), size_t(FunctionCount())) << "function_lines.inc has lines past the last function";
}

// The families cover the ids from 0 up, each once, and the reference shows
// each family with its functions, their argument counts and their lines.
TEST(FunctionsReference, PrintsEveryFamilyAndFunctionFromTheTable) {
  RegisterAllFunctions();
  const std::string reference = FunctionsReferenceMarkdown();
  int32_t next = 0;
  for (const RFunctionFamily& family : RegisteredFunctionFamilies()) {
    EXPECT_EQ(family.first, next) << family.name;
    EXPECT_LT(family.first, family.end) << family.name;
    EXPECT_NE(reference.find("\n## " + std::string(family.name) + " (" + std::to_string(family.end - family.first) +
                             " functions)\n"),
              std::string::npos)
        << family.name;
    next = family.end;
  }
  EXPECT_EQ(next, FunctionCount());
  size_t at = 0;
  for (int32_t id = 0; id < FunctionCount(); ++id) {
    const RBuiltinFunction* f = GetBuiltinFunction(id);
    const std::string count = f->argument_count < 0 ? "0 to 16" : std::to_string(f->argument_count);
    const std::string row = "\n| `" + f->name + "` | " + count + " | " + FunctionLines()[size_t(id)].what + " |\n";
    const size_t found = reference.find(row, at);
    ASSERT_NE(found, std::string::npos) << "no row, or one out of order: " << row;
    at = found + 1;
  }
}

class FunctionsReferenceTool : public ToolRun {};

TEST_F(FunctionsReferenceTool, BuildGamePrintsTheReference) {
  RegisterAllFunctions();
  const platform::RChildResult r = Run({BUILD_GAME_EXE, "--functions-reference"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, FunctionsReferenceMarkdown());
}

}  // namespace
}  // namespace toolstest
