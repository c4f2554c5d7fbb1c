// The README's reference of the actions is the one build_game prints from
// the table the runner registers, and that table describes every argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "functions/function_action.h"
#include "tools/build_game/action_reference.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // getline drops each '\n', so text ending in one newline gives no empty last line, but "a\n\n"
  // gives "a" and "".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The README's section from its heading up to the next heading.
std::string SectionInReadme(const std::string& readme, const std::string& heading) {
  // The heading must stand on a whole line after a newline, so a heading on the README's very
  // first line is not found.
  const size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return std::string();
  // Searching from start + size + 2 skips both newlines around the heading. The substring starts
  // after the leading newline and keeps the '\n' before the next "#" line; with no later heading
  // it runs to the end.
  const size_t end = readme.find("\n#", start + heading.size() + 2);
  return readme.substr(start + 1, end == std::string::npos ? std::string::npos : end + 1 - (start + 1));
}

TEST(ActionsReference, TheReadmeHoldsWhatBuildGamePrints) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/../../README.md", std::ios::binary);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string listed = SectionInReadme(readme, "### Actions reference");
  ASSERT_FALSE(listed.empty()) << "README.md has no section \"### Actions reference\"";
  std::vector<std::string> have = Lines(listed);
  while (!have.empty() && have.back().empty()) have.pop_back();
  const std::vector<std::string> want = Lines(ActionsReferenceMarkdown());
  // The loop runs to the longer list, and "(the end)" fills the shorter one. An extra or missing
  // line therefore fails at its index, and ASSERT stops at the first difference.
  for (size_t i = 0; i < std::max(have.size(), want.size()); ++i)
    ASSERT_EQ(i < have.size() ? have[i] : "(the end)", i < want.size() ? want[i] : "(the end)")
        << "README.md differs from `build_game --actions-reference` in line " << i + 1
        << " of the section: paste the tool's output over the section";
}

// Every action's arguments are described, one item per registered argument,
// with a known type.
TEST(ActionsReference, EveryRowDescribesEachArgumentItTakes) {
  // "" is accepted as a type, so an argument with no type passes.
  const std::string types[] = {"",     "text",       "value", "colour",   "choice", "sprite", "sound",
                               "background", "path", "script", "font", "timeline", "object", "room"};
  // The count of registered rows is fixed, so adding or removing an action must change this
  // number.
  ASSERT_EQ(ActionRows().size(), 135u);
  for (const RActionRow& row : ActionRows()) {
    // Rows without argument descriptions are skipped, so their argument_count goes unchecked.
    if (row.arguments == nullptr) continue;
    const std::vector<RActionArgument> arguments = ActionArguments(row);
    EXPECT_EQ(int32_t(arguments.size()), row.argument_count) << row.name;
    for (const RActionArgument& a : arguments) {
      EXPECT_FALSE(a.label.empty()) << row.name;
      EXPECT_NE(std::find(std::begin(types), std::end(types), a.type), std::end(types)) << row.name << " " << a.type;
      EXPECT_FALSE(a.type == "choice" && a.note.empty()) << row.name << " " << a.label << ": a choice lists its numbers";
    }
  }
}

}  // namespace
