// Events and their actions, shared by objects and time lines.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/events/event_name.h"
#include "core/events/event_types.h"
#include "core/resources/extension.h"
#include "core/resources/object.h"
#include "functions/function_action.h"
#include "script/constants.h"
#include "script/function_registry.h"
#include "script/variables.h"
#include "tests/support/test_parts.h"
#include "tools/build_game/action_reference.h"
#include "tools/build_game/event_readers.h"
#include "tools/build_game/text_arguments.h"

namespace {

const std::vector<std::string> kEventTypes = {"create",   "destroy", "alarm", "step",     "collision",  "keyboard",
                                              "mouse",    "other",   "draw",  "keypress", "keyrelease", "trigger"};
const std::vector<std::string> kBlocks = {"begin", "end", "else", "exit"};

// A number written in decimal digits, a minus sign allowed (its range is
// checked apart, so that the message says what is wrong with it).
bool ParseNumber(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

// An argument as the text the author typed: a string as it stands, a number
// as source text the game reads back as the same value.
std::string ArgumentText(RReadContext& c, const RJson& v, const std::string& path) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return NumberSourceText(c.source, path, v);
  c.source.Fail(path, "expected an argument text or a number, got " + JsonTypeName(v));
}

// Reads the arguments into the action; numbers[i] is argument i as the JSON
// number it was written as, or empty when it was written as a string.
void ReadArguments(RReadContext& c, CFields& f, CAction& a, std::vector<std::string>& numbers) {
  std::vector<std::string> texts;
  if (const RJson* args = f.Get("args"))
    ForEachElement(c, *args, f.PathOf("args"), [&](const RJson& v, const std::string& at) {
      texts.push_back(ArgumentText(c, v, at));
      numbers.push_back(v.is_number() ? v.dump() : std::string());
    });
  if (texts.size() > size_t(kActionArgumentSlots))
    f.Fail("args", "an action takes at most " + std::to_string(kActionArgumentSlots) + " arguments");
  std::vector<int32_t> kinds(texts.size(), 0);
  if (const RJson* k = f.Get("kinds")) {
    if (!k->is_array() || k->size() != texts.size())
      f.Fail("kinds", "expected an array of one argument kind per argument");
    for (size_t i = 0; i < k->size(); ++i) {
      if (!(*k)[i].is_number_integer() || (*k)[i].get<int64_t>() < 0 || (*k)[i].get<int64_t>() > 15)
        f.Fail("kinds", "argument kinds are 0 (an expression), 1 (a text as it stands), 2 (an expression when it "
                        "starts with a quote, else a text), up to 15 (as 1; the others as 0)");
      kinds[i] = (*k)[i].get<int32_t>();
    }
  }
  a.argument_count = a.argument_kind_count = a.argument_text_count = int32_t(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    a.argument_texts[i] = texts[i];
    a.argument_kinds[i] = kinds[i];
  }
}

void CheckFunction(RReadContext& c, CFields& f, const std::string& name) {
  int32_t id = -1;
  if (FindBuiltinFunction(name, id) || c.names.Find("script", name) >= 0 ||
      c.names.Find("extension function", name) >= 0)
    return;
  f.Fail("action", "no built-in function, script or extension function named \"" + name + "\"");
}

std::string Plural(size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }


bool IsPlainName(const std::string& text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char ch : text)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
  return true;
}

// A colour written "#RRGGBB" becomes the number the game stores; in an
// argument the table calls a colour, any other text starting with # is
// refused with the forms a colour takes.
void WriteHashColour(CFields& f, const std::string& which, bool colour_argument, std::string& text) {
  if (text.empty() || text[0] != '#') return;
  int32_t colour = 0;
  if (ColorFromHashText(text, colour)) {
    text = std::to_string(colour);
    return;
  }
  if (colour_argument) f.Fail("args", which + ": \"" + text + "\" is no colour; " + ColourForms());
}

// A text argument compiled as code: the plain names in it are checked once
// the whole game is read (a text written without its quotes compiles to
// names that nothing in the game has).
void NoteNamedTextArgument(RReadContext& c, CFields& f, const std::string& which, const CAction& a, size_t i,
                           EArgumentType type = EArgumentType::kText) {
  if (!a.ArgumentIsExpression(int(i))) return;
  c.named_text_arguments.push_back({f.PathOf("args"), which, a.argument_texts[i], type});
}

// Functions the action table does not describe (scripts, extension
// functions, other built-ins): a "#RRGGBB" argument is a colour, since code
// could not start with #; any argument may be a text, so each is checked for
// the names it holds as a text argument is.
void CheckUndescribedArguments(RReadContext& c, CFields& f, const std::string& function, CAction& a) {
  for (int32_t i = 0; i < a.argument_count; ++i) {
    if (!a.ArgumentIsExpression(i)) continue;
    const std::string which = "argument " + std::to_string(i + 1) + " of " + function;
    WriteHashColour(f, which, false, a.argument_texts[size_t(i)]);
    NoteNamedTextArgument(c, f, which, a, size_t(i));
  }
}

// A call of a built-in function checked against what it takes: the count
// against the registered one; for an action, each argument's kind against
// the argument (a number may not be passed as a text), a plain name in a
// resource argument against the resources of that kind, a colour in one of
// the forms colours take, and a text for the names it holds. Scripts and
// extension functions take any count. Arguments are counted from 1.
void CheckArguments(RReadContext& c, CFields& f, const std::string& function, CAction& a,
                    const std::vector<std::string>& numbers) {
  int32_t id = -1;
  const RActionRow* row = FindActionRow(function);
  if (row == nullptr) CheckUndescribedArguments(c, f, function, a);
  if (c.names.Find("script", function) >= 0 || c.names.Find("extension function", function) >= 0 ||
      !FindBuiltinFunction(function, id))
    return;
  const std::vector<RActionArgument> arguments = row ? ActionArguments(*row) : std::vector<RActionArgument>();
  const int32_t expected = FunctionArgCount(id);
  if (expected >= 0 && expected != a.argument_count) {
    std::string labels;
    for (const RActionArgument& arg : arguments) labels += (labels.empty() ? "" : ", ") + arg.label;
    f.Fail("args", function + " takes " + Plural(size_t(expected), "argument") +
                       (labels.empty() ? "" : " (" + labels + ")") + ", got " + std::to_string(a.argument_count));
  }
  for (size_t i = 0; i < arguments.size() && i < size_t(a.argument_count); ++i) {
    const RActionArgument& arg = arguments[i];
    std::string& text = a.argument_texts[i];
    const std::string which = "argument " + std::to_string(i + 1) + " (" + arg.label + ") of " + function;
    if (arg.type == "text" && !numbers[i].empty()) {
      // A number given for a text is that text, as it was written: code
      // would pass the number, which a text argument reads as no text.
      text = numbers[i];
      if (a.ArgumentIsExpression(int(i))) text = "\"" + text + "\"";
      continue;
    }
    if (!IsNumberArgument(arg)) {
      NoteNamedTextArgument(c, f, which, a, i);
      continue;
    }
    if (!a.ArgumentIsExpression(int(i)))
      f.Fail("kinds", which + " is a number, but kind " + std::to_string(a.argument_kinds[i]) + " passes \"" + text +
                          "\" as a text");
    if (arg.type == "colour") {
      // A colour is checked as a text is, against the names the game has,
      // and may not be a text at all.
      WriteHashColour(f, which, true, text);
      NoteNamedTextArgument(c, f, which, a, i, EArgumentType::kColour);
    }
    // A plain number's names are checked as a text's are: a word written
    // for the number reads as a variable the game never has.
    if (arg.type.empty() || arg.type == "choice") NoteNamedTextArgument(c, f, which, a, i, EArgumentType::kNumber);
    const bool resource = !arg.type.empty() && arg.type != "colour" && arg.type != "choice";
    if (!resource || !IsPlainName(text) || c.names.Find(arg.type, text) >= 0) continue;
    const std::string other = c.names.ResourceKindOf(text);
    if (!other.empty()) f.Fail("args", which + " is a " + arg.type + ", but \"" + text + "\" names " + Article(other) + other);
    if (IsConstantName(c, text) || FindBuiltinVariable(text) >= 0) continue;
    f.Fail("args", which + ": no " + arg.type + " named \"" + text + "\"");
  }
}

// The one field that says what an action does.
std::unique_ptr<CAction> MakeAction(RReadContext& c, CFields& f) {
  std::string code, function, block, repeat, variable, value;
  f.String("code", code);
  f.String("action", function);
  f.String("repeat", repeat);
  f.String("variable", variable);
  f.String("value", value);
  int32_t block_kind = -1;
  f.Choice("block", block_kind, kBlocks);
  const int given = int(f.Get("code") != nullptr) + int(!function.empty()) + int(block_kind >= 0) +
                    int(!repeat.empty()) + int(!variable.empty());
  if (given != 1) c.source.Fail(f.path(), "an action needs exactly one of code, action, block, repeat or variable");
  if (f.Get("code")) return CodeAction(code);
  std::unique_ptr<CAction> a;
  if (!function.empty()) {
    CheckFunction(c, f, function);
    a = std::make_unique<CAction>(kActionKindNormal);
    a->execution_type = kActionExecFunction;
    a->function_name = function;
    std::vector<std::string> numbers;
    ReadArguments(c, f, *a, numbers);
    CheckArguments(c, f, function, *a, numbers);
  } else if (block_kind >= 0) {
    a = std::make_unique<CAction>(block_kind + 1);
  } else if (!repeat.empty()) {
    a = std::make_unique<CAction>(5);
    a->argument_count = a->argument_kind_count = a->argument_text_count = 1;
    a->argument_texts[0] = repeat;
  } else {
    a = std::make_unique<CAction>(kActionKindVariable);
    a->execution_type = kActionExecCode;
    a->may_be_relative = true;
    a->argument_count = a->argument_kind_count = a->argument_text_count = 2;
    a->argument_texts[0] = variable;
    a->argument_texts[1] = value;
  }
  a->library_id = 1;
  return a;
}

// Whether an action is a question: for an action of the table, what the
// table says (a flag given that says otherwise is refused); for any other
// action, the flag as given.
void ReadQuestionFlag(CFields& f, CAction& a) {
  const RActionRow* row = a.execution_type == kActionExecFunction ? FindActionRow(a.function_name) : nullptr;
  if (row == nullptr) return f.Bool("question", a.is_question);
  a.is_question = row->question;
  bool given = row->question;
  f.Bool("question", given);
  if (given == row->question) return;
  f.Fail("question", a.function_name + (row->question ? " is a question (marked so in the actions reference)"
                                                       : " is no question (the actions reference marks questions)") +
                        ": leave \"question\" out; the table decides");
}

std::unique_ptr<CAction> ReadAction(RReadContext& c, const RJson& value, const std::string& path) {
  if (value.is_string()) return CodeAction(value.get<std::string>());
  CFields f(c.source, value, path);
  std::unique_ptr<CAction> a = MakeAction(c, f);
  if (const RJson* target = f.Get("applies_to")) {
    a->has_applies_to = true;
    if (target->is_string() && *target == "self")
      a->applies_to = -1;
    else if (target->is_string() && *target == "other")
      a->applies_to = -2;
    else
      a->applies_to = ResolveResource(c.source, f.PathOf("applies_to"), *target, "object", c.names);
  }
  if (f.Get("relative")) {
    a->may_be_relative = true;
    f.Bool("relative", a->relative);
  }
  ReadQuestionFlag(f, *a);
  f.Bool("not", a->is_not);
  f.Int("library_id", a->library_id);
  f.Int("action_id", a->action_id);
  f.Done();
  return a;
}

// The names an event number may be given by, for the events that have them:
// the language's event constants without their "ev_" (and "step_" for the
// step events).
const std::vector<std::string> kStepNames = {"normal", "begin", "end"};
const std::vector<std::string> kMouseNames = {
    "left_button", "right_button", "middle_button", "no_button", "left_press", "right_press", "middle_press",
    "left_release", "right_release", "middle_release", "mouse_enter", "mouse_leave", "global_press",
    "global_release", "joystick1_left", "joystick1_right", "joystick1_up", "joystick1_down", "joystick1_button1",
    "joystick1_button2", "joystick1_button3", "joystick1_button4", "joystick1_button5", "joystick1_button6",
    "joystick1_button7", "joystick1_button8", "joystick2_left", "joystick2_right", "joystick2_up",
    "joystick2_down", "joystick2_button1", "joystick2_button2", "joystick2_button3", "joystick2_button4",
    "joystick2_button5", "joystick2_button6", "joystick2_button7", "joystick2_button8", "global_left_button",
    "global_right_button", "global_middle_button", "global_left_press", "global_right_press",
    "global_middle_press", "global_left_release", "global_right_release", "global_middle_release",
    "mouse_wheel_up", "mouse_wheel_down"};
const std::vector<std::string> kOtherNames = {
    "outside", "boundary", "game_start", "game_end", "room_start", "room_end", "no_more_lives", "animation_end",
    "end_of_path", "no_more_health", "user0", "user1", "user2", "user3", "user4", "user5", "user6", "user7",
    "user8", "user9", "user10", "user11", "user12", "user13", "user14", "user15", "close_button"};

const std::vector<std::string>* EventNames(int32_t type) {
  if (type == kEventTypeStep) return &kStepNames;
  if (type == kEventTypeMouse) return &kMouseNames;
  if (type == kEventTypeOther) return &kOtherNames;
  return nullptr;
}

bool IsKeyEvent(int32_t type) {
  return type == kEventTypeKeyboard || type == kEventTypeKeyPress || type == kEventTypeKeyRelease;
}

// An event number given by name: for key events a key constant ("vk_left")
// or a single letter or digit ("A"), for the others one of their names above.
bool EventNumberByName(int32_t type, const std::string& name, int32_t& number) {
  if (IsKeyEvent(type) && name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    number = std::toupper(static_cast<unsigned char>(name[0]));
    return true;
  }
  std::string constant;
  if (IsKeyEvent(type) && name.rfind("vk_", 0) == 0) constant = name;
  const std::vector<std::string>* names = EventNames(type);
  if (names && std::find(names->begin(), names->end(), name) != names->end())
    constant = (type == kEventTypeStep ? "ev_step_" : "ev_") + name;
  RValue value;
  if (constant.empty() || !FindConstant(constant, value) || !value.IsReal()) return false;
  number = int32_t(value.real);
  return true;
}

// What an event of the type takes as its number, for a message.
std::string AcceptedNumbers(int32_t type) {
  if (IsKeyEvent(type)) return "a key event takes a key code, a key constant such as vk_left, or one letter or digit";
  if (type == kEventTypeMouse)  // too many names for one line: some, and where the rest are
    return "the mouse event's names are the language's mouse event constants without their ev_, such as "
           "left_button, left_press, mouse_enter, global_left_press, joystick1_left, mouse_wheel_up (the README's "
           "game.json reference gives their numbers)";
  if (const std::vector<std::string>* names = EventNames(type)) {
    std::string list;
    for (const std::string& n : *names) list += (list.empty() ? "" : ", ") + n;
    return "the " + kEventTypes[size_t(type)] + " event's names are " + list;
  }
  return std::string(Article(kEventTypes[size_t(type)])) + kEventTypes[size_t(type)] + " event takes a number";
}

// How many event numbers an event type has, as the game data's loader
// takes them: the listed events of each type, any key code, any object of
// the game for collisions and any trigger for trigger events.
int32_t EventNumberCount(const RReadContext& c, int32_t type) {
  static constexpr int32_t kCounts[] = {1, 1, 12, 3, 0, 256, 62, 58, 1, 256, 256, 0};
  if (type == kEventTypeCollision) return c.names.Count("object");
  if (type == kEventTypeTrigger) return c.names.Count("trigger");
  return kCounts[size_t(type)];
}

// What the event numbers of a type are, for a number out of their range.
std::string EventNumberRange(const RReadContext& c, int32_t type) {
  const std::string& name = kEventTypes[size_t(type)];
  const int32_t count = EventNumberCount(c, type);
  if (type == kEventTypeTrigger && count == 0) return "the game has no triggers";
  const std::string range = count == 1 ? "0 only" : "0 to " + std::to_string(count - 1);
  if (type == kEventTypeCollision) return "the game's objects are numbered " + range + " (or name the object)";
  if (type == kEventTypeTrigger) return "the game's triggers are numbered " + range + " (or name the trigger)";
  if (count == 1) return Article(name) + name + " event has the one number 0 (write \"" + name + "\")";
  if (IsKeyEvent(type)) return "key codes are " + range;
  return name + " events are numbered " + range;
}

// Mouse and other events leave gaps between their ranges; a number in one
// names no event and its actions never run. The runner's own names tell
// them apart, with the global press and release, which it fires without
// naming them.
bool NamesAnEvent(int32_t type, int32_t number) {
  if (type != kEventTypeMouse && type != kEventTypeOther) return true;
  if (type == kEventTypeMouse && (number == kMouseGlobalPress || number == kMouseGlobalRelease)) return true;
  return EventName(type, number).find("<unknown>") == std::string::npos;
}

// The numbers that name an event of the type, as runs ("0 to 25, 30, 40 to 47").
std::string NumbersNamingEvents(const RReadContext& c, int32_t type) {
  std::string list;
  const int32_t count = EventNumberCount(c, type);
  for (int32_t first = 0; first < count; ++first) {
    if (!NamesAnEvent(type, first)) continue;
    int32_t last = first;
    while (last + 1 < count && NamesAnEvent(type, last + 1)) ++last;
    const std::string to = last == first + 1 ? ", " : " to ";
    list += (list.empty() ? "" : ", ") + std::to_string(first) + (last > first ? to + std::to_string(last) : "");
    first = last;
  }
  return list;
}

}  // namespace

bool IsConstantName(const RReadContext& c, const std::string& name) {
  RValue value;
  if (FindConstant(name, value)) return true;
  for (const WConstant& k : c.game.constants)
    if (k.name == name) return true;
  for (const auto& package : c.game.extension_packages)
    for (const auto& file : package->files)
      for (const auto& k : file->constants)
        if (k->name == name) return true;
  return false;
}

void ReadActions(RReadContext& c, const RJson& value, const std::string& path, CEvent& event) {
  ForEachElement(c, value, path,
                 [&](const RJson& v, const std::string& at) { event.actions.push_back(ReadAction(c, v, at)); });
}

void ReadEventKey(RReadContext& c, const std::string& key, const std::string& path, int32_t& type,
                  int32_t& number) {
  const size_t colon = key.find(':');
  const std::string type_name = key.substr(0, colon);
  const std::string number_text = colon == std::string::npos ? "" : key.substr(colon + 1);
  type = -1;
  for (size_t i = 0; i < kEventTypes.size(); ++i)
    if (kEventTypes[i] == type_name) type = int32_t(i);
  if (type < 0) c.source.Fail(path, "unknown event type \"" + type_name + "\" (an event is \"type\" or \"type:number\")");
  number = 0;
  if (number_text.empty()) return;
  if (ParseNumber(number_text, number)) {
    if (number < 0 || number >= EventNumberCount(c, type))
      c.source.Fail(path, "event number " + number_text + " is out of range: " + EventNumberRange(c, type));
    if (NamesAnEvent(type, number)) return;
    const std::string& name = kEventTypes[size_t(type)];
    c.source.Fail(path, "event number " + number_text + " names no " + name + " event; " + name +
                            " events are numbered " + NumbersNamingEvents(c, type));
  }
  const char* kind = type == kEventTypeCollision ? "object" : type == kEventTypeTrigger ? "trigger" : nullptr;
  number = kind ? c.names.Find(kind, number_text) : -1;
  if (number < 0 && !kind && EventNumberByName(type, number_text, number)) return;
  if (number < 0)
    c.source.Fail(path, "event number \"" + number_text + "\" is no number" +
                            (kind ? std::string(" and no ") + kind + " name"
                                  : std::string(" and no event name; ") + AcceptedNumbers(type)));
}
