// Fuzzes the 3D model file reader: any bytes end without fault, a count never
// exceeds the reader's ceiling, and a model that loads writes a text that
// loads back and writes the very same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/model_3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  C3D_Model model;
  const bool loaded = model.ReadModelText(data, size);
  if (model.Count() > 1000000) abort();
  if (!loaded) return 0;
  const std::string text = model.ModelText();
  C3D_Model back;
  if (!back.ReadModelText(reinterpret_cast<const uint8_t*>(text.data()), text.size())) abort();
  if (back.Count() != model.Count() || back.ModelText() != text) abort();
  return 0;
}
