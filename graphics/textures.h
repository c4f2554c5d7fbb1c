// The texture table: every image the runner draws lives in a texture here,
// referred to by its id (an index). Textures are made from 32-bit bitmaps or
// alpha maps, and drawn as quads in five shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/gl_device.h"

class TBitmap32;

struct RTexture {
  platform::GlTexture texture = 0;
  int32_t image_width = 0, image_height = 0;
  int32_t texture_width = 0, texture_height = 0;
  bool used = false;
};

int32_t CreateTexture(int32_t width, int32_t height, bool render_target);
int32_t CreateTextureFromBitmap(const TBitmap32* bitmap);
int32_t CreateTextureFromAlphaMap(int32_t width, int32_t height, const uint8_t* alpha);
void FreeTexture(int32_t id);
bool TextureExists(int32_t id);
double GetTextureWidthRatio(int32_t id);
double GetTextureHeightRatio(int32_t id);
void PreloadTexture(int32_t id);
void SetTexturePriority(int32_t id, int32_t priority);
void SelectTexture(int32_t id);
// The entry of an existing id, else null (surfaces use the device texture).
const RTexture* GetTextureEntry(int32_t id);

// Draw entry points (angles in radians, colours 0x00BBGGRR, alpha 0..1).
void DrawTexture(int32_t id, double x, double y);
void DrawTextureExt(int32_t id, int32_t colour, double xorig, double yorig, double x, double y, double xscale,
                    double yscale, double angle, double alpha);
void DrawTexturePart(int32_t id, int32_t colour, double left, double top, double width, double height, double x,
                     double y, double xscale, double yscale, double angle, double alpha);
void DrawTextureGeneral(int32_t id, int32_t colour1, int32_t colour2, double left, double top, double width,
                        double height, double x, double y, double xscale, double yscale, double angle,
                        int32_t colour3, int32_t colour4, double alpha);
void DrawTextureTiled(int32_t id, bool horizontal, bool vertical, double xorig, double yorig, double x, double y,
                      double xscale, double yscale, double area_left, double area_top, double area_width,
                      double area_height, int32_t colour, double alpha);
