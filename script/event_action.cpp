/*
 * Reads the library initialisation texts from a stream after a version check, and replaces the
 * list only once all the counted texts are read.
 */
#include "script/event_action.h"

std::vector<std::string> LibraryInitCode;

bool LoadLibraryInitCode(CStream& s) {
  // Cleared first, so a failed load leaves the list empty.
  LibraryInitCode.clear();
  if (s.ReadInteger() != kLibraryInitCodeVersion) return false;
  int32_t count = s.ReadInteger();
  // Each text is at least its length field.
  if (count < 0 || size_t(count) > s.Remaining() / 4) return false;
  std::vector<std::string> texts;
  texts.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) texts.push_back(s.ReadString());
  LibraryInitCode = std::move(texts);
  return true;
}
