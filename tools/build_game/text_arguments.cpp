#include "tools/build_game/text_arguments.h"

#include <set>
#include <string_view>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/resources/object.h"
#include "script/script.h"
#include "core/resources/timeline.h"
#include "core/resources/trigger.h"
#include "core/world/room.h"
#include "script/constants.h"
#include "script/function_registry.h"
#include "script/lexer.h"
#include "script/variables.h"
#include "tools/build_game/event_readers.h"

namespace {

using TNames = std::set<std::string, std::less<>>;

// The tokens of a code text; false when it does not even tokenize (the
// compile check then reports it).
bool Tokens(const std::string& source, std::string& text, RTokenSpanList& tokens) {
  text = source + "   ";  // the padding the tokenizer reads past the last token
  return TokenizeSpans(nullptr, text, tokens);
}

// Every name a code text uses, and every string in it that is a plain name
// (variable_local_set('hp', ...) makes a variable too).
void AddNamesOf(const std::string& source, TNames& names) {
  std::string text;
  RTokenSpanList tokens;
  if (!Tokens(source, text, tokens)) return;
  for (const RTokenSpan& t : tokens)
    if (t.kind == kTokName || (t.kind == kTokString && IsValidIdentifier(std::string(SpanText(text, t)))))
      names.emplace(SpanText(text, t));
}

// The code an action carries (not the arguments of a function action, which
// only read names).
void AddNamesOfAction(const CAction& a, TNames& names) {
  if (a.kind == kActionKindVariable) {
    AddNamesOf(a.argument_texts[0], names);
    AddNamesOf(a.argument_texts[1], names);
  } else if (a.kind == kActionKindCode || a.execution_type != kActionExecFunction) {
    AddNamesOf(a.code, names);
    AddNamesOf(a.argument_texts[0], names);
  }
}

void AddNamesOfEvent(const CEvent& e, TNames& names) {
  for (int32_t k = 0; k < e.ActionCount(); ++k) AddNamesOfAction(*e.GetAction(k), names);
}

// Every name the game's code uses: its variables are among them.
TNames NamesInCode(const GameDesc& game) {
  TNames names;
  for (const auto& s : game.scripts)
    if (s.res) AddNamesOf(s.res->source, names);
  for (const auto& t : game.triggers)
    if (t.res) AddNamesOf(t.res->condition, names);
  for (const auto& o : game.objects)
    if (o.res)
      for (const auto& list : o.res->events)
        for (const auto& e : list)
          if (e) AddNamesOfEvent(*e, names);
  for (const auto& t : game.timelines)
    if (t.res)
      for (int32_t m = 0; m < t.res->MomentCount(); ++m) AddNamesOfEvent(*t.res->GetMomentEvent(m), names);
  for (const auto& r : game.rooms) {
    if (!r.res) continue;
    AddNamesOf(r.res->creation_code, names);
    for (const RRoomInstance& i : r.res->instance_records) AddNamesOf(i.creation_code, names);
  }
  return names;
}

bool IsKnownName(const RReadContext& c, const TNames& in_code, const std::string& name) {
  int32_t id = -1;
  return in_code.count(name) > 0 || IsConstantName(c, name) || FindBuiltinVariable(name) >= 0 ||
         FindBuiltinFunction(name, id) || !c.names.ResourceKindOf(name).empty() ||
         c.names.Find("script", name) >= 0 || c.names.Find("extension function", name) >= 0;
}

// The character before a token, spaces skipped; 0 at the start.
char Before(const std::string& text, const RTokenSpan& t) {
  for (size_t i = t.start; i > 0; --i)
    if (text[i - 1] != ' ' && text[i - 1] != '\t') return text[i - 1];
  return 0;
}

// The first name of the argument that the game lacks: a variable the code
// reads (a field of another instance, after a dot, and a called function
// are left to the compile check and the run).
std::string FirstUnknownName(const RReadContext& c, const TNames& in_code, const std::string& argument) {
  std::string text;
  RTokenSpanList tokens;
  if (!Tokens(argument, text, tokens)) return {};
  for (size_t i = 0; i < tokens.size(); ++i) {
    const RTokenSpan& t = tokens[i];
    if (t.kind != kTokName || Before(text, t) == '.') continue;
    const std::string name(SpanText(text, t));
    if (!IsKnownName(c, in_code, name)) return name;
  }
  return {};
}

// Whether the argument is nothing but a string literal.
bool IsOneString(const std::string& argument) {
  std::string text;
  RTokenSpanList tokens;
  if (!Tokens(argument, text, tokens)) return false;
  size_t count = 0;
  for (const RTokenSpan& t : tokens) count += t.kind != kTokEnd;
  return count == 1 && tokens[0].kind == kTokString;
}

// A colour argument that is a text, or names what the game does not have.
void CheckColourArgument(RReadContext& c, const TNames& in_code, const RNamedTextArgument& a) {
  if (IsOneString(a.text))
    c.source.Fail(a.path, a.which + ": " + a.text + " is a text, not a colour; " + ColourForms());
  const std::string name = FirstUnknownName(c, in_code, a.text);
  if (!name.empty())
    c.source.Fail(a.path, a.which + ": \"" + name + "\" is no colour constant, nor a variable, constant or resource "
                                                  "of the game; " + ColourForms());
}

}  // namespace

const char* ColourForms() {
  return "a colour is \"#RRGGBB\", a colour constant such as c_red, a number such as 255 (red) or $FF0000 (blue: "
         "$BBGGRR), or code that gives one, such as make_color_rgb(255, 0, 0)";
}

void CheckNamedTextArguments(RReadContext& c) {
  if (c.named_text_arguments.empty()) return;
  const TNames in_code = NamesInCode(c.game);
  for (const RNamedTextArgument& a : c.named_text_arguments) {
    if (a.type == EArgumentType::kColour) {
      CheckColourArgument(c, in_code, a);
      continue;
    }
    const std::string name = FirstUnknownName(c, in_code, a.text);
    if (name.empty()) continue;
    if (a.type == EArgumentType::kNumber)
      c.source.Fail(a.path, a.which + ": \"" + name + "\" is no variable, constant or resource of the game; a number "
                                                     "is written in digits, such as 30, or as code that gives one, "
                                                     "such as a variable the game sets or room_speed * 2");
    // A text with quotes of its own is code: show the quoted form only for
    // a text that has none.
    const bool quoted = a.text.find_first_of("\"'") != std::string::npos;
    c.source.Fail(a.path, a.which + ": \"" + name +
                              "\" is no variable, constant or resource of the game; a text is written in quotes "
                              "inside the JSON string" + (quoted ? "" : " (\"\\\"" + a.text + "\\\"\")") +
                              ", or passed as it stands with kind 1 (\"kinds\")");
  }
}
