// The README's examples run word for word: its shell commands, its first
// game, every piece of the language's code (each ends with the line run_code
// prints, as a comment) and its scripted game. An example in a section this
// file does not know fails, so each new one gets its run here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

struct RExample {
  std::string section;  // the heading above it, "#" marks included
  std::string text;     // the block without its four spaces of indent
};

// The indented code blocks of the README, in order: a run of lines indented
// by four spaces after a blank line or a heading, blank lines inside kept.
std::vector<RExample> ReadmeBlocks() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/../../README.md", std::ios::binary);
  std::vector<RExample> examples;
  std::string section, line;
  bool in_block = false, after_blank = true;
  while (std::getline(in, line)) {
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (line.rfind("#", 0) == 0) section = line;
    if (line.rfind("    ", 0) == 0 && !blank && (in_block || after_blank)) {
      if (!in_block) examples.push_back({section, ""});
      in_block = true;
      examples.back().text += line.substr(4) + "\n";
    } else if (blank && in_block) {
      examples.back().text += "\n";
    } else {
      in_block = false;
    }
    after_blank = blank;
  }
  for (RExample& e : examples)
    while (e.text.size() > 1 && e.text.substr(e.text.size() - 2) == "\n\n") e.text.pop_back();
  return examples;
}

std::vector<RExample> ExamplesIn(const std::string& section) {
  std::vector<RExample> found;
  for (const RExample& e : ReadmeBlocks())
    if (e.section == section) found.push_back(e);
  return found;
}

// What an example says it prints: the end of its last line after the last
// comment mark ("// " for the language, "# " for the shell).
std::string PrintedLine(const std::string& text, const std::string& mark) {
  const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  const size_t at = last.rfind(mark);
  return at == std::string::npos ? std::string() : last.substr(at + mark.size(), last.size() - 1 - at - mark.size());
}

class ReadmeExamples : public ToolRun {
 protected:
  // The shell with the tools of this build found by name.
  platform::RChildResult Shell(const std::string& commands, std::vector<std::string> env = {}) const {
    const std::string tools = std::filesystem::path(BUILD_GAME_EXE).parent_path().string();
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + tools + ":" + (path ? path : "/usr/bin:/bin"));
    return Run({"/bin/bash", "-euo", "pipefail", "-c", commands}, env);
  }
};

const char* const kLanguageSections[] = {"### Values and expressions", "### Statements", "### Variables and scopes",
                                         "### Arrays", "### Built-in variables", "### Constants"};

// Every example is in a section whose examples a test below runs.
TEST_F(ReadmeExamples, EachExampleIsInASectionThatIsRun) {
  std::set<std::string> run = {"## Set up on a fresh machine", "## A first game", "### Reading an error report",
                               "### An action-only game", "### Scripts", "### A scripted game"};
  run.insert(std::begin(kLanguageSections), std::end(kLanguageSections));
  const std::vector<RExample> examples = ReadmeBlocks();
  ASSERT_GE(examples.size(), 16u);
  for (const RExample& e : examples)
    EXPECT_TRUE(run.count(e.section)) << "no test runs the example under \"" << e.section << "\":\n" << e.text;
  // The action-only game's test takes every indented line of its section.
  EXPECT_EQ(ExamplesIn("### An action-only game").size(), 1u);
}

// A fresh machine needs exactly the two commands (CI runs the second).
TEST_F(ReadmeExamples, SetUpIsTheTwoCommands) {
  const std::vector<RExample> set_up = ExamplesIn("## Set up on a fresh machine");
  ASSERT_EQ(set_up.size(), 2u);
  EXPECT_EQ(set_up[0].text, "bash scripts/demo.sh\n");
  EXPECT_EQ(set_up[1].text, "bash scripts/test.sh\n");
}

// The first game builds with the commands shown, and the file build_game
// writes runs as a program, with a screen and headless.
TEST_F(ReadmeExamples, TheFirstGameBuildsAndRunsAsShown) {
  const std::vector<RExample> first = ExamplesIn("## A first game");
  ASSERT_EQ(first.size(), 3u);
  Write("hello/game.json", first[0].text);
  platform::RChildResult r = Shell(first[1].text, {"VANTREL_MAX_STEPS=30"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("build_game: game id "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  r = Shell(first[2].text);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Each piece of code prints what its last line says.
TEST_F(ReadmeExamples, TheLanguagesCodePrintsWhatItSays) {
  int pieces = 0;
  for (const char* section : kLanguageSections) {
    for (const RExample& e : ExamplesIn(section)) {
      const std::string want = PrintedLine(e.text, "// ");
      ASSERT_FALSE(want.empty()) << section << ": the last line names no printed line:\n" << e.text;
      Write("piece.gml", e.text);
      const platform::RChildResult r = Run({RUN_CODE_EXE, "piece.gml"});
      EXPECT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(r.out, want + "\n") << section << ":\n" << e.text;
      ++pieces;
    }
  }
  EXPECT_GE(pieces, 7);
}

// The game that goes wrong writes the report shown, word for word, and
// run_code places the error in the script file as the text says.
TEST_F(ReadmeExamples, TheErrorReportReadsAsShown) {
  const std::vector<RExample> parts = ExamplesIn("### Reading an error report");
  ASSERT_EQ(parts.size(), 5u);
  Write("oops/game.json", parts[0].text);
  ASSERT_EQ(parts[1].text.rfind("#define ", 0), 0u);
  Write("oops/" + nlohmann::json::parse(parts[0].text)["scripts"][0].get<std::string>(), parts[1].text);
  platform::RChildResult r = Shell(parts[2].text);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_EQ(r.err, parts[3].text);
  r = Shell(parts[4].text);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, PrintedLine(parts[4].text, "# ") + "\n");
}

// The script file and the command that calls it.
TEST_F(ReadmeExamples, TheScriptRunsAsShown) {
  const std::vector<RExample> scripts = ExamplesIn("### Scripts");
  ASSERT_EQ(scripts.size(), 2u);
  ASSERT_EQ(scripts[0].text.rfind("#define ", 0), 0u);
  Write("my_scripts.gml", scripts[0].text);
  const platform::RChildResult r = Shell(scripts[1].text);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, PrintedLine(scripts[1].text, "# ") + "\n");
}

// The scripted game builds as it stands and plays as it says: a name typed,
// Enter, stars falling, the first two dropped on the basket and caught, and
// the third star to reach the floor ends it with the message.
TEST_F(ReadmeExamples, TheScriptedGamePlaysToTheEnd) {
  const std::vector<RExample> files = ExamplesIn("### A scripted game");
  ASSERT_EQ(files.size(), 2u);
  nlohmann::ordered_json game = nlohmann::ordered_json::parse(files[0].text);
  const std::string script = game["scripts"][0].get<std::string>();
  Write("catch/game.json", files[0].text);
  Write("catch/" + script, files[1].text);
  platform::RChildResult r = Run({BUILD_GAME_EXE, "catch", "catch_game"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The player's part, played by events added to a copy: a faster room, the
  // name and Enter, and the first two stars made above the basket.
  game["objects"]["obj_control"]["events"]["other:game_start"] = {
      "room_speed = 300; keyboard_string = 'Ann'; keyboard_key_press(vk_enter);"};
  game["objects"]["obj_star"]["events"]["create"].push_back(
      "if (instance_number(obj_star) < 3 && score < 2) x = obj_basket.x;");
  Write("played/game.json", game.dump(2));
  Write("played/" + script, files[1].text);
  r = Run({BUILD_GAME_EXE, "played", "played_game"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  r = Run({PathOf("played_game")}, {}, 120000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.err, m, std::regex("played_game: Game over, Ann! Score: ([0-9]+)\n"))) << r.err;
  EXPECT_GE(std::stoi(m[1]), 2);
}

}  // namespace
}  // namespace toolstest
