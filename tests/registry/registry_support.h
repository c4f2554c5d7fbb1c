// Shared helpers of the registry tests: calling a built-in by name the way a
// call node does, and recording what the error reporter would show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_host.h"
#include "script/error_report.h"
#include "functions/function_families.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace registry_test {

struct ErrorRecord {
  std::vector<std::string> shown;        // texts the window received
  std::vector<bool> allowed_ignore;      // whether Ignore was offered
  bool answer_abort = false;             // what the player presses
};

inline ErrorRecord& Recorder() {
  static ErrorRecord record;
  return record;
}

inline bool RecordingWindow(const std::string& text, bool allow_ignore) {
  Recorder().shown.push_back(text);
  Recorder().allowed_ignore.push_back(allow_ignore);
  return Recorder().answer_abort;
}

inline RErrorSettings& TestSettings() {
  static RErrorSettings settings;
  return settings;
}

inline RErrorSettings ReadTestSettings() { return TestSettings(); }

// Fresh reporter with the window on and a recorder behind it.
inline void UseRecordingReporter(RErrorSettings settings = RErrorSettings{}) {
  InstallGameScriptHost();
  ResetErrorReporting();
  Recorder() = ErrorRecord{};
  TestSettings() = settings;
  SetErrorSettingsSource(ReadTestSettings);
  SetErrorWindow(RecordingWindow);
}

// The message a built-in reported last ("" when none), without the context
// header ShowRuntimeError puts before it.
inline std::string LastMessage() {
  if (Recorder().shown.empty()) return "";
  const std::string& text = Recorder().shown.back();
  size_t cut = text.rfind("\r\n\r\n");
  return cut == std::string::npos ? text : text.substr(cut + 4);
}

// Calls a registered built-in the way code does: 16 slots, result preset 0.
inline RValue Call(const std::string& name, std::vector<RValue> arguments = {}) {
  InstallGameScriptHost();
  RegisterAllFunctions();
  int32_t id = -1;
  EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
  const RBuiltinFunction* entry = GetBuiltinFunction(id);
  RValue slots[kMaxCallArguments];
  int argc = static_cast<int>(arguments.size());
  for (int i = 0; i < argc && i < kMaxCallArguments; ++i) slots[i] = arguments[static_cast<size_t>(i)];
  RValue result(0.0);
  if (entry != nullptr && entry->handler != nullptr) entry->handler(nullptr, nullptr, argc, slots, result);
  return result;
}

}  // namespace registry_test
