// The readers of the description's sections, one per kind of record. Each
// reads its part of the JSON into the writer's game description.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_writer.h"
#include "tools/build_game/check_code.h"
#include "tools/build_game/description.h"

class TBitmap32;

namespace platform {
struct RPicture;
}

// What the action table says an argument compiled as an expression is.
enum class EArgumentType { kText, kColour, kNumber };

// An argument compiled as an expression that holds plain names: checked once
// the whole game is read, when every name the game's code uses is known.
struct RNamedTextArgument {
  std::string path;   // the action's "args" field
  std::string which;  // "argument 1 (message) of action_message"
  std::string text;
  EArgumentType type = EArgumentType::kText;
};

struct RReadContext {
  const CDescriptionSource& source;
  CNameTable names;
  GameDesc& game;
  TScriptOrigins* script_origins = nullptr;
  std::vector<RNamedTextArgument> named_text_arguments;
};

// Settings, with their three pictures.
void ReadSettings(RReadContext& c, const RJson& value);
// A picture file decoded by the project's image decoders; fails naming path.
std::shared_ptr<platform::RPicture> ReadPicture(RReadContext& c, const std::string& path, const std::string& file);
// The frames of an image file as the authoring tool imports them, alpha
// kept: every frame of a GIF, else the picture cut into strips side by side.
// remove_back makes the colour of the bottom-left pixel transparent, smooth
// softens the edges that leaves. Fails naming path when the file is no PNG,
// GIF, JPEG or BMP the decoders read, or is narrower than the strips.
std::vector<std::unique_ptr<TBitmap32>> ReadImageFrames(RReadContext& c, const std::string& path,
                                                        const std::string& file, int32_t strips, bool remove_back,
                                                        bool smooth);

void ReadSprites(RReadContext& c, const RJson& value);
void ReadBackgrounds(RReadContext& c, const RJson& value);
void ReadSounds(RReadContext& c, const RJson& value);
void ReadFonts(RReadContext& c, const RJson& value);
void ReadPaths(RReadContext& c, const RJson& value);

void ReadScripts(RReadContext& c, const RJson& value);
void ReadConstants(RReadContext& c, const RJson& value);
void ReadTriggers(RReadContext& c, const RJson& value);
void ReadTimeLines(RReadContext& c, const RJson& value);
void ReadObjects(RReadContext& c, const RJson& value);

void ReadRooms(RReadContext& c, const RJson& value);
void ReadRoomOrder(RReadContext& c, const RJson& value);

void ReadIncludedFiles(RReadContext& c, const RJson& value);
void ReadExtensionPackages(RReadContext& c, const RJson& value);
void ReadGameInformation(RReadContext& c, const RJson& value);

// Walks a JSON object of named resources in file order: fn(name, value, path).
template <class F>
void ForEachNamed(RReadContext& c, const RJson& value, const std::string& path, F fn) {
  if (!value.is_object()) c.source.Fail(path, "expected an object of named entries, got " + JsonTypeName(value));
  for (auto it = value.begin(); it != value.end(); ++it) fn(it.key(), it.value(), path + "." + it.key());
}

// Walks a JSON array: fn(element, path). Paths count the elements as a
// person does, from 1 ("create[1]" is the first action), as the compile
// errors count actions.
template <class F>
void ForEachElement(RReadContext& c, const RJson& value, const std::string& path, F fn) {
  if (!value.is_array()) c.source.Fail(path, "expected an array, got " + JsonTypeName(value));
  for (size_t i = 0; i < value.size(); ++i) fn(value[i], path + "[" + std::to_string(i + 1) + "]");
}
