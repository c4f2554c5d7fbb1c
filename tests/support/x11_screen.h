// Helpers of the tests that look at a real X screen: finding the X tools and
// reading the window dumps that xwd writes.
#pragma once

#include <string>

class TBitmap32;

// A program on the PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// An X window dump (ZPixmap of 24 or 32 bits a pixel) as a bitmap.
bool ReadXwd(const std::string& file, TBitmap32& out, std::string& why);
