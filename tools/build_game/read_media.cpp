// Sprites, backgrounds, sounds, fonts and paths: the resources made from
// files or from a few numbers.
#include <algorithm>
#include <cstring>

#include "base/stream.h"
#include "core/resources/background.h"
#include "core/resources/font.h"
#include "core/resources/path.h"
#include "core/resources/sound.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_mask.h"
#include "graphics/bitmap.h"
#include "sound/sound_midi.h"
#include "tools/build_game/section_readers.h"

namespace {

// The most frames a sprite strip may be cut into.
constexpr int32_t kMaxFrames = 4096;

void ReadMask(RReadContext& c, const RJson& value, const std::string& path, CSprite& sprite) {
  CFields f(c.source, value, path);
  bool separate = false;
  // These defaults (precise shape, automatic box, no separate masks, tolerance 0) hold for every
  // key the description leaves out.
  int32_t shape = 0, tolerance = 0, box_mode = 0;
  RBoundingBox box;
  f.Choice("shape", shape, {"precise", "rectangle", "ellipse", "diamond"});
  f.Int("tolerance", tolerance, 0, 255);
  f.Bool("separate", separate);
  f.Choice("box", box_mode, {"automatic", "full", "manual"});
  f.Int("left", box.left);
  f.Int("top", box.top);
  f.Int("right", box.right);
  f.Int("bottom", box.bottom);
  f.Done();
  sprite.BuildMasks(separate, box_mode, box, shape, tolerance);
}

std::shared_ptr<CSprite> ReadSprite(RReadContext& c, const RJson& value, const std::string& path) {
  auto sprite = std::make_shared<CSprite>();
  CFields f(c.source, value, path);
  std::string file;
  int32_t frames = 1, xorigin = 0, yorigin = 0;
  bool remove_back = false, smooth = false;
  f.String("file", file);
  // This is the number of strips a single image is cut into. A GIF with several frames keeps its
  // own count instead.
  f.Int("frames", frames, 1, kMaxFrames);
  f.Int("xorigin", xorigin);
  f.Int("yorigin", yorigin);
  f.Bool("remove_back", remove_back);
  f.Bool("smooth", smooth);
  const RJson* mask = f.Get("mask");
  f.Done();
  // With no file the sprite has no frames, and frame_count keeps whatever the sprite starts with.
  if (!file.empty()) {
    sprite->frames = ReadImageFrames(c, f.PathOf("file"), file, frames, remove_back, smooth);
    // The count is taken from the frames actually made rather than from "frames", because a
    // multi-frame GIF decides its own number.
    sprite->frame_count = int32_t(sprite->frames.size());
  }
  sprite->xorigin = xorigin;
  sprite->yorigin = yorigin;
  // Precise masks over an automatic box unless the description says more.
  ReadMask(c, mask ? *mask : RJson::object(), f.PathOf("mask"), *sprite);
  return sprite;
}

std::shared_ptr<CBackground> ReadBackground(RReadContext& c, const RJson& value, const std::string& path) {
  auto background = std::make_shared<CBackground>();
  CFields f(c.source, value, path);
  std::string file;
  bool remove_back = false, smooth = false;
  f.String("file", file);
  f.Bool("remove_back", remove_back);
  f.Bool("smooth", smooth);
  f.Done();
  // One strip is asked for and only element 0 is kept, so a GIF background uses its first frame.
  if (!file.empty()) background->image = std::move(ReadImageFrames(c, f.PathOf("file"), file, 1, remove_back, smooth)[0]);
  return background;
}

// The sound kind a file's content suggests (0 normal, 1 background music,
// 3 multimedia player), or -1 for content that is no WAV, MIDI or OGG.
int32_t SoundKindOf(const std::vector<uint8_t>& b) {
  auto at = [&](size_t offset, const char* magic) {
    const size_t n = std::strlen(magic);
    // The length is checked before comparing, so a short file never matches. A 10-byte file
    // starting with "RIFF" fails the "WAVE" test at offset 8, because that test needs 12 bytes.
    return b.size() >= offset + n && std::memcmp(b.data() + offset, magic, n) == 0;
  };
  if (at(0, "RIFF") && at(8, "WAVE")) return 0;
  if (at(0, "MThd")) return 1;
  if (at(0, "OggS")) return 3;
  return -1;
}

std::shared_ptr<CSound> ReadSound(RReadContext& c, const RJson& value, const std::string& path) {
  auto sound = std::make_shared<CSound>();
  CFields f(c.source, value, path);
  std::string file;
  f.String("file", file);
  // The file is read before the other fields, so that the kind detected from its content can serve
  // as the default for "kind".
  std::vector<uint8_t> bytes = c.source.ReadFile(f.PathOf("file"), file);
  const int32_t kind = SoundKindOf(bytes);
  if (kind < 0) f.Fail("file", "file \"" + file + "\" is not a WAV, MIDI or OGG file");
  // A MIDI file is read as the game's synthesiser reads it: one it cannot
  // read would go to the desktop's music player, which fails on it as well.
  RMidiSong song;
  // Only content that looks like MIDI is parsed here. Other files skip this check.
  if (LooksLikeMidi(bytes.data(), bytes.size()) && !ParseMidiFile(bytes.data(), bytes.size(), song))
    f.Fail("file", "file \"" + file + "\" is a damaged MIDI file: its header chunk, a track chunk or a track's "
                   "events run past the end of the file or do not read as MIDI");
  sound->kind = kind;
  // Content detection yields 0, 1 or 3. An explicit "kind" overrides it, and "3d" (index 2) can
  // only come from the description.
  f.Choice("kind", sound->kind, {"normal", "music", "3d", "multimedia"});
  f.Int("effects", sound->effects, 0, 31);
  f.Real("volume", sound->volume);
  f.Real("pan", sound->pan);
  f.Bool("preload", sound->preload);
  f.Done();
  // For example, "sounds/jump.wav" gives the name "jump.wav" and the type ".wav".
  const std::string name = std::filesystem::path(file).filename().string();
  const std::string extension = std::filesystem::path(file).extension().string();
  sound->file_name = name;
  sound->file_type = extension;
  // The bytes were already inspected above. From here on they belong to the sound's stream.
  sound->data = std::make_unique<CStream>(std::move(bytes));
  return sound;
}

std::shared_ptr<CFont> ReadFont(RReadContext& c, const RJson& value, const std::string& path) {
  CFields f(c.source, value, path);
  std::string face = "Arial";
  int32_t size = 12, first = 32, last = 127;
  bool bold = false, italic = false;
  f.String("face", face);
  f.Int("size", size, 1, 500);
  f.Bool("bold", bold);
  f.Bool("italic", italic);
  f.Int("first", first, 0, 255);
  f.Int("last", last, 0, 255);
  f.Done();
  // This check runs after both fields are read, so their range limits apply first. For example,
  // first 65 with last 64 fails here.
  if (last < first) f.Fail("last", "must not be below first");
  return std::shared_ptr<CFont>(CFont::CreateFromSystemFont(face, size, bold, italic, first, last));
}

RPathPoint ReadPoint(RReadContext& c, const RJson& value, const std::string& path) {
  RPathPoint p;
  if (value.is_array()) {
    // The array form needs two or three entries, all numbers. The two-entry form leaves speed at
    // its default.
    if (value.size() < 2 || value.size() > 3 || !std::all_of(value.begin(), value.end(), [](const RJson& v) {
          return v.is_number();
        }))
      c.source.Fail(path, "expected [x, y] or [x, y, speed]");
    p.x = value[0].get<double>();
    p.y = value[1].get<double>();
    if (value.size() == 3) p.speed = value[2].get<double>();
    return p;
  }
  // Any form that is not an array is read as an object with named fields.
  CFields f(c.source, value, path);
  f.Real("x", p.x);
  f.Real("y", p.y);
  f.Real("speed", p.speed);
  f.Done();
  return p;
}

std::shared_ptr<CPath> ReadPath(RReadContext& c, const RJson& value, const std::string& path) {
  auto p = std::make_shared<CPath>();
  CFields f(c.source, value, path);
  f.Choice("kind", p->kind, {"straight", "smooth"});
  f.Bool("closed", p->closed);
  f.Int("precision", p->precision, 1, 8);
  // Points are appended in the order the array lists them.
  if (const RJson* points = f.Get("points"))
    ForEachElement(c, *points, f.PathOf("points"),
                   [&](const RJson& v, const std::string& at) { p->points.push_back(ReadPoint(c, v, at)); });
  f.Done();
  return p;
}

template <class T, class Reader>
void ReadTable(RReadContext& c, const RJson& value, const std::string& field, std::vector<WEntry<T>>& table,
               Reader read) {
  // The table is rebuilt from scratch. Each resource's index is its position in the JSON object,
  // in file order.
  table.clear();
  ForEachNamed(c, value, field, [&](const std::string& name, const RJson& v, const std::string& path) {
    table.push_back({true, name, read(c, v, path)});
  });
}

}  // namespace

void ReadSprites(RReadContext& c, const RJson& value) { ReadTable(c, value, "sprites", c.game.sprites, ReadSprite); }
void ReadBackgrounds(RReadContext& c, const RJson& value) {
  ReadTable(c, value, "backgrounds", c.game.backgrounds, ReadBackground);
}
void ReadSounds(RReadContext& c, const RJson& value) { ReadTable(c, value, "sounds", c.game.sounds, ReadSound); }
void ReadFonts(RReadContext& c, const RJson& value) { ReadTable(c, value, "fonts", c.game.fonts, ReadFont); }
void ReadPaths(RReadContext& c, const RJson& value) { ReadTable(c, value, "paths", c.game.paths, ReadPath); }
