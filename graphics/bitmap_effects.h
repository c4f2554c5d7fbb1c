// Pixel effects applied when images are loaded as sprites or backgrounds.
#pragma once

#include <cstdint>

class TBitmap32;

// The bottom-left pixel's colour becomes transparent.
void MakeCornerColorTransparent(TBitmap32* bitmap, int32_t tolerance);
// alpha = alpha * (red + green + blue of source) div 765 over the common area.
void SetAlphaFromIntensity(TBitmap32* bitmap, const TBitmap32* source);
void SmoothTransparentEdges(TBitmap32* bitmap);
// Transparent pixels take the colour of their first non-transparent
// neighbour (left, right, above, below), keeping alpha 0.
void BleedIntoTransparentPixels(TBitmap32* bitmap);
