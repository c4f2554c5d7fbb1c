// Code a game hands to execute_string reaches the compiler as it stands,
// whatever its line ends: its errors must still name the right line, show
// that line and put the caret under the fault. Packed games run as child
// processes and their error log is read back.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RCase {
  std::string code;    // the string executed, line ends as they stand
  std::string report;  // its report in the log
};

using ExecutedCodeErrors = PackedGame;

// Each piece is run by execute_string in one create event; errors go to the
// log only, so the game goes on to the next. The log's lines end in CR LF;
// the line shown never holds a line end, and the caret stands under the
// column "at position" names (the line feed of a CR LF counts as column 1).
TEST_F(ExecutedCodeErrors, AreNamedWhateverTheLineEnds) {
  const std::string compile = "COMPILATION ERROR in string to be executed\r\nError in code at line ";
  const std::string unexpected = "Unexpected symbol in expression.";
  const RCase cases[] = {
      {"x = 1;\r\n  y = ;", compile + "2:\r\n     y = ;\r\n         ^\r\nat position 8: " + unexpected},
      // A line feed first, alone, ends the first line.
      {"\nx = 1;\r\n  y = ;", compile + "3:\r\n     y = ;\r\n         ^\r\nat position 8: " + unexpected},
      // LF then CR: two line ends, the second line empty.
      {"x = 1;\n\r  y = ;", compile + "3:\r\n     y = ;\r\n         ^\r\nat position 7: " + unexpected},
      {"x = 1;\r\r\n\ny = ;", compile + "4:\r\n   y = ;\r\n       ^\r\nat position 5: " + unexpected},
      // A run-time error is placed the same way.
      {"x = 1;\r\n  y = nope;",
       "ERROR in\r\naction number 1\r\nof Create Event\r\nfor object obj:\r\n\r\nError in code at line 2:\r\n"
       "     y = nope;\r\n         ^\r\nat position 8: Unknown variable nope"},
  };
  std::string code, log;
  for (const RCase& c : cases) {
    code += "execute_string(\"" + c.code + "\");\n";
    log += c.report + "\r\n\r\n\r\n";
  }
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(code + "game_end();"));
  GameDesc game = GameInTargetWindow(o, "obj");
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  const platform::RChildResult r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / "game_errors.log"), log);
}

}  // namespace
