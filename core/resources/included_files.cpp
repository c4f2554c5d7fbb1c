/*
 * Holds the included files in load order, filled by the data reader. ExportIncludedFiles writes
 * each one at start, and RemoveIncludedFiles deletes the copies at the end. Lookups go by index or
 * by exact name, and the first match wins.
 */
#include "core/resources/included_files.h"

#include <memory>
#include <vector>

#include "core/resources/included_file.h"

namespace {
std::vector<std::unique_ptr<CDataFile>> g_files;
}

void ClearIncludedFiles() { g_files.clear(); }

bool LoadIncludedFiles(CStream& s) {
  ClearIncludedFiles();
  if (s.ReadInteger() != kIncludedFilesSectionVersion) return false;
  int32_t count = s.ReadInteger();
  // Every entry takes at least its 4-byte length, so a larger count is bad data.
  if (count < 0 || size_t(count) > s.Remaining() / 4) return false;
  g_files.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    // Each entry is its own compressed block. A record of another version stops the load, keeping
    // the files already read.
    std::unique_ptr<CStream> block = s.ReadCompressedStream();
    auto file = std::make_unique<CDataFile>();
    if (!file->LoadFromStream(*block)) return false;
    g_files.push_back(std::move(file));
  }
  return true;
}

int32_t FindIncludedFile(const std::string& name) {
  for (size_t i = 0; i < g_files.size(); ++i)
    if (g_files[i]->name == name) return int32_t(i);
  return -1;
}

CDataFile* GetIncludedFile(int32_t index) {
  if (index < 0 || size_t(index) >= g_files.size()) return nullptr;
  return g_files[size_t(index)].get();
}

bool ExportIncludedFiles() {
  // Per-file failures are ignored, so this always reports true; RemoveIncludedFiles does the same.
  for (auto& f : g_files) f->Export();
  return true;
}

bool RemoveIncludedFiles() {
  for (auto& f : g_files) f->RemoveAtEnd();
  return true;
}
