// The reference of the built-in functions is the runner's own table: every
// registered function, in id order and by the family that registered it,
// has its arguments by name, what it returns and its line of what it does,
// and build_game prints them all.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "functions/function_families.h"
#include "script/function_registry.h"
#include "tests/tools/tool_runs.h"
#include "tools/build_game/function_reference.h"

namespace toolstest {
namespace {

std::vector<std::string> NamesOf(const std::string& arguments) {
  std::vector<std::string> names;
  if (arguments.empty()) return names;
  for (size_t at = 0;;) {
    const size_t comma = arguments.find(", ", at);
    names.push_back(arguments.substr(at, comma - at));
    if (comma == std::string::npos) return names;
    at = comma + 2;
  }
}

// Each function names one argument per argument it takes, in order; one that
// takes any number ends its names with "...". The names are identifiers, and
// a function never names the same argument twice.
TEST(FunctionsReference, EveryFunctionNamesAsManyArgumentsAsItTakes) {
  RegisterAllFunctions();
  ASSERT_EQ(FunctionCount(), 1252);
  const std::regex identifier("[A-Za-z_][A-Za-z_0-9]*");
  for (int32_t id = 0; id < FunctionCount(); ++id) {
    const RBuiltinFunction* f = GetBuiltinFunction(id);
    ASSERT_NE(f->arguments, nullptr) << f->name;
    std::vector<std::string> names = NamesOf(f->arguments);
    if (f->argument_count < 0) {
      ASSERT_FALSE(names.empty()) << f->name << " takes any number but names none";
      EXPECT_EQ(names.back(), "...") << f->name << " takes any number: " << f->arguments;
      names.pop_back();
    } else {
      EXPECT_EQ(int32_t(names.size()), f->argument_count) << f->name << ": \"" << f->arguments << "\"";
    }
    std::set<std::string> seen;
    for (const std::string& name : names) {
      EXPECT_TRUE(std::regex_match(name, identifier)) << f->name << ": \"" << name << "\" in \"" << f->arguments << "\"";
      EXPECT_TRUE(seen.insert(name).second) << f->name << " names " << name << " twice";
    }
  }
}

struct RArgumentNames {
  const char* name;
  const char* arguments;
};
constexpr RArgumentNames kArgumentNames[] = {
#include "tests/tools/function_argument_names.inc"
};

// Each function names the arguments it reads, in their order: every
// registration is held to a table kept apart from it, so a name that changes,
// or trades places with another, is caught, and not only a wrong count.
TEST(FunctionsReference, EveryFunctionNamesTheArgumentsItReads) {
  RegisterAllFunctions();
  std::map<std::string, std::string> expected;
  for (const RArgumentNames& row : kArgumentNames)
    EXPECT_TRUE(expected.emplace(row.name, row.arguments).second) << row.name << " has two rows";
  EXPECT_EQ(expected.size(), size_t(FunctionCount()));
  for (int32_t id = 0; id < FunctionCount(); ++id) {
    const RBuiltinFunction* f = GetBuiltinFunction(id);
    const auto row = expected.find(f->name);
    ASSERT_NE(row, expected.end()) << f->name << " has no row of argument names";
    EXPECT_EQ(std::string(f->arguments), row->second) << f->name;
  }
}

TEST(FunctionsReference, EveryRegisteredFunctionHasItsLineInIdOrder) {
  RegisterAllFunctions();
  const std::vector<RFunctionLine>& lines = FunctionLines();
  ASSERT_EQ(FunctionCount(), 1252);
  for (int32_t id = 0; id < FunctionCount(); ++id) {
    const std::string name = GetBuiltinFunction(id)->name;
    ASSERT_LT(size_t(id), lines.size()) << "function_lines.inc ends before " << name << " (id " << id << ")";
    ASSERT_EQ(lines[size_t(id)].name, name) << "function_lines.inc differs from the table at id " << id;
    for (const char* text : {lines[size_t(id)].what, lines[size_t(id)].returns}) {
      ASSERT_NE(text, nullptr) << name;
      EXPECT_TRUE(*text && std::string(text).find('\n') == std::string::npos) << name << ": " << text;
    }
  }
  EXPECT_EQ(lines.size(), size_t(FunctionCount())) << "function_lines.inc has lines past the last function";
}

// The families cover the ids from 0 up, each once, and the reference shows
// each family with its functions, their arguments, results and lines.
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
    const std::string row = "\n| `" + f->name + "` | " + ArgumentsCell(f->arguments, f->argument_count) + " | ";
    const size_t found = reference.find(row, at);
    ASSERT_NE(found, std::string::npos) << "no row, or one out of order: " << row;
    at = found + 1;
  }
}

// What an author reads for functions whose arguments are not plain from
// their count: the order, a choice, a separator, the result. A bar inside a
// cell is escaped, so the table keeps its columns.
TEST(FunctionsReference, AuthorsReadTheArgumentsInOrderAndWhatTheyMean) {
  RegisterAllFunctions();
  const std::string reference = FunctionsReferenceMarkdown();
  const struct {
    const char* row;
  } cases[] = {
      {"| `collision_rectangle` | x1, y1, x2, y2, obj, prec, notme | instance id or noone | "},
      {"| `draw_rectangle` | x1, y1, x2, y2, outline | nothing | "},
      {"| `ini_read_real` | section, key, default | real | "},
      {"| `show_menu` | items, default | "},
      {"| `min` | x1, x2, ... | "},
      {"| `draw_getpixel` | x, y | colour | "},
      {"| `instance_destroy` | none | nothing | "},
      {"| `action_move_to` | x, y | nothing | "},
  };
  for (const auto& c : cases) EXPECT_NE(reference.find(std::string("\n") + c.row), std::string::npos) << c.row;
  const size_t menu = reference.find("\n| `show_menu` |");
  ASSERT_NE(menu, std::string::npos);
  const std::string menu_row = reference.substr(menu + 1, reference.find('\n', menu + 1) - menu - 1);
  EXPECT_NE(menu_row.find("\"\\|\""), std::string::npos) << menu_row;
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
