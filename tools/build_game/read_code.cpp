// Scripts, constants, triggers, time lines and objects.
#include "core/events/event.h"
#include "core/resources/object.h"
#include "core/resources/timeline.h"
#include "core/resources/trigger.h"
#include "platform/text/cp1252.h"
#include "script/script.h"
#include "tools/build_game/code_page.h"
#include "tools/build_game/event_readers.h"
#include "tools/common/define_file.h"

namespace {

// Builds one trigger from its JSON object. The name comes from the enclosing key, not from a
// field. The "moment" field is one of the three listed words.
std::shared_ptr<CTrigger> ReadTrigger(RReadContext& c, const std::string& name, const RJson& value,
                                      const std::string& path) {
  auto t = std::make_shared<CTrigger>();
  t->name = name;
  CFields f(c.source, value, path);
  f.String("condition", t->condition);
  f.Choice("moment", t->moment, {"step", "begin_step", "end_step"});
  f.String("constant", t->constant_name);
  f.Done();
  return t;
}

std::shared_ptr<CTimeLine> ReadTimeLine(RReadContext& c, const RJson& value, const std::string& path) {
  auto t = std::make_shared<CTimeLine>();
  // Each key of the time line's object is a step, and its value is the list of actions run at that
  // step.
  ForEachNamed(c, value, path, [&](const std::string& key, const RJson& actions, const std::string& at) {
    int32_t step = -1;
    try {
      size_t used = 0;
      // std::stoi throws on text with no leading number, leaving step at -1. Comparing used with
      // the key's length also turns "12a" (used 2 of 3) into -1. Leading spaces and a '+' sign
      // still pass: " 12" and "+12" both give 12.
      step = std::stoi(key, &used);
      if (used != key.size()) step = -1;
    } catch (...) {
    }
    if (step < 0) c.source.Fail(at, "a moment is a step number of 0 or more");
    // The moment is added first and then found again, so that its event is the one the actions go
    // into. Keys such as "7" and "07" both name step 7.
    t->AddMoment(step);
    ReadActions(c, actions, at, *t->GetMomentEvent(t->FindMoment(step)));
  });
  return t;
}

// Sprite, parent and mask are looked up by resource name in c.names. Events are an optional object
// keyed "type" or "type:number", and each value is read as a list of actions.
std::shared_ptr<CObject> ReadObject(RReadContext& c, const RJson& value, const std::string& path) {
  auto o = std::make_shared<CObject>();
  CFields f(c.source, value, path);
  f.Resource("sprite", o->sprite, "sprite", c.names);
  f.Bool("solid", o->solid);
  f.Bool("visible", o->visible);
  f.Int("depth", o->depth);
  f.Bool("persistent", o->persistent);
  f.Resource("parent", o->parent, "object", c.names);
  f.Resource("mask", o->mask, "sprite", c.names);
  if (const RJson* events = f.Get("events"))
    ForEachNamed(c, *events, f.PathOf("events"), [&](const std::string& key, const RJson& actions, const std::string& at) {
      int32_t type = 0, number = 0;
      ReadEventKey(c, key, at, type, number);
      ReadActions(c, actions, at, *o->GetOrAddEvent(type, number));
    });
  f.Done();
  return o;
}

// The authoring tool refuses parents that lead back to the object itself.
void CheckParentChains(RReadContext& c) {
  // Follows each object's parent links until one is negative, which means no parent. Example:
  // 0→1→0 fails for object 0 when p comes back to 0. A loop that skips the starting object, such
  // as 0→1→2→1, is caught once steps passes the object count.
  const auto& objects = c.game.objects;
  for (size_t i = 0; i < objects.size(); ++i) {
    int32_t p = objects[i].res->parent;
    for (size_t steps = 0; p >= 0; ++steps) {
      if (size_t(p) >= objects.size()) c.source.Fail("objects." + objects[i].name + ".parent", "no such object");
      if (size_t(p) == i || steps > objects.size())
        c.source.Fail("objects." + objects[i].name + ".parent", "the parent chain leads back to the object");
      p = objects[size_t(p)].res->parent;
    }
  }
}

}  // namespace

// Each element names a file of scripts. The file is converted to the code page and split into
// scripts, and each script is registered under its name with its index in c.game.scripts.
void ReadScripts(RReadContext& c, const RJson& value) {
  c.game.scripts.clear();
  ForEachElement(c, value, "scripts", [&](const RJson& v, const std::string& path) {
    if (!v.is_string()) c.source.Fail(path, "expected the name of a script file, got " + JsonTypeName(v));
    const std::string file = v.get<std::string>();
    const std::vector<uint8_t> bytes = c.source.ReadFile(path, file);
    std::vector<RScriptText> scripts;
    std::string text, why;
    // The place of a character the code page lacks is told in UTF-8.
    if (!FileTextInCodePage(std::string(bytes.begin(), bytes.end()), text, why))
      c.source.FailAsWritten(platform::Cp1252ToUtf8(path), "\"" + platform::Cp1252ToUtf8(file) + "\": " + why);
    if (!SplitDefineFile(text, scripts, why)) c.source.Fail(path, "\"" + file + "\": " + why);
    for (RScriptText& s : scripts) {
      // A repeated script name is refused, and so is a name another resource kind already has.
      if (c.names.Find("script", s.name) >= 0) c.source.Fail(path, "script " + s.name + " is defined twice");
      const std::string other = c.names.ResourceKindOf(s.name);
      if (!other.empty()) c.source.Fail(path, "script " + s.name + ": the name is already used by a " + other);
      // The index is the list's size before the push_back below, so it equals the script's
      // position.
      c.names.Add("script", s.name, int32_t(c.game.scripts.size()));
      // Origins are recorded only when a map is attached: the full file name and the script's
      // first line.
      if (c.script_origins) (*c.script_origins)[s.name] = {c.source.FullName(file), s.first_line};
      auto script = std::make_shared<CScript>();
      script->source = std::move(s.source);
      c.game.scripts.push_back({true, s.name, script});
    }
  });
}

void ReadConstants(RReadContext& c, const RJson& value) {
  c.game.constants.clear();
  ForEachNamed(c, value, "constants", [&](const std::string& name, const RJson& v, const std::string& path) {
    std::string text;
    // A string is kept as its source text. A number goes through NumberSourceText, so the game
    // reads back the same value.
    if (v.is_string())
      text = v.get<std::string>();
    else if (v.is_number())
      text = NumberSourceText(c.source, path, v);
    else
      c.source.Fail(path, "expected the value's source text or a number, got " + JsonTypeName(v));
    c.game.constants.push_back({name, text});
  });
}

void ReadTriggers(RReadContext& c, const RJson& value) {
  c.game.triggers.clear();
  ForEachNamed(c, value, "triggers", [&](const std::string& name, const RJson& v, const std::string& path) {
    c.game.triggers.push_back({true, name, ReadTrigger(c, name, v, path)});
  });
}

void ReadTimeLines(RReadContext& c, const RJson& value) {
  c.game.timelines.clear();
  ForEachNamed(c, value, "timelines", [&](const std::string& name, const RJson& v, const std::string& path) {
    c.game.timelines.push_back({true, name, ReadTimeLine(c, v, path)});
  });
}

void ReadObjects(RReadContext& c, const RJson& value) {
  c.game.objects.clear();
  ForEachNamed(c, value, "objects", [&](const std::string& name, const RJson& v, const std::string& path) {
    c.game.objects.push_back({true, name, ReadObject(c, v, path)});
  });
  // The check runs only after every object is in the list, since a parent may be an object read
  // later.
  CheckParentChains(c);
}
