// A font described by one line of text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct RFontDescription {
  std::string name;
  int32_t size = 0;
  int32_t colour = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
};
// "name,size,colour,bold,italic,underline,strikeout" in comma-text form;
// null when there are fewer than seven items or size or colour is no number.
std::unique_ptr<RFontDescription> CreateFontFromText(const std::string& text);
