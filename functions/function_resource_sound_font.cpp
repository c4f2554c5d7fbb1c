// Sound and font resource built-ins: properties, new sounds and fonts,
// replacement and deletion, and the sound's engine sample.
#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_prepare.h"
#include "core/resources/sound_table.h"
#include "core/resources/sprite_table.h"
#include "functions/function_resource.h"
#include "script/function_registry.h"

using namespace resfn;

namespace {

// ---- sounds ----

bool F_sound_discard(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // A missing sound is skipped with no report, and the result is left untouched.
  if (CSound* s = GetSound(ArgInt(args, 0))) DiscardSound(*s);
  return true;
}

// A new preparation in any case; the sample it replaces is freed first, so
// restoring a prepared sound does not leave its old sample in the engine.
bool F_sound_restore(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Nothing happens for a missing sound. Otherwise the discard always runs before the new
  // preparation.
  if (CSound* s = GetSound(ArgInt(args, 0))) {
    DiscardSound(*s);
    PrepareSound(*s);
  }
  return true;
}

bool F_sound_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // AddSound's return is handed back to the script unchanged as a real.
  SetResultReal(result, AddSound(ArgString(args, 0), ArgInt(args, 1), ArgBool(args, 2)));
  return true;
}

bool F_sound_replace(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The index is taken once, so the existence check and the replacement see the same rounded
  // number.
  const int32_t index = ArgInt(args, 0);
  // When the sound is missing, the check reports and the result is left untouched, so ReplaceSound
  // only ever gets an existing index.
  if (!FoundOrReport(SoundExists(index), "Trying to replace non-existing sound.")) return true;
  // The script gets ReplaceSound's own success flag, unlike font_replace, which always gives 1.
  SetResultBool(result, ReplaceSound(index, ArgString(args, 1), ArgInt(args, 2), ArgBool(args, 3)));
  return true;
}

bool F_sound_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DeleteSound's outcome goes to OneOrReport with the message for a missing sound.
  OneOrReport(DeleteSound(ArgInt(args, 0)), result, "Trying to delete non-existing sound.");
  return true;
}

// ---- fonts ----

bool F_font_get_fontname(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Reads the font's name field, while font_get_name goes through GetFontName.
  const CFont* f = GetFont(ArgInt(args, 0));
  // A missing font gives an empty string, with no report.
  SetResultString(result, f ? f->name : std::string());
  return true;
}

bool F_font_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Arguments go through in table order: name, size, bold, italic, first and last. The new index
  // is the result.
  SetResultReal(result, AddFont(ArgString(args, 0), ArgInt(args, 1), ArgBool(args, 2), ArgBool(args, 3),
                                ArgInt(args, 4), ArgInt(args, 5)));
  return true;
}

bool F_font_replace(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  // A missing font reports and leaves the result untouched.
  if (!FoundOrReport(FontExists(index), "Trying to replace non-existing font.")) return true;
  ReplaceFont(index, ArgString(args, 1), ArgInt(args, 2), ArgBool(args, 3), ArgBool(args, 4), ArgInt(args, 5),
              ArgInt(args, 6));
  // 1 is set once the font exists; ReplaceFont's own outcome is not looked at.
  SetResultReal(result, 1);
  return true;
}

bool F_font_add_sprite(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t sprite = ArgInt(args, 0);
  // Only the sprite is checked here. The new font's index comes from AddSpriteFont.
  if (!FoundOrReport(SpriteExists(sprite), "Trying to create font from non-existing sprite.")) return true;
  SetResultReal(result, AddSpriteFont(sprite, ArgInt(args, 1), ArgBool(args, 2), ArgInt(args, 3)));
  return true;
}

bool F_font_replace_sprite(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0), sprite = ArgInt(args, 1);
  // The font is checked before the sprite, so when both are missing only the font's message can be
  // raised.
  if (!FoundOrReport(FontExists(index), "Trying to replace non-existing font.")) return true;
  if (!FoundOrReport(SpriteExists(sprite), "Trying to replace font from non-existing sprite.")) return true;
  ReplaceSpriteFont(index, sprite, ArgInt(args, 2), ArgBool(args, 3), ArgInt(args, 4));
  // As with font_replace, 1 follows any call that passes both checks.
  SetResultReal(result, 1);
  return true;
}

bool F_font_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DeleteFont's outcome goes to OneOrReport with the message for a missing font.
  OneOrReport(DeleteFont(ArgInt(args, 0)), result, "Trying to delete non-existing font.");
  return true;
}

// Sound rows: name and existence lookups, kind and preload as 1 or 0, then the handlers above.
const RFunctionRow kSoundRows[] = {
    {"sound_name", Name<GetSoundName>, 1, "ind"},
    {"sound_exists", Exists<SoundExists>, 1, "ind"},
    {"sound_get_name", Name<GetSoundName>, 1, "ind"},
    {"sound_get_kind", Property<GetSound, [](const CSound& s) { return s.kind; }>, 1, "ind"},
    {"sound_get_preload", Property<GetSound, [](const CSound& s) { return s.preload ? 1 : 0; }>, 1, "ind"},
    {"sound_discard", F_sound_discard, 1, "ind"},
    {"sound_restore", F_sound_restore, 1, "ind"},
    {"sound_add", F_sound_add, 3, "fname, kind, preload"},
    {"sound_replace", F_sound_replace, 4, "ind, fname, kind, preload"},
    {"sound_delete", F_sound_delete, 1, "ind"},
};

// Font rows, laid out the same way as the sound rows.
const RFunctionRow kFontRows[] = {
    {"font_name", Name<GetFontName>, 1, "ind"},
    {"font_exists", Exists<FontExists>, 1, "ind"},
    {"font_get_name", Name<GetFontName>, 1, "ind"},
    {"font_get_fontname", F_font_get_fontname, 1, "ind"},
    {"font_get_size", Property<GetFont, [](const CFont& f) { return f.size; }>, 1, "ind"},
    {"font_get_bold", Property<GetFont, [](const CFont& f) { return f.bold ? 1 : 0; }>, 1, "ind"},
    {"font_get_italic", Property<GetFont, [](const CFont& f) { return f.italic ? 1 : 0; }>, 1, "ind"},
    {"font_get_first", Property<GetFont, [](const CFont& f) { return f.first; }>, 1, "ind"},
    {"font_get_last", Property<GetFont, [](const CFont& f) { return f.last; }>, 1, "ind"},
    {"font_add", F_font_add, 6, "name, size, bold, italic, first, last"},
    {"font_replace", F_font_replace, 7, "ind, name, size, bold, italic, first, last"},
    {"font_add_sprite", F_font_add_sprite, 4, "spr, first, prop, sep"},
    {"font_replace_sprite", F_font_replace_sprite, 5, "ind, spr, first, prop, sep"},
    {"font_delete", F_font_delete, 1, "ind"},
};

}  // namespace

// Sound and font tables register separately, so either can be registered without the other.
void RegisterSoundResourceFunctions() { RegisterFunctions(kSoundRows); }
void RegisterFontResourceFunctions() { RegisterFunctions(kFontRows); }
