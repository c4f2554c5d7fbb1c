// The file family from a game's code, through the compiler and the
// interpreter, each run a process of its own: what one run writes to text
// files, the INI file and the registry, the next run reads.
#include "tests/tools/tool_runs.h"

namespace filetest {
namespace {

class FileCode : public toolstest::ToolRun {
 protected:
  std::string Line(const std::string& code) {
    Write("code.txt", code);
    const platform::RChildResult r = Run({RUN_CODE_EXE, "--seed", "1", PathOf("code.txt")});
    EXPECT_EQ(r.exit_status, 0) << code << "\n" << r.err;
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
  }
};

TEST_F(FileCode, WhatOneRunWritesTheNextReads) {
  EXPECT_EQ(Line("f = file_text_open_write('Notes.txt');"
                 "file_text_write_string(f, 'hi'); file_text_write_real(f, 2.5); file_text_writeln(f);"
                 "file_text_close(f);"
                 "ini_open('game.ini'); ini_write_real('s', 'k', 0.75); ini_close();"
                 "registry_write_string('who', 'me'); registry_write_real('best', 1200.5);"
                 "return file_exists('notes.TXT');"),
            "real 1");
  EXPECT_EQ(Read("Notes.txt"), "hi 2.500000\r\n");
  EXPECT_EQ(Line("f = file_text_open_read('NOTES.txt'); s = file_text_read_string(f);"
                 "file_text_close(f); ini_open('GAME.ini');"
                 "return s + '|' + string(ini_read_real('S', 'K', 0)) + '|' + registry_read_string('WHO')"
                 " + '|' + string(registry_read_real('best'));"),
            "string \"hi 2.500000|0.75|me|1200.50\"");
  EXPECT_EQ(Line("return file_text_read_string(7);"),
            "runtime-error \"line 1, column 8: File is not opened for reading.\"");
}

// What one game does to the shared store: asking about a value creates
// nothing; a write the store refuses tells the game as before, and says on
// standard error why, once for each reason however often the game tries.
TEST_F(FileCode, AskingCreatesNothingAndARefusedWriteSaysWhyOnce) {
  const std::string store = "config/vantrel/HKEY_CURRENT_USER.reg";
  EXPECT_EQ(Line("return registry_exists_ext('Software\\Asked', 'v') + registry_exists('v');"), "real 0");
  EXPECT_FALSE(Exists(store));

  Write("code.txt",
        "var i, key, name, big, f;"
        "key = 'Software\\' + string_repeat('k', 255); name = string_repeat('n', 16383);"
        "big = string_repeat('x', 17000000);"
        "for (i = 0; i < 3; i += 1) {"
        "  registry_write_string_ext(key + 'k', 'v', 'refused');"
        "  registry_write_string(name + 'n', 'refused');"
        "  registry_write_string('big', big);"
        "}"
        "registry_write_string_ext(key, name, 'kept');"
        "f = file_text_open_write('read.txt'); file_text_write_string(f, registry_read_string_ext(key, name));"
        "file_text_close(f);");
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt")});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The first refused write, placed at its call.
  EXPECT_EQ(r.out.rfind("runtime-error \"line 1, column 169: Failed to write registry value ", 0), 0u) << r.out;
  EXPECT_EQ(Read("read.txt"), "kept");
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("longer than 255 characters"), 1u) << r.err;
  EXPECT_EQ(count("longer than 16,383 characters"), 1u) << r.err;
  EXPECT_EQ(count("16 MB"), 1u) << r.err;
  EXPECT_EQ(count("\n"), 3u) << r.err;  // nothing else, and no name in full
  EXPECT_LT(r.err.size(), 1500u);
  EXPECT_EQ(Read(store).find("refused"), std::string::npos);
}

}  // namespace
}  // namespace filetest
