// Sprite resource built-ins: properties, new sprites from files, the screen
// or a surface, copies, merges, deletion, saving and collision masks.
#include <memory>

#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_draw.h"
#include "functions/function_resource.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "graphics/surface.h"
#include "script/function_registry.h"

using namespace resfn;

namespace {

// The screen and surface captures take their flags only above 0.5.
bool CaptureFlag(const RValue* args, int i) { return args[i].real > 0.5; }

// Reads x, y, w and h from the first four arguments it is given. sprite_add_from_screen passes
// args + 1 to skip its sprite index, so the same rectangle layout serves both forms.
std::unique_ptr<TPlatformBitmap> ScreenPart(const RValue* args) {
  return BackBufferPartToBitmap(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3));
}

// A part of a drawing surface, clipped to it; none for a missing surface.
std::unique_ptr<TPlatformBitmap> SurfacePartOf(const RValue* args) {
  // The first five arguments are the surface id, x, y, w and h. The add form shifts by one
  // argument, just as for the screen.
  return SurfacePartToBitmap(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4));
}

// ---- properties ----

bool F_sprite_set_offset(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // A missing sprite is ignored with no report. The offsets are stored rounded by ArgInt.
  if (CSprite* s = GetSprite(ArgInt(args, 0))) {
    s->xorigin = ArgInt(args, 1);
    s->yorigin = ArgInt(args, 2);
  }
  return true;
}

bool F_sprite_set_alpha_from_sprite(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Both sprites are looked up, and the change happens only when both exist; nothing is reported
  // otherwise.
  CSprite* s = GetSprite(ArgInt(args, 0));
  const CSprite* from = GetSprite(ArgInt(args, 1));
  if (s && from) s->SetAlphaFromSprite(*from);
  return true;
}

// ---- captures ----

// The new sprite's index is the result whatever the capture gives.
int32_t CreateFromCapture(const TPlatformBitmap* image, bool remove_back, bool smooth, int32_t xorig,
                          int32_t yorig) {
  // The empty sprite is added before the image is loaded, so the table grows even when the capture
  // gave nothing.
  const int32_t index = AddEmptySprite();
  // GetSprite is not checked for null here; it relies on the index AddEmptySprite has just
  // returned.
  GetSprite(index)->LoadFromBitmap(image, remove_back, smooth, xorig, yorig);
  return index;
}

bool F_sprite_create_from_screen(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Arguments 0..3 give the screen rectangle, 4 and 5 the remove-background and smooth flags, and
  // 6 and 7 the origin. With flags above 0.5, removeback 0.6 counts as on and 0.4 as off.
  auto image = ScreenPart(args);
  SetResultReal(result, CreateFromCapture(image.get(), CaptureFlag(args, 4), CaptureFlag(args, 5), ArgInt(args, 6),
                                          ArgInt(args, 7)));
  return true;
}

bool F_sprite_create_from_surface(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Arguments 0..4 give the surface and rectangle, so the flags move to 5 and 6 and the origin to
  // 7 and 8.
  auto image = SurfacePartOf(args);
  SetResultReal(result, CreateFromCapture(image.get(), CaptureFlag(args, 5), CaptureFlag(args, 6), ArgInt(args, 7),
                                          ArgInt(args, 8)));
  return true;
}

bool F_sprite_add_from_screen(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CSprite* s = GetSprite(ArgInt(args, 0));
  // The sprite is checked before the screen is read, so a missing sprite costs no capture.
  if (!FoundOrReport(s != nullptr, "Trying to add to non-existing sprite.")) return true;
  // The rectangle comes from arguments 1..4 through the shifted pointer. The flags are read at 5
  // and 6 of the unshifted list.
  auto image = ScreenPart(args + 1);
  // The new frame keeps the sprite's existing origin, since no origin is passed.
  s->AddFrameFromBitmap(image.get(), CaptureFlag(args, 5), CaptureFlag(args, 6));
  return true;
}

bool F_sprite_add_from_surface(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CSprite* s = GetSprite(ArgInt(args, 0));
  // Same check as the screen form, made before the surface is read.
  if (!FoundOrReport(s != nullptr, "Trying to add to non-existing sprite.")) return true;
  // The surface id and rectangle come from arguments 1..5, and the flags from 6 and 7.
  auto image = SurfacePartOf(args + 1);
  s->AddFrameFromBitmap(image.get(), CaptureFlag(args, 6), CaptureFlag(args, 7));
  return true;
}

// ---- files ----

bool F_sprite_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Arguments in order: file name, image count, remove background, smooth, x origin, y origin. The
  // new index is the result.
  SetResultReal(result, AddSpriteFromImageFile(ArgString(args, 0), ArgInt(args, 1), ArgBool(args, 2),
                                               ArgBool(args, 3), ArgInt(args, 4), ArgInt(args, 5)));
  return true;
}

bool F_sprite_replace(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  // The sprite is checked before the file is touched. A missing sprite reports and leaves the
  // result untouched.
  if (!FoundOrReport(SpriteExists(index), "Trying to replace non-existing sprite.")) return true;
  // The script gets ReplaceSpriteFromImageFile's success flag. The arguments follow sprite_add's
  // order, shifted by the index.
  SetResultBool(result, ReplaceSpriteFromImageFile(index, ArgString(args, 1), ArgInt(args, 2), ArgBool(args, 3),
                                                   ArgBool(args, 4), ArgInt(args, 5), ArgInt(args, 6)));
  return true;
}

bool F_sprite_add_sprite(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Loads a whole sprite from a sprite file name; the result is the new index.
  SetResultReal(result, AddSpriteFromSpriteFile(ArgString(args, 0)));
  return true;
}

bool F_sprite_replace_sprite(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  // Same existence check as sprite_replace, made before the file is read.
  if (!FoundOrReport(SpriteExists(index), "Trying to replace non-existing sprite.")) return true;
  SetResultBool(result, ReplaceSpriteFromSpriteFile(index, ArgString(args, 1)));
  return true;
}

// ---- table changes ----

bool F_sprite_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DeleteSprite's outcome goes to OneOrReport with the message for a missing sprite.
  OneOrReport(DeleteSprite(ArgInt(args, 0)), result, "Trying to delete non-existing sprite.");
  return true;
}

bool F_sprite_duplicate(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // DuplicateSprite's outcome goes to CopyOrReport with the message for a missing source.
  CopyOrReport(DuplicateSprite(ArgInt(args, 0)), result, "Trying to duplicate non-existing sprite.");
  return true;
}

bool F_sprite_assign(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // One general message covers any failure of AssignSprite. The result is left untouched.
  if (!AssignSprite(ArgInt(args, 0), ArgInt(args, 1))) Report("Error assigning a sprite.");
  return true;
}

bool F_sprite_merge(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CSprite* to = GetSprite(ArgInt(args, 0));
  // The destination is checked first, so only its message is raised when both sprites are missing.
  if (!FoundOrReport(to != nullptr, "Trying to merge to non-existing sprite.")) return true;
  const CSprite* from = GetSprite(ArgInt(args, 1));
  if (!FoundOrReport(from != nullptr, "Trying to merge from non-existing sprite.")) return true;
  // The source sprite is read and left unchanged; only the destination gains from the merge.
  to->Merge(*from);
  return true;
}

// ---- saving ----

// The sprite to save, after the checks every save makes.
const CSprite* SpriteToSave(int32_t index, const std::string& file) {
  // The checks run in a fixed order: the sprite, then an empty file name, then secure mode. Only
  // the first failing one acts.
  const CSprite* s = GetSprite(index);
  if (!s) {
    Report("Trying to save non-existing sprite bitmap.");
    return nullptr;
  }
  if (file.empty()) {
    Report("Trying to save sprite bitmap to empty image file name.");
    return nullptr;
  }
  // A refusal returns null with no message added here.
  if (RefusedInSecureMode(file)) return nullptr;
  return s;
}

bool F_sprite_save(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The file name is needed before the sprite check, since SpriteToSave also tests the name.
  const std::string& file = ArgString(args, 2);
  const CSprite* s = SpriteToSave(ArgInt(args, 0), file);
  if (!s) return true;
  const int32_t frame = ArgInt(args, 1);
  // Names IsPngFileName accepts are saved through a 32-bit frame copy. Every other name is written
  // as BMP from the frame's TBitmap.
  if (IsPngFileName(file)) {
    // When no frame bitmap is returned for the subimage, nothing is written and no save message is
    // raised.
    if (auto copy = s->GetFrameBitmap32(frame)) ReportedIfNotSaved(copy->SaveToFile(file), file);
  } else if (auto bitmap = s->GetFrameTBitmap(frame)) {
    ReportedIfNotSaved(SaveBitmapToBMPFile(*bitmap, file), file);
  }
  return true;
}

bool F_sprite_save_strip(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const std::string& file = ArgString(args, 1);
  const CSprite* s = SpriteToSave(ArgInt(args, 0), file);
  // A sprite without frames, or with an empty frame list, writes nothing.
  if (!s || s->frame_count <= 0 || s->frames.empty()) return true;
  // Every frame is laid out with the first frame's width and height.
  const int32_t w = s->frames[0]->Width(), h = s->frames[0]->Height();
  // The product is taken in 64 bits so a large frame count cannot wrap. For example, 4 frames 32
  // wide give a strip 128 wide.
  const int64_t strip_width = int64_t(s->frame_count) * w;
  // A strip wider than a 32-bit width can hold is skipped without a report.
  if (strip_width > INT32_MAX) return true;
  auto strip = TBitmap32::CreateSized(int32_t(strip_width), h);
  // The loop stops at whichever is smaller, frame_count or frames.size(). Frame i is drawn at x =
  // i * w, so in the example frame 2 starts at 64.
  for (int32_t i = 0; i < s->frame_count && size_t(i) < s->frames.size(); ++i)
    strip->DrawPart(i * w, 0, s->frames[size_t(i)].get(), 0, 0, w, h, bm32_copy);
  // The strip is always saved through TBitmap32::SaveToFile, whatever the file name's extension.
  ReportedIfNotSaved(strip->SaveToFile(file), file);
  return true;
}

bool F_sprite_collision_mask(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CSprite* s = GetSprite(ArgInt(args, 0));
  // A missing sprite reports and builds no masks.
  if (!FoundOrReport(s != nullptr, "Trying to set collision mode for non-existing sprite.")) return true;
  // Arguments 3..6 fill the box in the table's order: left, top, right, bottom.
  const RBoundingBox rect{ArgInt(args, 3), ArgInt(args, 4), ArgInt(args, 5), ArgInt(args, 6)};
  // The separate-masks flag, the box mode, the box, the kind and the tolerance all go to
  // BuildMasks in one call.
  s->BuildMasks(ArgBool(args, 1), ArgInt(args, 2), rect, ArgInt(args, 7), ArgInt(args, 8));
  return true;
}

// Sprite rows: names, frame count, size, origin and bounding box through Property, then the
// handlers above.
const RFunctionRow kRows[] = {
    {"sprite_name", Name<GetSpriteName>, 1, "ind"},
    {"sprite_exists", Exists<SpriteExists>, 1, "ind"},
    {"sprite_get_name", Name<GetSpriteName>, 1, "ind"},
    {"sprite_get_number", Property<GetSprite, [](const CSprite& s) { return s.frame_count; }>, 1, "ind"},
    {"sprite_get_width", Property<GetSprite, [](const CSprite& s) { return s.GetWidth(); }>, 1, "ind"},
    {"sprite_get_height", Property<GetSprite, [](const CSprite& s) { return s.GetHeight(); }>, 1, "ind"},
    {"sprite_get_xoffset", Property<GetSprite, [](const CSprite& s) { return s.xorigin; }>, 1, "ind"},
    {"sprite_get_yoffset", Property<GetSprite, [](const CSprite& s) { return s.yorigin; }>, 1, "ind"},
    {"sprite_get_bbox_left", Property<GetSprite, [](const CSprite& s) { return s.bbox.left; }>, 1, "ind"},
    {"sprite_get_bbox_right", Property<GetSprite, [](const CSprite& s) { return s.bbox.right; }>, 1, "ind"},
    {"sprite_get_bbox_top", Property<GetSprite, [](const CSprite& s) { return s.bbox.top; }>, 1, "ind"},
    {"sprite_get_bbox_bottom", Property<GetSprite, [](const CSprite& s) { return s.bbox.bottom; }>, 1, "ind"},
    {"sprite_set_offset", F_sprite_set_offset, 3, "ind, xoff, yoff"},
    {"sprite_set_alpha_from_sprite", F_sprite_set_alpha_from_sprite, 2, "ind, spr"},
    {"sprite_create_from_screen", F_sprite_create_from_screen, 8, "x, y, w, h, removeback, smooth, xorig, yorig"},
    {"sprite_add_from_screen", F_sprite_add_from_screen, 7, "ind, x, y, w, h, removeback, smooth"},
    {"sprite_create_from_surface", F_sprite_create_from_surface, 9, "id, x, y, w, h, removeback, smooth, xorig, yorig"},
    {"sprite_add_from_surface", F_sprite_add_from_surface, 8, "ind, id, x, y, w, h, removeback, smooth"},
    {"sprite_add", F_sprite_add, 6, "fname, imgnumb, removeback, smooth, xorig, yorig"},
    {"sprite_replace", F_sprite_replace, 7, "ind, fname, imgnumb, removeback, smooth, xorig, yorig"},
    {"sprite_add_sprite", F_sprite_add_sprite, 1, "fname"},
    {"sprite_replace_sprite", F_sprite_replace_sprite, 2, "ind, fname"},
    {"sprite_delete", F_sprite_delete, 1, "ind"},
    {"sprite_duplicate", F_sprite_duplicate, 1, "ind"},
    {"sprite_assign", F_sprite_assign, 2, "ind, spr"},
    {"sprite_merge", F_sprite_merge, 2, "ind1, ind2"},
    {"sprite_save", F_sprite_save, 3, "ind, subimg, fname"},
    {"sprite_save_strip", F_sprite_save_strip, 2, "ind, fname"},
    {"sprite_collision_mask", F_sprite_collision_mask, 9, "ind, sepmasks, bboxmode, bbleft, bbtop, bbright, bbbottom, kind, tolerance"},
};

}  // namespace

// Registers every sprite row in one call.
void RegisterSpriteResourceFunctions() { RegisterFunctions(kRows); }
