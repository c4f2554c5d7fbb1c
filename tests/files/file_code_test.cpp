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
  EXPECT_EQ(Line("return file_text_read_string(7);"), "runtime-error \"File is not opened for reading.\"");
}

}  // namespace
}  // namespace filetest
