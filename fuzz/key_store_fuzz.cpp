// Fuzzes the key-store reader and writer: any bytes parse without fault and
// give back exactly the same bytes; a value written into them reads back,
// and every other thing the reader took stays as it was.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files/key_store.h"

namespace {

const std::string kKey = "Software\\Fuzz";
const std::string kName = "v";

using REntry = std::tuple<std::string, std::string, bool, int, std::string, uint32_t, std::vector<uint8_t>>;

bool Same(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The entries but those the write may change: the written key's own line
// and its value of the written name.
std::vector<REntry> Untouched(const platform::CKeyStoreText& text) {
  std::vector<REntry> out;
  for (const auto& e : text.Entries()) {
    if (Same(e.key, kKey) && (e.key_only || Same(e.name, kName))) continue;
    out.emplace_back(e.key, e.name, e.key_only, int(e.value.kind), e.value.text, e.value.dword, e.value.bytes);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::CKeyStoreText text(bytes);
  if (text.Bytes() != bytes) abort();
  const std::vector<REntry> before = Untouched(text);
  platform::RKeyValue value;
  value.text = "fuzz \"value\"\n\\";
  // Refused only for a UTF-16 file that ends in half a unit.
  if (!text.SetValue(kKey, kName, value)) return 0;
  const std::string written = text.Bytes();
  const platform::CKeyStoreText again(written);
  platform::RKeyValue back;
  if (!again.ReadValue("\\SOFTWARE\\fuzz", "V", back) || back.kind != platform::RKeyValue::String ||
      back.text != value.text)
    abort();
  if (Untouched(again) != before) abort();
  if (again.Bytes() != written) abort();
  return 0;
}
