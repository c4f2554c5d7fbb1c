// Free helpers around TBitmap32: conversion to a platform bitmap, the alpha
// bounding box, the BMP writer used for screen shots and the choice between
// PNG and BMP by file name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TBitmap32;
class TPlatformBitmap;

// A 32-bit platform bitmap holding a plain copy of every pixel, alpha included.
std::unique_ptr<TPlatformBitmap> ConvertBitmap32ToBitmap(const TBitmap32& bitmap);

// Inclusive box of the pixels whose alpha exceeds the tolerance; stays
// inverted (left width-1, top height-1, right 0, bottom 0) when none does.
void GetAlphaBoundingBox(const TBitmap32& bitmap, int32_t tolerance, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom);

// Writes a platform bitmap as a Windows BMP (24 bits for 24-bit and 16-bit
// sources, 32 bits for 32-bit ones), through a temporary file.
bool SaveBitmapToBMPFile(const TPlatformBitmap& bitmap, const std::string& file_name);

// The file name of a screen or surface image names a PNG file when its
// extension is ".png" in any letter case; everything else is written as BMP.
bool IsPngFileName(const std::string& file_name);

// Writes a screen or surface image under the name: a PNG file when the name
// says so (every pixel made opaque when asked, else with the image's alpha),
// otherwise a BMP file whatever the extension. False when writing failed.
bool SaveImageByFileName(const TPlatformBitmap& image, const std::string& file_name, bool opaque);
