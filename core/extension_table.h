// The extension packages.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CCode;
class CExtensionPackage;

constexpr int32_t kExtensionSectionVersion = 700;
// Kinds of the extension function table.
constexpr int32_t kExtensionFunctionDll = 0;
constexpr int32_t kExtensionFunctionScript = 1;

void ClearExtensionPackages();
bool LoadExtensionPackages(CStream& s);
bool PrepareExtensionPackages();
int32_t GetExtensionPackageCount();
CExtensionPackage* GetExtensionPackage(int32_t index);

// The first function, in package and file order, with exactly this name; -1
// when none.
int32_t FindExtensionFunctionId(const std::string& name);
// -100 when no function has the id.
int32_t GetExtensionFunctionArgCount(int32_t id);
// Empty when no function has the id.
std::string GetExtensionFunctionName(int32_t id);

// The tables that preparation fills, indexed by id 0 .. largest id.
int32_t GetExtensionLargestId();
int32_t GetExtensionFunctionKind(int32_t id);
int32_t GetExtensionExternalId(int32_t id);
CCode* GetExtensionFunctionCode(int32_t id);
