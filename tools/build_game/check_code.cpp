#include "tools/build_game/check_code.h"

#include <memory>
#include <optional>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/events/event_name.h"
#include "core/resources/extension_table.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "core/resources/timeline.h"
#include "core/resources/trigger.h"
#include "platform/desktop/message_box.h"
#include "platform/text/cp1252.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/lexer.h"
#include "script/script.h"
#include "script/script_state.h"
#include "script/value.h"
#include "tools/build_game/action_reference.h"
#include "tools/common/compile_error.h"

namespace {

void ToCrLf(std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (ch == '\n') {
      out += "\r\n";
    } else {
      out += ch;
    }
  }
  text = std::move(out);
}

// The code texts of an action that are compiled as code (not plain strings).
void ForEachCodeText(CAction& a, void (*fix)(std::string&)) {
  fix(a.code);
  for (int i = 0; i < kActionArgumentSlots; ++i) fix(a.argument_texts[i]);
}

void FixEvent(CEvent& e) {
  for (int32_t k = 0; k < e.ActionCount(); ++k) ForEachCodeText(*e.GetAction(k), ToCrLf);
}

// Compiles source as a program or an expression; false with the error's
// place filled. A comment never closed, which the language accepts, is kept
// in warning.
bool Compiles(const std::string& source, bool expression, RCompileErrorPlace& error,
              std::optional<RCompileErrorPlace>& warning) {
  const RUnclosedText unclosed = FindUnclosedText(source);
  if (unclosed.comment != 0) warning = PlaceOfPosition(source, expression, unclosed.comment, kUnclosedCommentMessage);
  // The language takes a string that is never closed as running to the end
  // of the code; an author almost always forgot its quote, and the error the
  // compiler finds at the end would not say where.
  if (unclosed.string != 0) {
    error = PlaceOfPosition(source, expression, unclosed.string, kUnclosedStringMessage);
    return false;
  }
  g_errors.code_error_latched = false;
  g_errors.code_error_text.clear();
  CCode code(source, expression);
  if (code.Compile()) return true;
  error = ParseCodeErrorText(g_errors.code_error_text, expression, source);
  error.message = MessageWithItsSubject(source, expression, error);
  g_errors.code_error_latched = false;
  return false;
}

// What the author may have meant, for an argument that does not compile:
// how a colour or a text is written.
std::string ArgumentHint(const RActionArgument& argument) {
  if (argument.type == "colour")
    return " (a colour is \"#RRGGBB\", a colour constant such as c_red, or a number 0xBBGGRR such as $FF0000)";
  if (!IsNumberArgument(argument))
    return " (a text is written in quotes inside the JSON string, or passed as it stands with kind 1)";
  return "";
}

// Event names of the plain step start with the (empty) kind's space.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

class CChecker {
 public:
  explicit CChecker(const TScriptOrigins& origins) : origins_(origins) {}

  void Code(const std::string& where, const std::string& source, bool expression = false,
            const std::string& hint = "") {
    if (source.empty() && !expression) return;
    Check(source, expression, [&](const RCompileErrorPlace& e) {
      return platform::Cp1252ToUtf8(where + ": line " + std::to_string(e.line) + ", column " +
                                    std::to_string(e.column) + ": " + e.message);
    }, hint);
  }

  // Every script was read from a file, whose place the reader recorded.
  void Script(const std::string& name, const std::string& source) {
    const RScriptOrigin& origin = origins_.at(name);
    Check(source, false, [&](const RCompileErrorPlace& e) {
      return origin.file + platform::Cp1252ToUtf8(":" + std::to_string(origin.first_line + e.line - 1) + ":" +
                                           std::to_string(e.column) + ": script " + name + ": " + e.message);
    });
  }

  // An action's code as CAction::Compile sees it, without changing the action.
  void Action(const std::string& where, const CAction& a) {
    if (a.kind == kActionKindVariable) return Code(where, a.argument_texts[0] + " = " + a.argument_texts[1]);
    if (a.kind == kActionKindCode) return Code(where, a.argument_texts[0]);
    if (a.execution_type == kActionExecCode) Code(where, a.code);
    const RActionRow* row = FindActionRow(a.function_name);
    const std::vector<RActionArgument> arguments = row ? ActionArguments(*row) : std::vector<RActionArgument>();
    for (int i = 0; i < a.argument_count; ++i) {
      if (!a.ArgumentIsExpression(i)) continue;
      const std::string hint = size_t(i) < arguments.size() ? ArgumentHint(arguments[size_t(i)]) : "";
      Code(where + ", argument " + std::to_string(i + 1), a.argument_texts[size_t(i)], true, hint);
    }
  }

  void Event(const std::string& where, const CEvent& e) {
    for (int32_t k = 0; k < e.ActionCount(); ++k) Action(where + ", action " + std::to_string(k + 1), *e.GetAction(k));
  }

  RCodeCheck Take() { return std::move(found_); }

 private:
  // Compiles the code and keeps its error and warning, each worded by line.
  template <typename TLine>
  void Check(const std::string& source, bool expression, const TLine& line, const std::string& hint = "") {
    RCompileErrorPlace error;
    std::optional<RCompileErrorPlace> warning;
    if (!Compiles(source, expression, error, warning)) found_.errors.push_back(line(error) + hint);
    if (warning) found_.warnings.push_back(line(*warning));
  }

  const TScriptOrigins& origins_;
  RCodeCheck found_;
};

// The message the runner's definition of a constant shows when it refuses.
std::string* g_refusal = nullptr;
void KeepRefusal(const std::string& text) {
  if (g_refusal) *g_refusal = text;
}

std::string PlaceText(const RCompileErrorPlace& e) {
  return "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message;
}

// Why the runner refused the constant at index: its name, or what running
// its code recorded in failed_run. A name the code did not know may
// be a constant defined after it.
std::string ConstantProblem(const GameDesc& game, size_t index, const std::string& refusal,
                            const std::string& failed_run) {
  const WConstant& constant = game.constants[index];
  if (refusal == "Constant name " + constant.name + "  is not valid.")
    return "not a valid name for a constant (a letter or _, then letters, digits and _)";
  const RCompileErrorPlace error = ParseCodeErrorText(failed_run, true, constant.value);
  std::string text = PlaceText(error);
  static const std::string kUnknown = "Unknown variable ";
  if (error.message.rfind(kUnknown, 0) != 0) return text;
  const std::string name = error.message.substr(kUnknown.size(), error.message.find(' ', kUnknown.size()) -
                                                                     kUnknown.size());
  for (size_t later = index + 1; later < game.constants.size(); ++later)
    if (game.constants[later].name == name)
      text += " (" + name + " is defined after " + constant.name + "; a constant sees only those before it)";
  return text;
}

}  // namespace

std::string DefineConstants(const GameDesc& game, const std::string& description_file) {
  DefinePackageConstants();
  std::string refusal;
  g_refusal = &refusal;
  SetMessageSink(KeepRefusal);
  std::string error;
  for (size_t i = 0; i < game.constants.size() && error.empty(); ++i) {
    const WConstant& constant = game.constants[i];
    // Compiled first as all code is checked: a compile error gets its
    // subject, and a string never closed is refused as in other code.
    RCompileErrorPlace compile_error;
    std::optional<RCompileErrorPlace> warning;
    const std::string field = "constants." + constant.name + ": ";
    if (!Compiles(constant.value, true, compile_error, warning)) {
      error = description_file + ": " + platform::Cp1252ToUtf8(field + PlaceText(compile_error));
      break;
    }
    refusal.clear();
    g_errors.code_error_latched = false;
    g_errors.code_error_text.clear();
    if (DefineConstant(constant.name, constant.value)) continue;
    const std::string failed_run = g_errors.code_error_text;
    g_errors.code_error_latched = false;
    error = description_file + ": " + platform::Cp1252ToUtf8(field + ConstantProblem(game, i, refusal, failed_run));
  }
  SetMessageSink(nullptr);
  g_refusal = nullptr;
  return error;
}

void UseCrLfLineEnds(GameDesc& game) {
  for (auto& s : game.scripts)
    if (s.res) ToCrLf(s.res->source);
  for (auto& t : game.triggers)
    if (t.res) ToCrLf(t.res->condition);
  for (auto& o : game.objects) {
    if (!o.res) continue;
    for (auto& list : o.res->events)
      for (auto& e : list)
        if (e) FixEvent(*e);
  }
  for (auto& t : game.timelines) {
    if (!t.res) continue;
    for (int32_t m = 0; m < t.res->MomentCount(); ++m) FixEvent(*t.res->GetMomentEvent(m));
  }
  for (auto& r : game.rooms) {
    if (!r.res) continue;
    ToCrLf(r.res->creation_code);
    for (RRoomInstance& i : r.res->instance_records) ToCrLf(i.creation_code);
  }
}

RCodeCheck CheckCode(const GameDesc& game, const TScriptOrigins& origins) {
  CChecker check(origins);
  for (const auto& s : game.scripts)
    if (s.res) check.Script(s.name, s.res->source);
  for (const auto& t : game.triggers)
    if (t.res) check.Code("trigger " + t.name + ", condition", t.res->condition);
  for (const auto& o : game.objects) {
    if (!o.res) continue;
    for (int32_t type = 0; type < int32_t(o.res->events.size()); ++type)
      for (int32_t number = 0; number < int32_t(o.res->events[size_t(type)].size()); ++number)
        if (const auto& e = o.res->events[size_t(type)][size_t(number)])
          check.Event("object " + o.name + ", " + Trimmed(EventName(type, number)), *e);
  }
  for (const auto& t : game.timelines) {
    if (!t.res) continue;
    for (int32_t m = 0; m < t.res->MomentCount(); ++m)
      check.Event("time line " + t.name + ", step " + std::to_string(t.res->steps[size_t(m)]),
                  *t.res->GetMomentEvent(m));
  }
  for (const auto& r : game.rooms) {
    if (!r.res) continue;
    check.Code("room " + r.name + ", creation code", r.res->creation_code);
    for (const RRoomInstance& i : r.res->instance_records)
      check.Code("room " + r.name + ", creation code of instance " + std::to_string(i.id), i.creation_code);
  }
  return check.Take();
}
