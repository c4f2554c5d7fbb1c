// The extension packages.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CCode;
class CExtensionPackage;
class CInstance;
struct RValue;

constexpr int32_t kExtensionSectionVersion = 700;
// Kinds of the extension function table.
constexpr int32_t kExtensionFunctionDll = 0;
constexpr int32_t kExtensionFunctionScript = 1;

void ClearExtensionPackages();
bool LoadExtensionPackages(CStream& s);
// Defines the package constants, binds the DLL functions and compiles the
// script functions; false after a fatal compile error.
bool PrepareExtensionPackages();
// Its first part alone: the package constants, in package and file order.
void DefinePackageConstants();
// Calls extension function id (0 .. largest id): a DLL function through the
// external-call table (real 0 when it is unbound), a script function with the
// arguments as argument0 upward. False, with g_errors.code_error_text saying why, when
// secure mode refuses or the code fails; false without a text for an id
// outside the table.
bool CallExtensionFunction(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                           RValue& result);
// Each file's initialization (finalization) function, in package and file
// order; a missing or failing one is a fatal error and stops the calls.
bool CallExtensionInitFunctions();
bool CallExtensionFinalFunctions();
// No packages and no external functions, every library freed (the end of a
// run, and a fresh start within one process).
void ResetExtensionState();
CExtensionPackage* GetExtensionPackage(int32_t index);

// The first function, in package and file order, with exactly this name; -1
// when none.
int32_t FindExtensionFunctionId(const std::string& name);
// -100 when no function has the id.
int32_t GetExtensionFunctionArgCount(int32_t id);
// Empty when no function has the id.
std::string GetExtensionFunctionName(int32_t id);
