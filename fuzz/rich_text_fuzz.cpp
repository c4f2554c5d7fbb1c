// Fuzzes the rich-text reader: any bytes give a document without fault, and
// its text never grows beyond a fixed multiple of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ui::RichDocument doc = ui::ParseRichText(input);
  if (doc.paragraphs.empty()) abort();
  if (doc.PlainText().size() > size * 8 + 8) abort();
  return 0;
}
