/*
 * Implements the parts of the value and code types that live outside the header: the
 * string-changing members of RValue, node reset helpers and the CCode lifecycle. A CCode keeps its
 * source as bytes mapped through a fixed permutation built once, and maps them back only when
 * asked for the text or when compiling. Compile runs tokenizing, name resolution, parsing and
 * optimisation in that order and stops at the first failure with the tree freed. After that it
 * links the tree and records what the interpreter needs.
 */
#include "script/value.h"

#include <array>
#include <utility>

#include "script/bytecode.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/lexer.h"
#include "script/name_resolver.h"
#include "script/parser.h"
#include "script/optimiser.h"

namespace {

// The fixed seed and swap count of the source permutation.
constexpr uint32_t kScrambleSeed = 0x5EED1234u;
constexpr int kScrambleSwaps = 2000;

struct RScrambleTables {
  std::array<uint8_t, 256> forward{};
  std::array<uint8_t, 256> inverse{};
};

// Swaps pairs of neighbouring entries at positions derived from two steps of
// the seed; entry 0 is never touched, so byte 0 maps to itself.
RScrambleTables BuildSourceScrambleTables(uint32_t seed) {
  RScrambleTables t;
  for (int i = 0; i < 256; ++i) t.forward[i] = t.inverse[i] = static_cast<uint8_t>(i);
  // a falls in 6..255, and together with b it fixes the swap position for each step i as i*a+b
  // modulo 254.
  uint32_t a = 6 + seed % 250;
  uint32_t b = seed / 250;
  for (int i = 1; i <= kScrambleSwaps; ++i) {
    uint32_t j = 2 + (static_cast<uint32_t>(i) * a + b) % 254;  // 2..255: pairs (j-1, j) skip entry 0
    std::swap(t.forward[j], t.forward[j - 1]);
  }
  // The inverse is filled only after every swap, so it undoes the final forward table as a whole.
  for (int i = 0; i < 256; ++i) t.inverse[t.forward[i]] = static_cast<uint8_t>(i);
  return t;
}

const RScrambleTables& ScrambleTables() {
  // A function-local static is built on first use, so code that runs during static initialisation
  // can already scramble.
  static const RScrambleTables tables = BuildSourceScrambleTables(kScrambleSeed);
  return tables;
}

}  // namespace

void ScrambleSource(const std::string& text, std::string& scrambled) {
  const auto& table = ScrambleTables().forward;
  scrambled.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) scrambled[i] = static_cast<char>(table[static_cast<uint8_t>(text[i])]);
}

static void UnscrambleSource(const std::string& scrambled, std::string& text) {
  const auto& table = ScrambleTables().inverse;
  text.resize(scrambled.size());
  for (size_t i = 0; i < scrambled.size(); ++i)
    text[i] = static_cast<char>(table[static_cast<uint8_t>(scrambled[i])]);
}

void RValue::SetString(std::string s) {
  block_ = Untag(block_);  // a real that kept its text becomes a string again
  // The block is reused only when this value alone holds it and the new text is not empty. Empty
  // texts must go to the shared empty block, which no value ever holds alone.
  if (block_ != nullptr && block_->refs == 1 && !s.empty()) {
    block_->text = std::move(s);
    return;
  }
  RStringBlock* old = block_;
  block_ = MakeBlock(std::move(s));
  Drop(old);
}

std::string& RValue::MutableStr() {
  block_ = Untag(block_);
  // A shared block, including the shared empty one whose count never drops below 2 while held,
  // gets a private copy before it is handed out for writing.
  if (block_ == nullptr || block_->refs != 1) {
    RStringBlock* old = block_;
    block_ = new RStringBlock{1, old != nullptr ? old->text : std::string()};
    Drop(old);
  }
  return block_->text;
}

void InitToken(RToken& node, int32_t position) {
  node.kind = -1;
  node.index = 0;
  node.target = 0;
  node.position = position;
  node.value = RValue();
  node.children.clear();
  node.slot_hint = -1;
  node.height = 1;
  node.exec = nullptr;
  node.eval = nullptr;
  node.builtin = nullptr;
  node.function = nullptr;
  node.constant_target = false;
  node.where = -1;
  node.peekable = false;
}

// Frees the children, then kind -1 and the value real 0.
static void FreeToken(RToken& node) {
  node.children.clear();
  node.kind = -1;
  node.value = RValue();
  node.exec = nullptr;
  node.eval = nullptr;
}

CCode::CCode(const std::string& source, bool is_expression)
    : kind_(is_expression ? kCodeExpression : kCodeProgram) {
  ScrambleSource(source, source_);
}

CCode::~CCode() { FreeBytecodeCache(bytecode_); }

void CCode::GetSource(std::string& text) const { UnscrambleSource(source_, text); }

bool CCode::Compile() {
  if (compiled_) {
    BuildCompileErrorText(this, 0, "Internal Error: Recompiling compiled code.");
    return false;
  }
  // Clears any earlier tree before compiling starts.
  FreeToken(root_);
  std::string text;
  GetSource(text);
  text.append(size_t(kSourcePadding), ' ');  // the padding the lexer reads past the last token
  RTokenSpanList tokens1;
  if (!TokenizeSpans(this, text, tokens1)) return false;
  RTokenList2 tokens2;
  if (!ResolveSpans(this, text, tokens1, tokens2)) return false;
  tokens1 = RTokenSpanList();  // freed, not just emptied: the tree can use its memory
  text = std::string();
  bool parsed = kind_ == kCodeProgram ? ParseProgramEntry(this, tokens2, root_)
                                      : ParseExpressionEntry(this, tokens2, root_);
  if (!parsed) {
    FreeToken(root_);
    return false;
  }
  if (!OptimiseTree(this, root_)) {
    FreeToken(root_);
    return false;
  }
  // An expression whose optimised tree is one constant node becomes a constant code holding that
  // node's value.
  if (kind_ == kCodeExpression && root_.kind == kNodeConstant) {
    constant_ = root_.value;
    kind_ = kCodeConstant;
  }
  reaches_locals_ = LinkCodeTree(root_, local_ids_);
  may_have_bytecode_ = root_.kind == kNodeBlock && HasCompiledLoop(root_);
  // This is set only on success, so a failed Compile can be run again, while a second call after
  // success reports an internal error.
  compiled_ = true;
  return true;
}
