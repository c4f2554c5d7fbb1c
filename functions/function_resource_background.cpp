// Background resource built-ins: properties, new backgrounds from files, the
// screen, a surface, a colour or a gradient, copies, deletion and saving.
#include <memory>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "functions/function_draw.h"
#include "functions/function_resource.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "graphics/surface.h"
#include "script/function_registry.h"

using namespace resfn;

namespace {

// The new background's index is the result whatever the capture gives; its
// image stays empty when the capture gives none.
int32_t CreateFromCapture(const TPlatformBitmap* image, bool remove_back, bool smooth) {
  const int32_t index = AddEmptyBackground();
  // The bitmap is only read here, and the caller keeps ownership; the remove_back and smooth flags
  // pass straight through to the load.
  if (image) GetBackground(index)->LoadFromBitmap(image, remove_back, smooth);
  return index;
}

// Both indices must name backgrounds; if either is missing nothing changes and, unlike replace,
// nothing is reported.
bool F_background_set_alpha_from_background(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CBackground* b = GetBackground(ArgInt(args, 0));
  const CBackground* from = GetBackground(ArgInt(args, 1));
  if (b && from) b->SetAlphaFromBackground(*from);
  return true;
}

bool F_background_create_from_screen(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Arguments 0 to 3 are the x, y, width and height of the back buffer part, and 4 and 5 are the
  // removeback and smooth flags.
  auto image = BackBufferPartToBitmap(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3));
  SetResultReal(result, CreateFromCapture(image.get(), ArgBool(args, 4), ArgBool(args, 5)));
  return true;
}

// A missing surface, or a part wholly outside it, leaves the new background empty.
bool F_background_create_from_surface(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The surface id comes first, so the rectangle is args 1 to 4 and the flags move to 5 and 6.
  auto image = SurfacePartToBitmap(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4));
  SetResultReal(result, CreateFromCapture(image.get(), ArgBool(args, 5), ArgBool(args, 6)));
  return true;
}

bool F_background_create_color(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The freshly added index is dereferenced without a check, relying on AddEmptyBackground to have
  // made the entry; FillColor gets width, height and colour in script order.
  const int32_t index = AddEmptyBackground();
  GetBackground(index)->FillColor(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2));
  SetResultReal(result, index);
  return true;
}

bool F_background_create_gradient(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = AddEmptyBackground();
  // The five arguments go across in script order: width, height, the two colours and the gradient
  // kind.
  GetBackground(index)->FillGradient(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3),
                                     ArgInt(args, 4));
  SetResultReal(result, index);
  return true;
}

bool F_background_add(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The result is whatever AddBackgroundFromImageFile returns; a failed load is not reported here.
  SetResultReal(result, AddBackgroundFromImageFile(ArgString(args, 0), ArgBool(args, 1), ArgBool(args, 2)));
  return true;
}

bool F_background_replace(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  // A missing index is reported and the result keeps its preset value; otherwise the result is 1
  // or 0 from the load.
  if (!FoundOrReport(BackgroundExists(index), "Trying to replace non-existing background.")) return true;
  SetResultBool(result, ReplaceBackgroundFromImageFile(index, ArgString(args, 1), ArgBool(args, 2), ArgBool(args, 3)));
  return true;
}

bool F_background_add_background(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Unlike background_add, this reads a background file, not an image, and takes no flags.
  SetResultReal(result, AddBackgroundFromBackgroundFile(ArgString(args, 0)));
  return true;
}

bool F_background_replace_background(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  // Same shape as background_replace, but the new content comes from a background file.
  if (!FoundOrReport(BackgroundExists(index), "Trying to replace non-existing background.")) return true;
  SetResultBool(result, ReplaceBackgroundFromBackgroundFile(index, ArgString(args, 1)));
  return true;
}

bool F_background_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  OneOrReport(DeleteBackground(ArgInt(args, 0)), result, "Trying to delete non-existing background.");
  return true;
}

bool F_background_duplicate(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  CopyOrReport(DuplicateBackground(ArgInt(args, 0)), result, "Trying to duplicate non-existing background.");
  return true;
}

bool F_background_assign(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Any false from AssignBackground gets the same message, whatever its cause.
  if (!AssignBackground(ArgInt(args, 0), ArgInt(args, 1))) Report("Error assigning a background.");
  return true;
}

// PNG for a ".png" name in any case, else BMP data; a failed write is reported.
bool F_background_save(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const CBackground* b = GetBackground(ArgInt(args, 0));
  // The checks run in order: existence, empty name, secure mode, and only then a write, so a
  // missing background or an empty or refused name never reaches a save call.
  if (!FoundOrReport(b != nullptr, "Trying to save non-existing background bitmap.")) return true;
  const std::string& file = ArgString(args, 1);
  if (file.empty()) {
    Report("Trying to save background bitmap to empty image file name.");
    return true;
  }
  // RefusedInSecureMode decides alone; when it returns true the handler stops without a report of
  // its own.
  if (RefusedInSecureMode(file)) return true;
  // SHOT.PNG takes the first path and shot.jpg the second, which still writes BMP data under that
  // name; ReportedIfNotSaved gets the file name for its message.
  if (IsPngFileName(file))
    ReportedIfNotSaved(b->GetImageBitmap32()->SaveToFile(file), file);
  else
    ReportedIfNotSaved(SaveBitmapToBMPFile(*b->GetImageTBitmap(), file), file);
  return true;
}

// background_name and background_get_name share one handler; the width and height getters give -1
// for a missing background through Property.
const RFunctionRow kRows[] = {
    {"background_name", Name<GetBackgroundName>, 1, "ind"},
    {"background_exists", Exists<BackgroundExists>, 1, "ind"},
    {"background_get_name", Name<GetBackgroundName>, 1, "ind"},
    {"background_get_width", Property<GetBackground, [](const CBackground& b) { return b.GetWidth(); }>, 1, "ind"},
    {"background_get_height", Property<GetBackground, [](const CBackground& b) { return b.GetHeight(); }>, 1, "ind"},
    {"background_set_alpha_from_background", F_background_set_alpha_from_background, 2, "ind, back"},
    {"background_create_from_screen", F_background_create_from_screen, 6, "x, y, w, h, removeback, smooth"},
    {"background_create_from_surface", F_background_create_from_surface, 7, "id, x, y, w, h, removeback, smooth"},
    {"background_create_color", F_background_create_color, 3, "w, h, col"},
    {"background_create_gradient", F_background_create_gradient, 5, "w, h, col1, col2, kind"},
    {"background_add", F_background_add, 3, "fname, removeback, smooth"},
    {"background_replace", F_background_replace, 4, "ind, fname, removeback, smooth"},
    {"background_add_background", F_background_add_background, 1, "fname"},
    {"background_replace_background", F_background_replace_background, 2, "ind, fname"},
    {"background_delete", F_background_delete, 1, "ind"},
    {"background_duplicate", F_background_duplicate, 1, "ind"},
    {"background_assign", F_background_assign, 2, "ind, back"},
    {"background_save", F_background_save, 2, "ind, fname"},
};

}  // namespace

// RegisterResourceFunctions calls this second, after the sprite group.
void RegisterBackgroundResourceFunctions() { RegisterFunctions(kRows); }
