/*
 * Holds one picture as a 32-bit bitmap, together with the id of a texture made from it. Each
 * loader and fill clears the image and frees the old texture before filling the image, then makes
 * a new texture, so the texture follows the latest picture. LoadFromStream is the exception: it
 * leaves the texture to be made later. The draw methods pass the texture id to the texture drawing
 * functions, turning degrees into radians wherever an angle is given.
 */
#include "core/resources/background.h"

#include <cmath>

#include "core/resources/image_record.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_file.h"
#include "base/stream.h"
#include "graphics/bitmap.h"
#include "graphics/color.h"
#include "graphics/bitmap_effects.h"
#include "graphics/gradient.h"
#include "graphics/bitmap_export.h"
#include "graphics/textures.h"
#include "platform/files/file_ops.h"
#include "platform/images/image_decode.h"
#include "platform/files/path_translate.h"

namespace {

// Converts degrees to radians, so 90 gives about 1.5708; the rotating draw calls take radians.
double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

CBackground::CBackground() : image(std::make_unique<TBitmap32>()) {}
// The texture is freed here, while the image goes with its unique_ptr.
CBackground::~CBackground() { FreeTexture(); }

void CBackground::Clear() {
  image->Clear();
  FreeTexture();
}

int32_t CBackground::GetWidth() const { return image->Width(); }
int32_t CBackground::GetHeight() const { return image->Height(); }

// Freeing first keeps each background to one texture when its picture changes, and the new texture
// is preloaded at once.
void CBackground::MakeTexture() {
  FreeTexture();
  texture = CreateTextureFromBitmap(image.get());
  PreloadTexture(texture);
}

void CBackground::FreeTexture() {
  // The global qualifier calls the texture-freeing function rather than this member. Since -1
  // marks none, a second free does nothing.
  if (texture >= 0) ::FreeTexture(texture);
  texture = -1;
}

void CBackground::Assign(const CBackground& other) {
  // Self-assignment would otherwise clear the very image it is about to copy.
  if (&other == this) return;
  Clear();
  image->Assign(other.image.get());
  MakeTexture();
}

std::unique_ptr<TPlatformBitmap> CBackground::GetImageTBitmap() const { return ConvertBitmap32ToBitmap(*image); }
std::unique_ptr<TBitmap32> CBackground::GetImageBitmap32() const { return TBitmap32::CreateCopy(image.get()); }

bool CBackground::LoadFromStream(CStream& s) {
  Clear();
  try {
    // Only version 710 is accepted, and no texture is made here.
    if (s.ReadInteger() != 710) return false;
    // An image record of another version leaves the image empty; the
    // background still counts as read.
    ReadImageRecord(s, *image);
  } catch (const EStreamError&) {
    // A read that fails midway may leave part of an image, so it is emptied; a false result
    // therefore always leaves the background empty.
    image->Clear();
    return false;
  }
  return true;
}

bool CBackground::LoadFromImageFile(const std::string& file, bool remove_back, bool smooth) {
  Clear();
  if (!image->LoadFromFile(file)) return false;
  ApplyLoadEffects(*image, remove_back, smooth);
  MakeTexture();
  return true;
}

bool CBackground::LoadFromBackgroundFile(const std::string& file) {
  // The name is turned into the platform's path form before the existence check and the read.
  const std::string path = platform::NativePath(file);
  if (!platform::PathExists(path)) return false;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  return LoadFromBackgroundFileBytes(bytes);
}

bool CBackground::LoadFromBackgroundFileBytes(const std::vector<uint8_t>& bytes) {
  TBitmap32 read;
  const EResourceFileResult r = ReadBackgroundFile(bytes, read);
  // kUnread returns before Clear, so the current picture stays. Any other result that is not kOk
  // clears it first.
  if (r == EResourceFileResult::kUnread) return false;
  Clear();
  if (r != EResourceFileResult::kOk) return false;
  image->Assign(&read);
  // The decoded image is copied in and processed before the texture is made, so the texture shows
  // the processed pixels.
  BleedIntoTransparentPixels(image.get());
  MakeTexture();
  return true;
}

void CBackground::LoadFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth) {
  Clear();
  image->AssignBitmap(bitmap);
  ApplyLoadEffects(*image, remove_back, smooth);
  MakeTexture();
}

void CBackground::FillColor(int32_t width, int32_t height, int32_t colour) {
  Clear();
  const platform::RImageLimits& limits = platform::ImageLimits();
  // The product is taken in 64 bits so that 70000 x 70000 cannot overflow before the pixel limit
  // is checked. A refused size leaves the image empty, yet a texture is still made.
  if (int64_t(width) * height <= limits.max_pixels && width <= limits.max_side && height <= limits.max_side)
    image->ResizeAndFill(width, height, ColorToARGB(colour, 255));
  MakeTexture();
}

void CBackground::FillGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind) {
  Clear();
  // The gradient bitmap replaces the image object outright rather than being copied into it.
  image = MakeGradientBitmap(width, height, colour1, colour2, kind);
  MakeTexture();
}

void CBackground::SetAlphaFromBackground(const CBackground& other) {
  // The image is changed in place without Clear, so only the texture is remade.
  SetAlphaFromIntensity(image.get(), other.image.get());
  MakeTexture();
}

// ---- drawing ----

void CBackground::Draw(double x, double y) const { DrawTexture(texture, x, y); }

void CBackground::DrawExt(double x, double y, double xscale, double yscale, double angle, int32_t colour,
                          double alpha) const {
  DrawTextureExt(texture, colour, 0, 0, x, y, xscale, yscale, Radians(angle), alpha);
}

void CBackground::DrawStretched(double x, double y, double width, double height, int32_t colour,
                                double alpha) const {
  // Returning early on zero sizes also keeps the scale from dividing by zero. The scale is the
  // wanted size over the image size, so 64 wide over a 32-pixel image gives 2.
  if (width <= 0 || height <= 0 || image->Width() <= 0 || image->Height() <= 0) return;
  DrawTextureExt(texture, colour, 0, 0, x, y, width / image->Width(), height / image->Height(), 0, alpha);
}

void CBackground::DrawPart(double left, double top, double width, double height, double x, double y,
                           double xscale, double yscale, int32_t colour, double alpha) const {
  DrawTexturePart(texture, colour, left, top, width, height, x, y, xscale, yscale, 0, alpha);
}

void CBackground::DrawGeneral(double left, double top, double width, double height, double x, double y,
                              double xscale, double yscale, double angle, int32_t c1, int32_t c2, int32_t c3,
                              int32_t c4, double alpha) const {
  // c1 and c2 go before the source rectangle, and c3 and c4 after the angle, in the order the
  // general texture draw takes them.
  DrawTextureGeneral(texture, c1, c2, left, top, width, height, x, y, xscale, yscale, Radians(angle), c3, c4,
                     alpha);
}

void CBackground::DrawTiled(double x, double y, double xscale, double yscale, bool htiled, bool vtiled,
                            double area_left, double area_top, double area_width, double area_height,
                            int32_t colour, double alpha) const {
  DrawTextureTiled(texture, htiled, vtiled, 0, 0, x, y, xscale, yscale, area_left, area_top, area_width,
                   area_height, colour, alpha);
}
