// Fuzzes the key-store reader: any bytes parse without fault, and what the
// writer makes of the parsed entries reads back to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/key_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string once = platform::FormatKeyStoreText(platform::ParseKeyStoreText(text));
  const std::string twice = platform::FormatKeyStoreText(platform::ParseKeyStoreText(once));
  if (once != twice) abort();
  return 0;
}
