// Events and their actions, shared by objects and time lines.
#include <cctype>
#include <charconv>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/resources/object.h"
#include "script/constants.h"
#include "script/function_registry.h"
#include "tests/support/test_parts.h"
#include "tools/build_game/event_readers.h"

namespace {

const std::vector<std::string> kEventTypes = {"create",   "destroy", "alarm", "step",     "collision",  "keyboard",
                                              "mouse",    "other",   "draw",  "keypress", "keyrelease", "trigger"};
const std::vector<std::string> kBlocks = {"begin", "end", "else", "exit"};

bool ParseNumber(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && out >= 0;
}

// An argument as the text the author typed: a string as it stands, a number
// as source text the game reads back as the same value.
std::string ArgumentText(RReadContext& c, const RJson& v, const std::string& path) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return NumberSourceText(c.source, path, v);
  c.source.Fail(path, "expected an argument text or a number, got " + JsonTypeName(v));
}

void ReadArguments(RReadContext& c, CFields& f, CAction& a) {
  std::vector<std::string> texts;
  if (const RJson* args = f.Get("args"))
    ForEachElement(c, *args, f.PathOf("args"),
                   [&](const RJson& v, const std::string& at) { texts.push_back(ArgumentText(c, v, at)); });
  if (texts.size() > size_t(kActionArgumentSlots))
    f.Fail("args", "an action takes at most " + std::to_string(kActionArgumentSlots) + " arguments");
  std::vector<int32_t> kinds(texts.size(), 0);
  if (const RJson* k = f.Get("kinds")) {
    if (!k->is_array() || k->size() != texts.size())
      f.Fail("kinds", "expected an array of one argument kind per argument");
    for (size_t i = 0; i < k->size(); ++i) {
      if (!(*k)[i].is_number_integer()) f.Fail("kinds", "argument kinds are integers");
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
    ReadArguments(c, f, *a);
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
  f.Bool("question", a->is_question);
  f.Bool("not", a->is_not);
  f.Int("library_id", a->library_id);
  f.Int("action_id", a->action_id);
  f.Done();
  return a;
}

// An event number given by name: for key events a key constant ("vk_left")
// or a single letter or digit ("A"), for the others the language's event
// constant without its "ev_" ("room_end", "left_press", "begin" for a step).
bool EventNumberByName(int32_t type, const std::string& name, int32_t& number) {
  const bool key_event = type == kEventTypeKeyboard || type == kEventTypeKeyPress || type == kEventTypeKeyRelease;
  if (key_event && name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    number = std::toupper(static_cast<unsigned char>(name[0]));
    return true;
  }
  std::string constant;
  if (key_event && name.rfind("vk_", 0) == 0) constant = name;
  else if (type == kEventTypeStep) constant = "ev_step_" + name;
  else if (type == kEventTypeMouse || type == kEventTypeOther) constant = "ev_" + name;
  RValue value;
  if (constant.empty() || !FindConstant(constant, value) || !value.IsReal()) return false;
  number = int32_t(value.real);
  return true;
}

}  // namespace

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
  if (number_text.empty() || ParseNumber(number_text, number)) return;
  const char* kind = type == kEventTypeCollision ? "object" : type == kEventTypeTrigger ? "trigger" : nullptr;
  number = kind ? c.names.Find(kind, number_text) : -1;
  if (number < 0 && !kind && EventNumberByName(type, number_text, number)) return;
  if (number < 0)
    c.source.Fail(path, "event number \"" + number_text + "\" is no number" +
                            (kind ? std::string(" and no ") + kind + " name" : std::string(" and no event name")));
}
