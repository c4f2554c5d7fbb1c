// Colour conversions between Windows colours (0x00BBGGRR), pixels
// (0xAARRGGBB) and hue, saturation, value bytes.
#pragma once

#include <cstdint>

uint32_t ColorToARGB(int32_t colour, uint8_t alpha);
int32_t PixelToColor(uint32_t pixel);
uint32_t MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
int32_t RGBToColor(uint8_t red, uint8_t green, uint8_t blue);
// A colour with an alpha from 0 to 1 (held to that range; NaN is 0) as a pixel.
uint32_t ColorAlphaToARGB(int32_t colour, double alpha);
uint32_t ReplaceARGBAlpha(uint32_t argb, double alpha);
int32_t ARGBToColor(uint32_t argb);

// The byte products are formed in extended precision and truncated, so a
// channel of 128 comes back as value 127.
void PixelToHSV(uint32_t pixel, uint8_t& hue, uint8_t& saturation, uint8_t& value, uint8_t& alpha);
void ColorToHSV(int32_t colour, uint8_t& hue, uint8_t& saturation, uint8_t& value);
uint32_t HSVToPixel(uint8_t hue, uint8_t saturation, uint8_t value, uint8_t alpha);
int32_t HSVToColor(uint8_t hue, uint8_t saturation, uint8_t value);

// Each byte round((1 - amount) * a + amount * b), halves to even, low 8 bits
// kept; the amount is not clamped.
uint32_t MergePixels(uint32_t a, uint32_t b, double amount);
int32_t MergeColors(int32_t a, int32_t b, double amount);
// The same mix in double precision, of the colours' three bytes.
int32_t MergeColorsByFactor(int32_t colour1, int32_t colour2, double f);
