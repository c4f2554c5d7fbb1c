// The resource family of built-in functions: the handlers that inspect and
// change the resource tables while a game runs. Each group registers its
// names in the family's fixed order; the helpers below are the handler
// shapes the groups share.
#pragma once

#include <cstdint>
#include <string>

#include "functions/function_frame.h"

class CInstance;

void RegisterSpriteResourceFunctions();
void RegisterBackgroundResourceFunctions();
void RegisterSoundResourceFunctions();
void RegisterFontResourceFunctions();
void RegisterScriptResourceFunctions();
void RegisterPathResourceFunctions();
void RegisterTimeLineResourceFunctions();
void RegisterObjectResourceFunctions();
void RegisterRoomResourceFunctions();

namespace resfn {

// The exists functions: real 1 or 0 for the rounded index.
template <bool (*Test)(int32_t)>
bool Exists(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, Test(ArgInt(args, 0)));
  return true;
}

// The get-name functions (and the short names that share them): the name, or
// "<undefined>" when the resource does not exist.
template <std::string (*NameOf)(int32_t)>
bool Name(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, NameOf(ArgInt(args, 0)));
  return true;
}

// The numeric property getters: -1 unless the resource exists, else what
// Read gives for it.
template <auto Get, auto Read>
bool Property(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, -1);
  if (const auto* r = Get(ArgInt(args, 0))) SetResultReal(result, double(Read(*r)));
  return true;
}

// The setters that change one resource and stay silent when it is missing:
// Apply gets the resource and the arguments after the index.
template <auto Get, auto Apply>
bool Setter(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (auto* r = Get(ArgInt(args, 0))) Apply(*r, args + 1);
  return true;
}

// A resource of a table that hands out its entries by index only.
template <auto Add>
bool Append(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, Add());
  return true;
}

// The delete and replace functions: result 1 when it was done, else the
// message (not fatal) and the preset result.
void OneOrReport(bool done, RValue& result, const char* message);
// A message for an argument that names no resource; not fatal.
void Report(const char* message);
// The test before a change: the message when the resource is missing.
bool FoundOrReport(bool exists, const char* message);
// The result of a copy: its new index, or the message when there was
// nothing to copy (-1).
void CopyOrReport(int32_t copy, RValue& result, const char* message);

}  // namespace resfn
