#include "tools/run_code/code_runner.h"

#include "tools/common/compile_error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/variables/builtin_variables.h"
#include "core/loading/game_data_loader.h"
#include "core/loop/loop_state.h"
#include "core/world/instance.h"
#include "platform/desktop/message_box.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "core/variables/script_host.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/lexer.h"
#include "script/random.h"
#include "script/script.h"
#include "script/script_table.h"
#include "script/value.h"
#include "tools/common/compile_error.h"
#include "script/variables.h"
#include "tests/support/game_writer.h"

namespace {

// The first text the error reporter handled during the case.
std::string g_first_report;
bool g_reported = false;

bool RecordReport(const std::string& text, bool /*allow_ignore*/) {
  if (!g_reported) {
    g_reported = true;
    g_first_report = text;
  }
  return false;  // go on, as a player choosing "ignore" would
}

// Every error reaches the recorder; none is logged or made fatal by the tool.
RErrorSettings ReportEveryError() { return RErrorSettings{true, false, false}; }

void MessageToStandardError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The message of a reported text: past the context header a run-time error
// carries (its first blank line), and past "position N: " when the message is
// a code error text.
std::string MessageOf(const std::string& text) {
  std::string message = text;
  const size_t blank = message.find("\r\n\r\n");
  if (blank != std::string::npos) message.erase(0, blank + 4);
  // The code error text ends with its last line "...position N: message".
  const size_t line = message.rfind('\r') == std::string::npos ? 0 : message.rfind('\r') + 1;
  const size_t at = message.find("position ", line);
  if (at == std::string::npos) return message;
  size_t p = at + 9;
  if (p < message.size() && message[p] == '-') ++p;
  const size_t digits = p;
  while (p < message.size() && std::isdigit(static_cast<unsigned char>(message[p]))) ++p;
  if (p == digits || message.compare(p, 2, ": ") != 0) return message;
  return message.substr(p + 2);
}

// The engine's start-up: built-in variables, then every function family.
void StartEngine() {
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  SetErrorOutput({ReportEveryError, RecordReport});
  SetMessageSink(MessageToStandardError);
}

// A game of the scripts, one empty object for the self instance and one
// empty room, read by the engine's own loader.
bool LoadGame(const RCodeCase& code_case, std::string& why) {
  GameDesc game;
  for (const RScriptText& s : code_case.scripts) {
    auto script = std::make_shared<CScript>();
    script->source = s.source;
    game.scripts.push_back({true, s.name, script});
  }
  game.objects.push_back({true, "obj_self", std::make_shared<CObject>()});
  return ReadGameDataVector(WriteGameData(game), why);
}

// "line L, column C: " in the code itself, "script NAME, line L, column C: "
// inside a script, L counting the lines of the script's file.
std::string PlaceText(const std::string& script, int32_t first_line, const RCompileErrorPlace& place) {
  return (script.empty() ? "" : "script " + script + ", ") + "line " + std::to_string(first_line + place.line - 1) +
         ", column " + std::to_string(place.column) + ": ";
}

// The source of the named script (the code itself when the name is empty)
// and the file's line of its first line; null for a script the case lacks.
const std::string* SourceOf(const std::string& script, const RCodeCase& code_case, int32_t& first_line) {
  first_line = 1;
  if (script.empty()) return &code_case.source;
  const auto it = std::find_if(code_case.scripts.begin(), code_case.scripts.end(),
                               [&](const RScriptText& s) { return s.name == script; });
  if (it == code_case.scripts.end()) return nullptr;
  first_line = it->first_line;
  return &it->source;
}

// The place of a code error text's error in the named script (or the code
// itself); empty when the text names no place in code.
std::string PlaceIn(const std::string& error_text, const std::string& script, const RCodeCase& code_case) {
  static const std::string kInCode = "Error in code at line ";
  int32_t first_line = 1;
  const std::string* source = SourceOf(script, code_case, first_line);
  if (source == nullptr || error_text.compare(0, kInCode.size(), kInCode) != 0) return "";
  return PlaceText(script, first_line, ParseCodeErrorText(error_text, false, *source));
}

// Where a run-time error happened, from the code error text its report
// carries past its context header, in the innermost script its frames name.
std::string PlaceOf(const std::string& report, const RCodeCase& code_case) {
  std::string body = report;
  const size_t blank = body.find("\r\n\r\n");
  if (blank != std::string::npos) body.erase(0, blank + 4);
  std::string script;
  const size_t at = SkipScriptFrames(body, script);
  return PlaceIn(body.substr(at), script, code_case);
}

RCodeOutcome RuntimeError(const std::string& report, const RCodeCase& code_case) {
  return {ECodeOutcome::kRuntimeError, 0, PlaceOf(report, code_case) + MessageOf(report)};
}

// Built-ins that need the game window or its drawing device. run_code opens
// neither: drawing shows nothing, surfaces are not made and the display
// reads as the default screen.
bool NeedsDisplay(std::string_view name) {
  static constexpr std::string_view kPrefixes[] = {"draw_",   "surface_", "display_", "window_",
                                                   "screen_", "d3d_",     "texture_"};
  for (std::string_view prefix : kPrefixes)
    if (name.starts_with(prefix)) return true;
  return name.ends_with("_from_screen");
}

// Whether the source calls such a built-in by name.
bool CallsDisplayFunction(const std::string& source) {
  const std::string text = source + std::string(size_t(kSourcePadding), ' ');
  RTokenSpanList tokens;
  TokenizeSpans(nullptr, text, tokens);
  // Tokenizing records an error text for a symbol it cannot read: the
  // compilation that follows reports it in its own words.
  g_errors.code_error_latched = false;
  g_errors.code_error_text.clear();
  int32_t id = -1;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != kTokName) continue;
    const std::string name(SpanText(text, tokens[i]));
    if (NeedsDisplay(name) && FindBuiltinFunction(name, id)) return true;
  }
  return false;
}

// Code that draws or asks about the display is told once, before it runs,
// that the answers it gets are those of a run without a screen.
void SayWhenTheCodeNeedsADisplay(const RCodeCase& code_case) {
  bool needs = CallsDisplayFunction(code_case.source);
  for (const RScriptText& s : code_case.scripts) needs = needs || CallsDisplayFunction(s.source);
  if (needs)
    std::fputs("run_code: no display: run_code opens no window, so drawing shows nothing, surface_create gives -1 "
               "and display_get_width() 1024\n", stderr);
}

// Code the language takes but the tools point out, read as build_game reads
// it: a comment never closed is warned about on standard error, and a string
// never closed refuses the case where it opens (the scripts first, as they
// compile first). True when the case is refused, with the outcome.
bool RefusesUnclosedText(const RCodeCase& code_case, RCodeOutcome& outcome) {
  struct RPiece {
    std::string script;
    int32_t first_line;
    const std::string* source;
  };
  std::vector<RPiece> pieces;
  for (const RScriptText& s : code_case.scripts) pieces.push_back({s.name, s.first_line, &s.source});
  pieces.push_back({"", 1, &code_case.source});
  bool refused = false;
  for (const RPiece& piece : pieces) {
    const RUnclosedText unclosed = FindUnclosedText(*piece.source);
    if (unclosed.comment != 0) {
      const RCompileErrorPlace place =
          PlaceOfPosition(*piece.source, false, unclosed.comment, kUnclosedCommentMessage);
      std::fprintf(stderr, "run_code: warning: %s%s\n", PlaceText(piece.script, piece.first_line, place).c_str(),
                   place.message.c_str());
    }
    if (unclosed.string == 0 || refused) continue;
    const RCompileErrorPlace place = PlaceOfPosition(*piece.source, false, unclosed.string, kUnclosedStringMessage);
    outcome = {ECodeOutcome::kCompileError, 0, PlaceText(piece.script, piece.first_line, place) + place.message};
    refused = true;
  }
  return refused;
}

// The pending compile error of the named script (the code itself when the
// name is empty), with its place and, for a wrong argument count, the call's
// name.
RCodeOutcome CompileErrorIn(const std::string& script, const RCodeCase& code_case) {
  int32_t first_line = 1;
  const std::string* source = SourceOf(script, code_case, first_line);
  if (source == nullptr) return {ECodeOutcome::kCompileError, 0, MessageOf(g_errors.code_error_text)};
  const RCompileErrorPlace place = ParseCodeErrorText(g_errors.code_error_text, false, *source);
  return {ECodeOutcome::kCompileError, 0, PlaceText(script, first_line, place) + MessageWithItsSubject(*source, false, place)};
}

// The script's name in the report "COMPILATION ERROR in Script: <name>\r...".
std::string ScriptNameOf(const std::string& report) {
  static const std::string kHead = "COMPILATION ERROR in Script: ";
  if (report.compare(0, kHead.size(), kHead) != 0) return "";
  return report.substr(kHead.size(), report.find('\r') - kHead.size());
}

RCodeOutcome Execute(const RCodeCase& code_case, CInstance* self) {
  const std::string& source = code_case.source;
  CCode code(source, false);
  if (!code.Compile()) return CompileErrorIn("", code_case);
  RValue result;
  const bool ok = ExecuteCode(self, self, &code, result);
  if (g_reported) return RuntimeError(g_first_report, code_case);
  if (!ok) return RuntimeError(g_errors.code_error_text, code_case);
  if (result.IsString()) return {ECodeOutcome::kString, 0, result.Str()};
  return {ECodeOutcome::kReal, result.real, ""};
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

bool RunCodeCase(const RCodeCase& code_case, RCodeOutcome& outcome, std::string& failure) {
  if (RefusesUnclosedText(code_case, outcome)) return true;
  StartEngine();
  if (!LoadGame(code_case, failure)) return false;
  if (!CompileScripts()) {
    outcome = CompileErrorIn(ScriptNameOf(g_first_report), code_case);
    return true;
  }
  SayWhenTheCodeNeedsADisplay(code_case);
  g_reported = false;
  if (code_case.seed)
    SetRandomSeed(*code_case.seed);
  else
    RandomizeSeed();
  InitGlobalVariables();
  // The room the self instance lives in, made current as a game's live room.
  auto room = std::make_unique<CRoom>();
  g_loop.current_room = room.get();
  SetCurrentRoomInstances(&room->ScriptInstances());
  UseCollisionGrid(room.get());
  CInstance* self = room->AddInstance(0, 0, 0);
  outcome = Execute(code_case, self);
  UseCollisionGrid(nullptr);
  SetCurrentRoomInstances(nullptr);
  g_loop.current_room = nullptr;
  return true;
}

std::string FormatOutcome(const RCodeOutcome& outcome) {
  switch (outcome.kind) {
    case ECodeOutcome::kReal: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", outcome.real);
      return std::string("real ") + buffer;
    }
    case ECodeOutcome::kString: return "string " + Quoted(outcome.text);
    case ECodeOutcome::kCompileError: return "compile-error " + Quoted(outcome.text);
    case ECodeOutcome::kRuntimeError: return "runtime-error " + Quoted(outcome.text);
  }
  return "";
}
