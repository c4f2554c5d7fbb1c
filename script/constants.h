// The constant table: built-in, user and extension constants, and the
// compile-time resolution of names to resource indices and constants.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct RValue;

// Appends a constant; a later definition of a name hides earlier ones.
void AddConstant(const std::string& name, const RValue& value);
// Trims the name, checks it, evaluates the value text as an expression and
// appends the constant. Shows a message and answers false when the name or the
// value is not valid.
bool DefineConstant(const std::string& name, const std::string& value_text);
bool IsValidIdentifier(const std::string& text);
// Resource names (objects, sprites, sounds, backgrounds, paths, fonts, time
// lines, scripts, rooms, trigger constants, as the host resolves them) give
// their index; then the constant table from the last entry back. False with
// real 0 when unknown.
bool ResolveIdentifier(const std::string& name, RValue& value);
// The constant table alone, latest definition first; false when absent.
bool FindConstant(const std::string& name, RValue& value);

int32_t ConstantCount();
// The number of built-in constants, which occupy the first entries.
constexpr int32_t kBuiltinConstantCount = 289;
// The built-in constants in their registration order, for the references
// that list them; colours are 0xBBGGRR.
struct RNamedConstant {
  const char* name;
  double value;
};
std::span<const RNamedConstant> BuiltinConstants();
// Drops every user and extension constant, keeping the built-in ones.
void ResetConstantsToBuiltin();
