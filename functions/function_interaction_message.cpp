/*
 * Turns script arguments into calls on the message dialog and on the shared message form that
 * GetMessageForm returns. Text goes through MessageText, background and sprite images are copied
 * into ui::Bitmap pictures, and font arguments are clamped by FontChangeArgs before any of them
 * reach the form. The look setters only change the form; the handlers that open the dialog or an
 * input box clear the input once it closes. get_integer parses its reply with ReplyToInt32 and
 * falls back to the default when the reply does not parse.
 */
#include "functions/function_interaction_message.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/loop/input_state.h"
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_action.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/bitmap.h"
#include "base/hash_newlines.h"
#include "script/error_report.h"
#include "windows/message_dialog.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

// The text of a message: a string as it is, a number as the drawing
// built-ins show it; then "#" line breaks.
std::string MessageText(const RValue& value) { return ExpandHashNewlines(DrawTextArgument(value)); }

// Column 0 of the last row; callers check that the image is not empty first.
uint32_t BottomLeft(const TBitmap32& image) { return image.Pixel(0, image.Height() - 1); }

// The alpha is the top byte of the 32-bit pixel.
bool AlphaIsZero(uint32_t pixel) { return (pixel >> 24) == 0; }

// An opaque copy of the image; when keyed, every pixel of the key's colour
// becomes fully transparent.
ui::Bitmap PictureOf(const TBitmap32& image, bool keyed, uint32_t key) {
  ui::Bitmap picture{image.Width(), image.Height(), {}};
  // The count is taken in size_t so that a large width times height does not overflow int.
  const size_t count = size_t(image.Width()) * size_t(image.Height());
  picture.pixels.assign(image.Pixels(), image.Pixels() + count);
  for (uint32_t& p : picture.pixels) {
    const uint32_t rgb = p & 0x00FFFFFFu;
    // Only the RGB bits are compared, so the key's own alpha does not matter: with key 0x00FF00FF,
    // pixel 0x80FF00FF becomes 0x00FF00FF, while an unkeyed 0x80123456 becomes 0xFF123456.
    p = keyed && rgb == (key & 0x00FFFFFFu) ? rgb : (rgb | 0xFF000000u);
  }
  return picture;
}

ui::Color ColorOfPixel(uint32_t pixel) {
  // Red is bits 16 to 23 of the pixel, and the result is always opaque.
  return {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255};
}

RMessageFontChange FontChangeArgs(const RValue* a) {
  RMessageFontChange change;
  change.name = ArgString(a, 0);
  const int64_t size = ArgInt64(a, 1);
  // A negative size gives -1 and a large one is capped: 5000 gives 1000 and -3 gives -1. The
  // colour and style are passed on unchecked.
  change.size = size >= 0 ? int(std::min<int64_t>(size, 1000)) : -1;
  change.colour = ArgInt64(a, 2);
  change.style = ArgInt64(a, 3);
  return change;
}

// The default of an integer input box: rounded, and beyond the 64-bit range
// the nearest integer that fits, so it keeps its sign; NaN gives 0.
int64_t DefaultInteger(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is the first double above INT64_MAX, so >= is used here, while -2^63 itself fits, so < is
  // used below.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return RoundToInt64(value);
}

}  // namespace

// Only spaces are skipped. from_chars does not take '+', so it is consumed here, and "+-5" is
// refused because from_chars would accept the '-'. " +42" gives 42; "42 ", "+" and "99999999999"
// give false.
bool ReplyToInt32(const std::string& reply, int32_t& value) {
  size_t start = reply.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const bool plus = reply[start] == '+';
  if (plus) ++start;
  const char* first = reply.data() + start;
  const char* last = reply.data() + reply.size();
  if (first == last || (plus && *first == '-')) return false;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

HANDLER(F_show_message) {
  (void)result;
  // The middle button is the only one, labelled OK; its answer is ignored.
  ShowMessageDialog(MessageText(a[0]), "", "OK", "");
  ClearInput();
  return true;
}

HANDLER(F_show_question) {
  // Yes is button 1 and No is button 3, so any answer other than 1 gives false.
  SetResultBool(result, ShowMessageDialog(MessageText(a[0]), "Yes", "", "No") == 1);
  ClearInput();
  return true;
}

HANDLER(F_show_error) {
  (void)result;
  // 0.5 and above means abort. The input is not cleared here.
  ShowRuntimeError(ArgString(a, 0), ArgReal(a, 1) >= 0.5);
  return true;
}

HANDLER(F_show_message_ext) {
  SetResultReal(result, ShowMessageDialog(MessageText(a[0]), ArgString(a, 1), ArgString(a, 2), ArgString(a, 3)));
  ClearInput();
  return true;
}

HANDLER(F_message_background) {
  (void)result;
  // Existence is checked before fetching; a missing background only reports an error and does not
  // abort.
  const CBackground* background = BackgroundExists(ArgInt(a, 0)) ? GetBackground(ArgInt(a, 0)) : nullptr;
  if (!background || !background->image || background->image->Empty()) {
    ShowRuntimeError("Trying to set a non-existing message background", false);
    return true;
  }
  const TBitmap32& image = *background->image;
  const uint32_t corner = BottomLeft(image);
  // The picture is fully opaque. The corner pixel decides the transparency flag from its alpha and
  // gives the colour passed with it.
  GetMessageForm().SetBackground(PictureOf(image, false, 0), AlphaIsZero(corner), ColorOfPixel(corner));
  return true;
}

// Images 1 and 2 default to the image before them; a sprite without a
// first image has nothing to show and is refused like a missing one.
HANDLER(F_message_button) {
  (void)result;
  const CSprite* sprite = SpriteExists(ArgInt(a, 0)) ? GetSprite(ArgInt(a, 0)) : nullptr;
  const TBitmap32* images[3] = {};
  if (sprite) {
    // Bounded by both frame_count and the frames actually held; null or empty frames stay unset.
    for (int i = 0; i < 3 && i < sprite->frame_count && i < int(sprite->frames.size()); ++i) {
      const TBitmap32* frame = sprite->frames[size_t(i)].get();
      if (frame && !frame->Empty()) images[i] = frame;
    }
  }
  if (!images[0]) {
    ShowRuntimeError("Trying to set a non-existing message button", false);
    return true;
  }
  if (!images[1]) images[1] = images[0];
  // A sprite with one usable frame thus gives three copies of it.
  if (!images[2]) images[2] = images[1];
  // Masked by the first image's corner: then each image loses its own
  // corner colour.
  const bool masked = AlphaIsZero(BottomLeft(*images[0]));
  std::array<ui::Bitmap, 3> pictures;
  // Each image is keyed by its own corner colour, not by the first image's.
  for (int i = 0; i < 3; ++i) pictures[i] = PictureOf(*images[i], masked, BottomLeft(*images[i]));
  // The list takes the first image's size; the others are cut or padded to it.
  for (int i = 1; i < 3; ++i) {
    // Zero-filled, so the padded area is fully transparent; only the overlap is copied over, row
    // by row.
    ui::Bitmap fitted{pictures[0].width, pictures[0].height,
                      std::vector<uint32_t>(pictures[0].pixels.size(), 0)};
    for (int y = 0; y < std::min(fitted.height, pictures[i].height); ++y)
      for (int x = 0; x < std::min(fitted.width, pictures[i].width); ++x)
        fitted.pixels[size_t(y) * size_t(fitted.width) + size_t(x)] =
            pictures[i].pixels[size_t(y) * size_t(pictures[i].width) + size_t(x)];
    pictures[i] = std::move(fitted);
  }
  GetMessageForm().SetButtonImages(std::move(pictures));
  return true;
}

HANDLER(F_message_alpha) {
  (void)result;
  // The alpha is passed unclamped.
  GetMessageForm().SetAlpha(ArgReal(a, 0));
  return true;
}

HANDLER(F_message_text_font) {
  (void)result;
  GetMessageForm().SetTextFont(FontChangeArgs(a));
  return true;
}

HANDLER(F_message_button_font) {
  (void)result;
  GetMessageForm().SetButtonFont(FontChangeArgs(a));
  return true;
}

HANDLER(F_message_input_font) {
  (void)result;
  GetMessageForm().SetInputFont(FontChangeArgs(a));
  return true;
}

HANDLER(F_message_mouse_color) {
  (void)result;
  GetMessageForm().SetMouseColor(ArgInt64(a, 0));
  return true;
}

HANDLER(F_message_input_color) {
  (void)result;
  GetMessageForm().SetInputColor(ArgInt64(a, 0));
  return true;
}

HANDLER(F_message_position) {
  (void)result;
  GetMessageForm().SetPosition(ArgInt(a, 0), ArgInt(a, 1));
  return true;
}

HANDLER(F_message_size) {
  (void)result;
  GetMessageForm().SetSize(ArgInt(a, 0), ArgInt(a, 1));
  return true;
}

HANDLER(F_message_caption) {
  (void)result;
  GetMessageForm().SetCaption(ArgBool(a, 0), ArgString(a, 1));
  return true;
}

HANDLER(F_get_integer) {
  // This default is shown in the box as decimal text; a default of 1e20 shows as
  // 9223372036854775807.
  const int64_t fallback = DefaultInteger(ArgReal(a, 1));
  const std::string reply = AskValue(MessageText(a[0]), std::to_string(fallback));
  int32_t value = 0;
  // A reply that does not parse, or does not fit 32 bits, gives the default, which can itself lie
  // outside 32 bits.
  SetResultReal(result, ReplyToInt32(reply, value) ? double(value) : double(fallback));
  ClearInput();
  return true;
}

HANDLER(F_get_string) {
  SetResultString(result, AskValue(MessageText(a[0]), ArgString(a, 1)));
  ClearInput();
  return true;
}

ACTION_HANDLER(action_message) {
  (void)self, (void)other, (void)argc, (void)result;
  // Takes the argument through Str, not through MessageText's drawing-style number conversion.
  ShowMessageDialog(ExpandHashNewlines(args[0].Str()), "", "OK", "");
  ClearInput();
  return true;
}

ACTION_HANDLER(action_if_question) {
  (void)self, (void)other, (void)argc;
  SetResultBool(result, ShowMessageDialog(ExpandHashNewlines(args[0].Str()), "Yes", "", "No") == 1);
  ClearInput();
  return true;
}
