// CBackground: a single-image resource and the texture made from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;
class TBitmap32;
class TPlatformBitmap;

class CBackground {
 public:
  CBackground();
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Always present; empty when the background has no picture.
  std::unique_ptr<TBitmap32> image;
  // Texture id of the picture, -1 for none; made when the graphics are
  // prepared and again after every change of the picture.
  int32_t texture = -1;

  // Empties the image and frees the texture.
  void Clear();
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetTexture() const { return texture; }
  void MakeTexture();
  void FreeTexture();
  // A copy of the other's image with a new texture.
  void Assign(const CBackground& other);
  std::unique_ptr<TPlatformBitmap> GetImageTBitmap() const;
  std::unique_ptr<TBitmap32> GetImageBitmap32() const;

  // Reads the game-data background record (version 710, then the image
  // record). False for another version and for data that ends early or whose
  // image size exceeds what remains.
  bool LoadFromStream(CStream& s);
  // Any image file the decoders read, with the load options.
  bool LoadFromImageFile(const std::string& file, bool remove_back, bool smooth);
  // A background file; any fault of the data gives false (the background is
  // untouched before the magic matched, empty after).
  bool LoadFromBackgroundFile(const std::string& file);
  bool LoadFromBackgroundFileBytes(const std::vector<uint8_t>& bytes);
  void LoadFromBitmap(const TPlatformBitmap* bitmap, bool remove_back, bool smooth);
  // width x height of the colour, opaque; sizes below 1 leave it empty.
  void FillColor(int32_t width, int32_t height, int32_t colour);
  void FillGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind);
  // Alpha times the intensity of the other's image over the common area.
  void SetAlphaFromBackground(const CBackground& other);

  // Drawing (angles in degrees, colours 0x00BBGGRR, alpha 0..1); the image's
  // top-left corner is its origin.
  void Draw(double x, double y) const;
  void DrawExt(double x, double y, double xscale, double yscale, double angle, int32_t colour, double alpha) const;
  void DrawStretched(double x, double y, double width, double height, int32_t colour, double alpha) const;
  void DrawPart(double left, double top, double width, double height, double x, double y, double xscale,
                double yscale, int32_t colour, double alpha) const;
  void DrawGeneral(double left, double top, double width, double height, double x, double y, double xscale,
                   double yscale, double angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha) const;
  void DrawTiled(double x, double y, double xscale, double yscale, bool htiled, bool vtiled, double area_left,
                 double area_top, double area_width, double area_height, int32_t colour, double alpha) const;
};
