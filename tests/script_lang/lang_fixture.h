// Shared helpers of the language tests: compile and run sources on a test
// instance in a room of our own, with a few test functions and variables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/game_settings.h"
#include "core/room_instances.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/variables.h"
#include "tests/support/state_reset.h"

namespace langtest {

// Arguments of every call of test_record, in order.
inline std::vector<double>& Recorded() {
  static std::vector<double> calls;
  return calls;
}

inline double& ReadOnlyValue() {
  static double v = 42;
  return v;
}
inline double& ReadWriteValue() {
  static double v = 0;
  return v;
}

// test_record(x): records x and returns it; test_three(a, b, c): a + b + c;
// test_any(...): the argument count. test_ro is a read-only built-in
// variable, test_rw a settable one.
inline void RegisterTestNames() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFunction("test_record", [](CInstance*, CInstance*, int, RValue* args, RValue& result) {
    Recorded().push_back(args[0].real);
    result = args[0];
    return true;
  }, 1);
  RegisterFunction("test_three", [](CInstance*, CInstance*, int, RValue* args, RValue& result) {
    result.SetReal(args[0].real + args[1].real + args[2].real);
    return true;
  }, 3);
  RegisterFunction("test_any", [](CInstance*, CInstance*, int argc, RValue*, RValue& result) {
    result.SetReal(argc);
    return true;
  }, -1);
  RegisterVariable("test_ro", [](CInstance*, int32_t, RValue& v) { v.SetReal(ReadOnlyValue()); return true; },
                   nullptr, false);
  RegisterVariable("test_rw", [](CInstance*, int32_t, RValue& v) { v.SetReal(ReadWriteValue()); return true; },
                   [](CInstance*, int32_t, const RValue& v) { ReadWriteValue() = v.real; return true; }, true);
}

// The message part of a pending code error text.
inline std::string MessageOf(const std::string& text) {
  std::smatch m;
  static const std::regex re("position -?\\d+: ([^\\r]*)$");
  return std::regex_search(text, m, re) ? m[1].str() : text;
}

struct RRun {
  bool compiled = false;
  bool ok = false;
  RValue result;
  std::string message;  // compile or run-time message
  std::string text;     // the whole pending text
};

class LangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    RegisterTestNames();
    Recorded().clear();
    Settings.uninitialised_zero = false;
    InitGlobalVariables();
    self_ = AddInstance(0);
    SetCurrentRoomInstances(&room_);
  }
  void TearDown() override {
    SetCurrentRoomInstances(nullptr);
    Settings.uninitialised_zero = false;
    ScriptStepBudget = -1;
  }

  CInstance* AddInstance(int32_t object) {
    instances_.push_back(std::make_unique<CInstance>(100001 + static_cast<int32_t>(instances_.size()), 0, 0, object));
    room_.Add(instances_.back().get());
    return instances_.back().get();
  }

  RRun Run(const std::string& source, bool expression = false, CInstance* self = nullptr) {
    RRun run;
    CCode code(source, expression);
    run.compiled = code.Compile();
    if (run.compiled) {
      CInstance* s = self ? self : self_;
      run.ok = ExecuteCode(s, s, &code, run.result);
    }
    if (!run.compiled || !run.ok) {
      run.text = CodeErrorText;
      run.message = MessageOf(CodeErrorText);
    }
    return run;
  }

  // Runs a program that must succeed.
  void Exec(const std::string& source, CInstance* self = nullptr) {
    RRun run = Run(source, false, self);
    ASSERT_TRUE(run.compiled && run.ok) << source << " -> " << run.text;
  }

  // The value of a user variable of an instance; kind -1 when absent.
  RValue Var(const std::string& name, CInstance* instance = nullptr, int32_t index = 0) {
    RValue v;
    v.kind = -1;
    CInstance* i = instance ? instance : self_;
    if (!i->variables.GetValue(GetUserVariableId(name), index, v)) v.kind = -1;
    return v;
  }
  double Real(const std::string& name, CInstance* instance = nullptr) { return Var(name, instance).real; }

  CRoomInstances room_;
  std::vector<std::unique_ptr<CInstance>> instances_;
  CInstance* self_ = nullptr;
};

}  // namespace langtest
