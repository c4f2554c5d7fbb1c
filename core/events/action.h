// A drag-and-drop action: a function call with up to 8 typed arguments, or a
// piece of code. Read with its event, compiled once, run any number of times.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "script/value.h"

class CStream;

constexpr int32_t kActionVersion = 440;
constexpr int kActionArgumentSlots = 8;

// Action kinds the loader and compiler act on; the list interpreter knows the rest.
constexpr int32_t kActionKindNormal = 0;
constexpr int32_t kActionKindVariable = 6;
constexpr int32_t kActionKindCode = 7;

// Execution types.
constexpr int32_t kActionExecNone = 0;
constexpr int32_t kActionExecFunction = 1;
constexpr int32_t kActionExecCode = 2;

// Argument kinds after compilation.
constexpr int32_t kArgumentCompiled = 0;
constexpr int32_t kArgumentConstant = -1;

class CAction {
 public:
  explicit CAction(int32_t kind = kActionKindNormal);
  ~CAction();
  CAction(const CAction&) = delete;
  CAction& operator=(const CAction&) = delete;

  // Kind 7 with its code as argument text 0, as the run-time built-ins add it.
  static std::unique_ptr<CAction> CreateCodeAction(const std::string& code);

  void Clear();
  bool Load(CStream& s);
  bool Compile();
  // Whether the action runs relative (it offers the choice and it is made).
  bool RelativeApplies() const { return may_be_relative && relative; }

  int32_t library_id = 0;
  int32_t action_id = 0;
  int32_t kind = kActionKindNormal;
  bool may_be_relative = false;
  bool is_question = false;
  bool has_applies_to = false;
  int32_t execution_type = kActionExecNone;
  // The name as stored; the function id is resolved from it at load.
  std::string function_name;
  int32_t function_id = -1;
  std::string code;
  std::unique_ptr<CCode> compiled_code;
  int32_t argument_count = 0;
  // How many argument kinds the record carried (the record stores them apart
  // from the argument count).
  int32_t argument_kind_count = 0;
  std::array<int32_t, kActionArgumentSlots> argument_kinds{};
  int32_t applies_to = -1;
  bool relative = false;
  // How many argument texts the record carried.
  int32_t argument_text_count = 0;
  std::array<std::string, kActionArgumentSlots> argument_texts;
  std::array<RValue, kActionArgumentSlots> argument_values;
  std::array<std::unique_ptr<CCode>, kActionArgumentSlots> compiled_arguments;
  bool is_not = false;

  // Whether argument i (of its text before compiling) is compiled as an
  // expression; otherwise it is kept as a plain string.
  bool ArgumentIsExpression(int i) const;

 private:
  bool CompileArgument(int i);
};
