// The script value, the compiled code object and the script arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;

// The text of a string value, shared by every value that holds it and freed
// with the last one. A value changes a shared text by taking a copy of its
// own first, so to every value its text looks immutable.
struct RStringBlock {
  uint32_t refs;
  std::string text;
};

// The empty text: shared by every empty string value and never freed (its
// count starts at one that no value gives back, so a value holding it never
// holds it alone). Made on first use, so values built during static
// initialisation may use it.
inline RStringBlock& EmptyStringBlock() {
  static RStringBlock* const block = new RStringBlock{1, {}};
  return *block;
}

// The one value type of the language: a real or a string, 16 bytes, copied
// by value. A string holds its text in a shared block (see RStringBlock); a
// real normally holds none. A string's real part is kept as it was when the
// value became a string: code reads it like any real (the truth of a string
// is that of its real part). A real may also keep the text it had as a
// string (SetRealKeepingText, used where only one part of a stored value is
// replaced): the block pointer then carries a tag in its lowest bit, so "is
// a string" is "has an untagged block".
struct RValue {
 public:
  double real = 0.0;

  RValue() = default;
  RValue(double r) : real(r) {}
  RValue(std::string s) : block_(MakeBlock(std::move(s))) {}
  RValue(const char* s) : block_(MakeBlock(std::string(s))) {}
  RValue(const RValue& other) : real(other.real), block_(other.block_) { Retain(); }
  RValue(RValue&& other) noexcept : real(other.real), block_(other.block_) { other.block_ = nullptr; }
  ~RValue() { Release(); }
  RValue& operator=(const RValue& other) {
    real = other.real;
    if (block_ != other.block_) {
      RStringBlock* old = block_;
      block_ = other.block_;
      Retain();
      Drop(old);
    }
    return *this;
  }
  RValue& operator=(RValue&& other) noexcept {
    real = other.real;
    if (this != &other) {
      Release();
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }

  bool IsReal() const { return block_ == nullptr || Tagged(block_); }
  bool IsString() const { return block_ != nullptr && !Tagged(block_); }
  // Whether the value holds a text at all: a string, or a real keeping one.
  bool HoldsText() const { return block_ != nullptr; }
  // Whether both values hold the same shared text (not merely equal texts).
  bool SharesTextWith(const RValue& other) const {
    return block_ != nullptr && Untag(block_) == Untag(other.block_);
  }
  // The string part: the text of a string, empty for a real unless it kept
  // its text.
  const std::string& Str() const { return block_ != nullptr ? Untag(block_)->text : EmptyStringBlock().text; }
  // Makes the value the real r, without text.
  void SetReal(double r) {
    Release();
    block_ = nullptr;
    real = r;
  }
  // Makes the value the real r and keeps its text as its string part.
  void SetRealKeepingText(double r) {
    real = r;
    if (block_ == nullptr || Tagged(block_)) return;
    if (block_->text.empty()) {
      Release();
      block_ = nullptr;
      return;
    }
    block_ = reinterpret_cast<RStringBlock*>(reinterpret_cast<uintptr_t>(block_) | kRealTag);
  }
  // Makes the value the string s; the real part stays as it was.
  void SetString(std::string s);
  // The text of this string, held by this value alone, to change in place
  // (the value becomes a string first if it was a real).
  std::string& MutableStr();
  // Appends to the text of this string (amortised: a text held by this value
  // alone grows where it is).
  void Append(const std::string& tail) { MutableStr().append(tail); }

 private:
  static RStringBlock* MakeBlock(std::string s) {
    if (s.empty()) {
      RStringBlock& empty = EmptyStringBlock();
      ++empty.refs;
      return &empty;
    }
    return new RStringBlock{1, std::move(s)};
  }
  static constexpr uintptr_t kRealTag = 1;
  static bool Tagged(const RStringBlock* block) { return (reinterpret_cast<uintptr_t>(block) & kRealTag) != 0; }
  static RStringBlock* Untag(RStringBlock* block) {
    return reinterpret_cast<RStringBlock*>(reinterpret_cast<uintptr_t>(block) & ~kRealTag);
  }
  void Retain() const {
    if (block_ != nullptr) ++Untag(block_)->refs;
  }
  static void Drop(RStringBlock* block) {
    block = Untag(block);
    if (block != nullptr && --block->refs == 0) delete block;
  }
  void Release() { Drop(block_); }

  RStringBlock* block_ = nullptr;
};
static_assert(sizeof(RValue) == 16, "a value is a real and one pointer");

// Copies a value (kept for the interpreter's hot paths: a real copy touches
// no count).
[[gnu::always_inline]] inline void CopyValue(RValue& dst, const RValue& src) { dst = src; }

// A built-in function handler: self, other, argument count, arguments (16
// slots from code, 7 from actions), result. Reports its own errors; the answer
// is ignored by every caller.
using TFunctionHandler = bool (*)(CInstance* self, CInstance* other, int argc, RValue* args,
                                  RValue& result);

// The number of script arguments (argument0 .. argument15); the running
// script's are g_script.arguments (script/script_state.h).
constexpr int kScriptArgumentCount = 16;

// Kinds of a CCode.
constexpr int32_t kCodeProgram = 1;
constexpr int32_t kCodeExpression = 2;
constexpr int32_t kCodeConstant = 3;

// Node kinds of a compiled tree.
enum : int32_t {
  kNodeEmptyProgram = -2,
  kNodeEmpty = -1,
  kNodeConstant = 5,
  kNodeCall = 6,
  kNodeVariable = 7,       // computed target
  kNodeFixedVariable = 8,  // fixed target, no index
  kNodeIf = 13,
  kNodeWhile = 16,
  kNodeDo = 17,
  kNodeFor = 18,
  kNodeRepeat = 20,
  kNodeExit = 21,
  kNodeBreak = 22,
  kNodeContinue = 23,
  kNodeWith = 24,
  kNodeReturn = 25,
  kNodeSwitch = 26,
  kNodeCase = 27,
  kNodeDefault = 28,
  kNodeVar = 29,
  kNodeGlobalvar = 30,
  kNodeAssign = 101,
  kNodeBlock = 1000,
  kNodeUnary = 1010,
  kNodeBinary = 1011,
};

// Targets of a variable access.
enum : int32_t {
  kTargetSelf = -1,
  kTargetOther = -2,
  kTargetAll = -3,
  kTargetNoone = -4,
  kTargetGlobal = -5,
  kTargetPlain = -6,
  kTargetLocal = -7,
};

struct RToken;
struct RExecContext;
struct RBuiltinVariable;
struct RBytecodeCache;
// How the interpreter runs one node: (context, node, result slot or value) ->
// 0 or a statement result code. Chosen per node once the tree is final.
using TNodeHandler = int (*)(RExecContext& ctx, const RToken& node, RValue& value);
// How the interpreter computes a subtree that only reads reals (constants,
// variables read in place, arithmetic on them) straight into a real: false,
// with nothing changed, when a value is missing or not a real or an operator
// would fail; the caller then evaluates the node the general way.
using TRealHandler = bool (*)(RExecContext& ctx, const RToken& node, double& out);

// One node of a compiled tree; a node owns its children.
struct RToken {
  int32_t kind = -1;
  int32_t index = 0;     // function id, variable id or operator code
  int32_t target = 0;    // fixed target of a kind 8 node
  int32_t position = 0;  // 1-based source position errors are reported at
  RValue value;          // the constant of a kind 5 node
  std::vector<RToken> children;
  // Where the variable of this node was found last time in the list it was
  // looked up in: a hint only, checked before use.
  mutable int32_t slot_hint = -1;
  int32_t height = 1;  // levels of the subtree, bounded by the parser

  // The pre-resolved form, filled by LinkCodeTree after the optimiser: the
  // handler that runs the node as a statement and the one that evaluates it
  // as an expression, each specialised to the node's shape, and what they
  // need settled in advance (a built-in variable's entry, a function's
  // handler, a constant target of a variable with indices).
  TNodeHandler exec = nullptr;
  TNodeHandler eval = nullptr;
  const RBuiltinVariable* builtin = nullptr;
  TFunctionHandler function = nullptr;
  bool constant_target = false;  // kind 7 whose target is a real constant, held in target
  int32_t where = -1;            // user variable with a constant target: which list holds it; -1 otherwise
  bool peekable = false;         // a user variable or element that can be read in place (no code runs)
  int32_t argument = -1;         // argument0..15 read by this node: its slot; -1 otherwise
  // A subtree that runs no code and yields a real when its variables hold
  // reals: computes it without values; null otherwise. A node evaluated
  // through it keeps its general handler in general_eval.
  TRealHandler real = nullptr;
  TNodeHandler general_eval = nullptr;

  int32_t child_count() const { return static_cast<int32_t>(children.size()); }
};

// Resets a node: kind -1, no children, the position.
void InitToken(RToken& node, int32_t position);

// The in-memory scrambling of source texts: a fixed byte permutation that
// keeps byte 0.
void ScrambleSource(const std::string& text, std::string& scrambled);

// One piece of source compiled once into a tree and run any number of times.
// Owned by its script, action, trigger, constant, room or instance.
class CCode {
 public:
  CCode(const std::string& source, bool is_expression);
  ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  // Tokenize, resolve names, parse and optimise; false after recording the
  // first error (see script/error_report.h for the pending text).
  bool Compile();
  void GetSource(std::string& text) const;
  int32_t kind() const { return kind_; }
  bool compiled() const { return compiled_; }
  const RToken& root() const { return root_; }
  const RValue& constant() const { return constant_; }
  // The ids of the local variables the code uses, in the order of their
  // slots in each execution's locals.
  const std::vector<int32_t>& local_ids() const { return local_ids_; }
  // Whether running the code may touch its locals at all: it names some, or
  // reads or writes a variable whose target is computed.
  bool reaches_locals() const { return reaches_locals_; }
  // Where the compiled form of the program is kept once made
  // (script/bytecode.h).
  RBytecodeCache*& bytecode_cache() const { return bytecode_; }
  // Whether the program has a compiled form to look for: one with a loop.
  bool may_have_bytecode() const { return may_have_bytecode_; }

 private:
  int32_t kind_;
  bool compiled_ = false;
  std::string source_;  // scrambled
  RToken root_;
  RValue constant_;
  std::vector<int32_t> local_ids_;
  bool reaches_locals_ = true;
  bool may_have_bytecode_ = false;
  mutable RBytecodeCache* bytecode_ = nullptr;
};
