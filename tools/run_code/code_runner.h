// Runs one piece of the game's language the way a game would: the engine
// started, the given scripts loaded as the game's scripts, the piece compiled
// as a program and run once by an instance in an otherwise empty room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/define_file.h"

struct RCodeCase {
  std::string source;
  std::vector<RScriptText> scripts;
  std::optional<uint32_t> seed;  // none: seeded from the clock, as at start-up
};

enum class ECodeOutcome { kReal, kString, kCompileError, kRuntimeError };

struct RCodeOutcome {
  ECodeOutcome kind = ECodeOutcome::kReal;
  double real = 0;
  std::string text;  // the string value or the error message
};

// Runs the case once. Meant to be called once per process: the engine's
// tables are process-wide, and a fresh process is what makes every case start
// from the start-up state. False (failure says why) only when the engine
// could not be brought to the point of running code.
bool RunCodeCase(const RCodeCase& code_case, RCodeOutcome& outcome, std::string& failure);

// The one output line (without its line feed): real with 17 significant
// digits, or a quoted string or message with \n \r \t \" \\ escaped.
std::string FormatOutcome(const RCodeOutcome& outcome);
