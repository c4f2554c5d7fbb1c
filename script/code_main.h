// The script value, the compiled code object and the script arguments.
#pragma once

#include <cstdint>
#include <string>

class CInstance;

// The one value type of the language: a real or a string, copied by value.
// Other areas rely on the fields kind, real and str and on the helpers below.
struct RValue {
  int32_t kind = 0;  // 0 real, 1 string
  double real = 0.0;
  std::string str;

  RValue() = default;
  RValue(double r) : kind(0), real(r) {}
  RValue(std::string s) : kind(1), str(std::move(s)) {}
  RValue(const char* s) : kind(1), str(s) {}

  bool IsReal() const { return kind == 0; }
  bool IsString() const { return kind == 1; }
  void SetReal(double r) { kind = 0; real = r; }
  void SetString(std::string s) { kind = 1; str = std::move(s); }
};

// A built-in function handler: self, other, argument count, arguments (16
// slots from code, 7 from actions), result. Reports its own errors; the answer
// is ignored by every caller.
using TFunctionHandler = bool (*)(CInstance* self, CInstance* other, int argc, RValue* args,
                                  RValue& result);

// The 16 process-wide script arguments (argument0 .. argument15).
constexpr int kScriptArgumentCount = 16;
extern RValue ScriptArguments[kScriptArgumentCount];

struct RToken;

// One piece of source compiled once into a tree and run any number of times.
// Owned by its script, action, trigger, constant, room or instance.
class CCode {
 public:
  CCode(const std::string& source, bool is_expression);
  ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  // Tokenize, resolve names, parse and optimise; false after recording the
  // first error (see script/code_error.h for the pending text).
  bool Compile();
  void GetSource(std::string& text) const;
  int32_t kind() const { return kind_; }
  bool compiled() const { return compiled_; }

 private:
  int32_t kind_;
  bool compiled_ = false;
  std::string source_;  // scrambled
  RToken* root_ = nullptr;
  RValue constant_;
  friend class CCodeAccess;
};
