// The comma-text form of a list of items in one line of text.
#pragma once

#include <cstdint>
#include <string>

// The comma-text split: separators are commas and blanks; "..." quotes.
// Up to max_items items are stored; count is the number of items found.
void SplitCommaText(const std::string& text, std::string* items, int32_t max_items, int32_t& count);
