// run_code [--seed N] [CODE_FILE|-] [SCRIPT_FILE...]: runs a piece of the
// game's language once and prints what it gave on one line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/common/text_file.h"
#include "tools/run_code/code_runner.h"

namespace {

constexpr const char* kUsage = "usage: run_code [--seed N] [CODE_FILE|-] [SCRIPT_FILE...]\n";

bool ReadText(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool ParseSeed(const std::string& text, uint32_t& seed) {
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  seed = uint32_t(v);
  return true;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "run_code: %s\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  RCodeCase code_case;
  std::string code_file = "-";
  bool have_code_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed") {
      uint32_t seed = 0;
      if (i + 1 >= argc || !ParseSeed(argv[i + 1], seed)) return Fail("--seed needs a number from 0 to 4294967295");
      code_case.seed = seed;
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      std::fputs(kUsage, stderr);
      return Fail("unknown option " + arg);
    } else if (!have_code_file) {
      code_file = arg;
      have_code_file = true;
    } else {
      std::string text, why;
      std::vector<RScriptText> scripts;
      if (!ReadText(arg, text)) return Fail("cannot read " + arg);
      if (!SplitDefineFile(std::string(WithoutByteOrderMark(text)), scripts, why)) return Fail(arg + ": " + why);
      code_case.scripts.insert(code_case.scripts.end(), scripts.begin(), scripts.end());
    }
  }
  if (!ReadText(code_file, code_case.source))
    return Fail("cannot read " + (code_file == "-" ? std::string("standard input") : code_file));
  // Some editors save the code with a byte-order mark before its first character.
  code_case.source = std::string(WithoutByteOrderMark(code_case.source));
  RCodeOutcome outcome;
  std::string failure;
  if (!RunCodeCase(code_case, outcome, failure)) return Fail(failure.empty() ? "the engine did not start" : failure);
  std::printf("%s\n", FormatOutcome(outcome).c_str());
  return std::fflush(stdout) == 0 ? 0 : 2;
}
