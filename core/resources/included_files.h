// The included-file table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CDataFile;

constexpr int32_t kIncludedFilesSectionVersion = 800;

void ClearIncludedFiles();
bool LoadIncludedFiles(CStream& s);
// Index of the first file whose name equals name exactly, -1 when none.
int32_t FindIncludedFile(const std::string& name);
CDataFile* GetIncludedFile(int32_t index);
// Exports every file by its mode; always true.
bool ExportIncludedFiles();
// Deletes the exported copies marked for removal; always true.
bool RemoveIncludedFiles();
