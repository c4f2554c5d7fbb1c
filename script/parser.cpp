/*
 * Builds the syntax tree of a program or an expression from its phase-2 tokens by recursive
 * descent. Each CParser routine takes the index of its first token, fills the node it is handed,
 * and answers the index after what it consumed. Errors go out through BuildCompileErrorText, and
 * callers check Failed(), the latched error flag, after every sub-call and return at once. Enter
 * with depth_ bounds the recursion and Seal bounds the tree height, and both fail with "Code
 * nested too deeply." Binary operators are parsed by precedence climbing in Operators, which
 * builds on DotAccess and Primary.
 */
#include "script/parser.h"

#include <algorithm>

#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Token kinds the parser looks at.
enum : int32_t {
  kBegin = 11, kEnd = 12, kIf = 13, kThen = 14, kElse = 15, kWhile = 16, kDo = 17, kFor = 18,
  kUntil = 19, kRepeat = 20, kExit = 21, kBreak = 22, kContinue = 23, kWith = 24, kReturn = 25,
  kSwitch = 26, kCase = 27, kDefault = 28, kVar = 29, kGlobalvar = 30,
  kAssign = 101, kOpen = 106, kClose = 107, kSemicolon = 108, kComma = 109, kOpenBracket = 110,
  kCloseBracket = 111, kDot = 112, kColon = 113,
};

// A call with more arguments than this fails, whatever the function wants; it also caps the
// up-front reserve in Call.
constexpr int32_t kMaxCallArguments = 16;
// Variable indices below this are builtins, which var and globalvar refuse to declare.
constexpr int32_t kFirstUserVariableId = 100000;

// Holds the code only for error text and a reference to the tokens, which must outlive the parser,
// plus the current recursion depth.
class CParser {
 public:
  CParser(const CCode* code, const RTokenList2& tokens) : code_(code), tokens_(tokens) {}

  bool Program(RToken& root);
  bool Expression(RToken& root);

 private:

  // Indices past the end read the last token, so lookahead such as Kind(i + 1) stays in bounds;
  // the entry points reject an empty list, for which size() - 1 would be -1.
  const RToken2& Tok(int32_t i) const {
    return tokens_[static_cast<size_t>(std::min<int32_t>(i, static_cast<int32_t>(tokens_.size()) - 1))];
  }
  int32_t Kind(int32_t i) const { return Tok(i).kind; }
  int32_t Pos(int32_t i) const { return Tok(i).position; }
  bool Failed() const { return g_errors.code_error_latched; }
  // Answers i unchanged so a routine can write return Error(...) and pass its index up, leaving
  // its node half built.
  int32_t Error(int32_t i, const char* message) {
    BuildCompileErrorText(code_, Pos(i), message);
    return i;
  }
  // Records the subtree's height; too deep a tree is an error at token i.
  void Seal(RToken& node, int32_t i) {
    // A leaf gets height 1 and a node gets one more than its tallest child, so a binary node over
    // two constants has height 2.
    int32_t h = 0;
    for (const RToken& c : node.children) h = std::max(h, c.height);
    node.height = h + 1;
    if (node.height > kMaxTreeHeight) Error(i, "Code nested too deeply.");
  }
  // A true answer must be matched by a --depth_ from the caller, as Statement, ExpressionLevel and
  // Primary do.
  bool Enter(int32_t i) {
    if (++depth_ <= kMaxParseDepth) return true;
    Error(i, "Code nested too deeply.");
    return false;
  }
  // The reference stays valid only until the next child is added, since emplace_back may
  // reallocate; callers finish one child before starting the next.
  RToken& NewChild(RToken& node) { return node.children.emplace_back(); }

  int32_t Statement(int32_t i, RToken& node);
  int32_t StatementBody(int32_t i, RToken& node);
  int32_t Block(int32_t i, RToken& node);
  int32_t StatementsUntilEnd(int32_t i, RToken& node);
  int32_t If(int32_t i, RToken& node);
  int32_t While(int32_t i, RToken& node);
  int32_t DoUntil(int32_t i, RToken& node);
  int32_t For(int32_t i, RToken& node);
  int32_t KeywordExpressionStatement(int32_t i, RToken& node, int32_t optional_keyword);
  int32_t Switch(int32_t i, RToken& node);
  int32_t Case(int32_t i, RToken& node);
  int32_t Default(int32_t i, RToken& node);
  int32_t Declaration(int32_t i, RToken& node);
  int32_t Assignment(int32_t i, RToken& node);

  int32_t Operators(int32_t i, RToken& node, int32_t level);
  int32_t ExpressionLevel(int32_t i, RToken& node);
  int32_t DotAccess(int32_t i, RToken& node);
  int32_t Primary(int32_t i, RToken& node);
  int32_t Variable(int32_t i, RToken& node, bool with_target);
  int32_t Call(int32_t i, RToken& node);

  const CCode* code_;
  const RTokenList2& tokens_;
  int32_t depth_ = 0;
};

// ---- statements ----

int32_t CParser::Statement(int32_t i, RToken& node) {
  if (!Enter(i)) return i;
  i = StatementBody(i, node);
  --depth_;
  if (Failed()) return i;
  while (Kind(i) == kSemicolon) ++i;
  return i;
}

int32_t CParser::StatementBody(int32_t i, RToken& node) {
  switch (Kind(i)) {
    case kTokEnd:
      InitToken(node, Pos(i));
      return Error(i, "Unexpected end of code reached.");
    case kTok2Function: return Call(i, node);
    case kBegin: return Block(i, node);
    case kIf: return If(i, node);
    case kWhile: return While(i, node);
    case kDo: return DoUntil(i, node);
    case kFor: return For(i, node);
    case kRepeat:
      node.kind = kNodeRepeat;
      return KeywordExpressionStatement(i, node, -1);
    case kWith:
      node.kind = kNodeWith;
      return KeywordExpressionStatement(i, node, kDo);
    case kExit:
    case kBreak:
    case kContinue:
      InitToken(node, Pos(i));
      node.kind = Kind(i);  // the keyword kinds equal the node kinds
      return i + 1;
    case kReturn: {
      // return always takes an expression, and its node sits at that expression's first token.
      InitToken(node, Pos(i + 1));
      node.kind = kNodeReturn;
      i = ExpressionLevel(i + 1, NewChild(node));
      Seal(node, i);
      return i;
    }
    case kSwitch: return Switch(i, node);
    case kCase: return Case(i, node);
    case kDefault: return Default(i, node);
    case kVar:
    case kGlobalvar: return Declaration(i, node);
    // An empty statement consumes nothing; Statement's semicolon loop then moves past it.
    case kSemicolon:
      InitToken(node, Pos(i));
      return i;
    // Everything else is parsed as an assignment, so a bare expression that is not a variable
    // fails with "Variable name expected."
    default: return Assignment(i, node);
  }
}

int32_t CParser::Block(int32_t i, RToken& node) {
  // Skips the opening brace, so the block sits at its first inner token.
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeBlock;
  return StatementsUntilEnd(i, node);
}

// The statements up to the closing brace become the node's children; answers
// the index after the brace.
int32_t CParser::StatementsUntilEnd(int32_t i, RToken& node) {
  while (Kind(i) != kEnd) {
    if (Kind(i) == kTokEnd) return Error(i, "Symbol } expected.");
    i = Statement(i, NewChild(node));
    if (Failed()) return i;
  }
  Seal(node, i);
  return i + 1;
}

// Children are the condition, the then branch and an optional else; then is optional, and an else
// goes to the nearest if because the inner Statement reaches it first.
int32_t CParser::If(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeIf;
  node.children.reserve(2);
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) == kThen) ++i;
  i = Statement(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) == kElse) {
    i = Statement(i + 1, NewChild(node));
    if (Failed()) return i;
  }
  Seal(node, i);
  return i;
}

int32_t CParser::While(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeWhile;
  node.children.reserve(2);
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) == kDo) ++i;
  i = Statement(i, NewChild(node));
  if (Failed()) return i;
  Seal(node, i);
  return i;
}

int32_t CParser::DoUntil(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  // Children in order: the body, then the until condition.
  node.kind = kNodeDo;
  node.children.reserve(2);
  i = Statement(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) != kUntil) return Error(i, "Keyword until expected.");
  i = ExpressionLevel(i + 1, NewChild(node));
  if (Failed()) return i;
  Seal(node, i);
  return i;
}

// Children: initial statement, condition, step statement and body, as in for (i = 0; i < 3; i +=
// 1) s. The semicolon after the condition is needed, because ExpressionLevel does not skip it.
int32_t CParser::For(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeFor;
  node.children.reserve(4);
  if (Kind(i) != kOpen) return Error(i, "Symbol ( expected.");
  i = Statement(i + 1, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) == kSemicolon) ++i;
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) == kSemicolon) ++i;
  i = Statement(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) != kClose) return Error(i, "Symbol ) expected.");
  i = Statement(i + 1, NewChild(node));
  if (Failed()) return i;
  Seal(node, i);
  return i;
}

// repeat and with: an expression, an optional keyword, a statement.
int32_t CParser::KeywordExpressionStatement(int32_t i, RToken& node, int32_t optional_keyword) {
  // Keeps the kind StatementBody set across InitToken and puts it back afterwards.
  int32_t kind = node.kind;
  ++i;
  InitToken(node, Pos(i));
  node.kind = kind;
  node.children.reserve(2);
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  // repeat passes -1 and so skips no keyword; with passes kDo, so its do is optional.
  if (optional_keyword >= 0 && Kind(i) == optional_keyword) ++i;
  i = Statement(i, NewChild(node));
  if (Failed()) return i;
  Seal(node, i);
  return i;
}

// Children are the switch value and then every statement in the braces; case and default are
// ordinary statements among them, so they are grouped by order, not by nesting.
int32_t CParser::Switch(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeSwitch;
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) != kBegin) return Error(i, "Symbol { expected.");
  return StatementsUntilEnd(i + 1, node);
}

// One child, the label expression; answers the index after the colon.
int32_t CParser::Case(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeCase;
  i = ExpressionLevel(i, NewChild(node));
  if (Failed()) return i;
  if (Kind(i) != kColon) return Error(i, "Symbol : expected.");
  Seal(node, i);
  return i + 1;
}

int32_t CParser::Default(int32_t i, RToken& node) {
  ++i;
  InitToken(node, Pos(i));
  node.kind = kNodeDefault;
  if (Kind(i) != kColon) return Error(i, "Symbol : expected.");
  return i + 1;
}

// Each name becomes a constant child that carries the variable index. Commas are optional, and the
// list ends at the first token that is not a variable, so var; has no children.
int32_t CParser::Declaration(int32_t i, RToken& node) {
  int32_t kind = Kind(i) == kVar ? kNodeVar : kNodeGlobalvar;
  ++i;
  InitToken(node, Pos(i));
  node.kind = kind;
  while (Kind(i) == kTok2Variable) {
    RToken& name = NewChild(node);
    InitToken(name, Pos(i));
    name.kind = kNodeConstant;
    name.index = Tok(i).index;
    if (name.index < kFirstUserVariableId) return Error(i, "Cannot redeclare a builtin variable.");
    ++i;
    if (Kind(i) == kComma) ++i;
  }
  Seal(node, i);
  return i;
}

// The left side goes through DotAccess so that a.b[1] = x works, but it must end as a variable
// node. node.index keeps the operator's token kind: kAssign or one of the other kinds listed.
int32_t CParser::Assignment(int32_t i, RToken& node) {
  InitToken(node, Pos(i));
  node.kind = kNodeAssign;
  node.children.reserve(2);
  RToken& left = NewChild(node);
  i = DotAccess(i, left);
  if (Failed()) return i;
  if (left.kind != kNodeVariable) return Error(i, "Variable name expected.");
  switch (Kind(i)) {
    case kAssign: case 102: case 103: case 104: case 105: case 114: case 115: case 116:
      node.index = Kind(i);
      break;
    default: return Error(i, "Assignment operator expected.");
  }
  i = ExpressionLevel(i + 1, NewChild(node));
  if (Failed()) return i;
  Seal(node, i);
  return i;
}

// ---- expressions ----

// The binary operators by level, loosest first (and, or, xor; comparisons;
// bit operators; shifts; sums; products): the level an operator token
// belongs to, or -1.
int32_t OperatorLevel(int32_t kind) {
  switch (kind) {
    case 201: case 202: case 216: return 0;
    case 204: case 205: case 206: case 101: case 207: case 208: case 209: return 1;
    case 217: case 218: case 219: return 2;
    case 221: case 222: return 3;
    case 210: case 211: return 4;
    case 212: case 213: case 214: case 215: return 5;
    default: return -1;
  }
}

// The operators of the level and the tighter ones, each level left to
// right: an operand, then while an operator of at least the level follows,
// it and its right operand (only operators tighter than it) wrap what came
// before. Every node is positioned at the first token of its left operand.
int32_t CParser::Operators(int32_t i, RToken& node, int32_t level) {
  // Taken before the left operand is parsed, so every node that wraps it shares the expression's
  // start.
  const int32_t position = Pos(i);
  i = DotAccess(i, node);
  for (;;) {
    if (Failed()) return i;
    const int32_t op = Kind(i);
    const int32_t op_level = OperatorLevel(op);
    // Non-operators answer -1, which is below every level, so the loop ends on them.
    if (op_level < level) return i;
    RToken wrapped;
    InitToken(wrapped, position);
    wrapped.kind = kNodeBinary;
    wrapped.index = op;
    wrapped.children.reserve(2);
    wrapped.children.push_back(std::move(node));
    // The right operand accepts only tighter levels, so operators of one level associate to the
    // left: for a op b op c, the right side of the first op stops at the second, giving (a op b),
    // and the next pass wraps that into ((a op b) op c).
    i = Operators(i + 1, NewChild(wrapped), op_level + 1);
    node = std::move(wrapped);
    if (Failed()) return i;
    // A chain of same-level operators grows the tree by one level per operator without recursing,
    // so only kMaxTreeHeight limits it.
    Seal(node, i);
  }
}

// Each nested expression (parentheses, call arguments, array indices) adds one level of depth.
int32_t CParser::ExpressionLevel(int32_t i, RToken& node) {
  if (!Enter(i)) return i;
  i = Operators(i, node, 0);
  --depth_;
  return i;
}

// For a.b.c, the node for b takes a as its target child, and then c takes that b node as its
// target, so the rightmost name ends up on top.
int32_t CParser::DotAccess(int32_t i, RToken& node) {
  i = Primary(i, node);
  while (!Failed() && Kind(i) == kDot) {
    RToken variable;
    i = Variable(i + 1, variable, true);
    if (Failed()) return i;
    // Replaces the constant placeholder that Variable put at children[0] when with_target is true.
    variable.children[0] = std::move(node);
    node = std::move(variable);
    Seal(node, i);
  }
  return i;
}

// An opening parenthesis parses straight into node, so parentheses leave no node of their own.
int32_t CParser::Primary(int32_t i, RToken& node) {
  if (!Enter(i)) return i;
  switch (Kind(i)) {
    // Unary operators apply to a whole dotted operand and bind tighter than every binary operator;
    // 210 and 211 are also the binary operators of level 4 when they appear between operands.
    case 203: case 210: case 211: case 220:
      InitToken(node, Pos(i));
      node.kind = kNodeUnary;
      node.index = Kind(i);
      i = DotAccess(i + 1, NewChild(node));
      if (!Failed()) Seal(node, i);
      break;
    case kOpen:
      i = ExpressionLevel(i + 1, node);
      if (Failed()) break;
      if (Kind(i) != kClose) {
        Error(i, "Symbol ) expected.");
        break;
      }
      ++i;
      break;
    case kTok2Constant:
      InitToken(node, Pos(i));
      node.kind = kNodeConstant;
      node.value = Tok(i).value;
      ++i;
      break;
    case kTok2Function: i = Call(i, node); break;
    case kTok2Variable: i = Variable(i, node, false); break;
    default:
      InitToken(node, Pos(i));
      Error(i, "Unexpected symbol in expression.");
      break;
  }
  --depth_;
  return i;
}

// A variable's first child is its target, a constant until a dot access
// puts the object before it there. A plain name without indices that no dot
// follows gets none: the optimiser gives it its target directly, which saves
// a node for the most common name of all.
int32_t CParser::Variable(int32_t i, RToken& node, bool with_target) {
  InitToken(node, Pos(i));
  if (Kind(i) != kTok2Variable) return Error(i, "Variable name expected.");
  node.kind = kNodeVariable;
  node.index = Tok(i).index;
  // A plain name with no brackets and no dot before it gets no children.
  if (!with_target && Kind(i + 1) != kOpenBracket) return i + 1;
  node.children.reserve(Kind(i + 1) == kOpenBracket ? 2 : 1);
  RToken& target = NewChild(node);
  InitToken(target, Pos(i + 1));
  target.kind = kNodeConstant;
  // The target starts as kTargetPlain and is replaced when a dot access supplies an object.
  target.value = RValue(static_cast<double>(kTargetPlain));
  ++i;
  if (Kind(i) != kOpenBracket) return i;
  ++i;
  // a[] is accepted with no indices, and a trailing comma, as in a[1,], ends the list without
  // error.
  int32_t indices = 0;
  while (Kind(i) != kCloseBracket) {
    if (Kind(i) == kTokEnd) return Error(i, "Symbol ] expected.");
    i = ExpressionLevel(i, NewChild(node));
    if (Failed()) return i;
    ++indices;
    if (Kind(i) == kComma) {
      ++i;
    } else if (Kind(i) != kCloseBracket) {
      return Error(i, "Symbol , or ] expected.");
    }
  }
  ++i;
  // More than two indices fail only after the closing bracket has been read.
  if (indices > 2) return Error(i, "Only 1- and 2-dimensional arrays are supported.");
  Seal(node, i);
  return i;
}

int32_t CParser::Call(int32_t i, RToken& node) {
  InitToken(node, Pos(i));
  if (Kind(i) != kTok2Function) return Error(i, "Function name expected.");
  node.kind = kNodeCall;
  node.index = Tok(i).index;
  // Reserves only for a count from 1 to kMaxCallArguments; a negative count would not fit in
  // size_t.
  if (const int32_t count = FunctionArgCount(node.index); count > 0 && count <= kMaxCallArguments)
    node.children.reserve(static_cast<size_t>(count));
  ++i;
  if (Kind(i) != kOpen) return Error(i, "Symbol ( expected.");
  ++i;
  while (Kind(i) != kClose) {
    if (Kind(i) == kTokEnd) return Error(i, "Symbol ) expected.");
    i = ExpressionLevel(i, NewChild(node));
    if (Failed()) return i;
    if (Kind(i) == kComma) {
      ++i;
    } else if (Kind(i) != kClose) {
      return Error(i, "Symbol , or ) expected.");
    }
  }
  // A negative wanted count accepts any number of arguments up to kMaxCallArguments; with wanted
  // 2, f(x) fails because given is 1. As with indices, f(x,) passes one argument.
  int32_t wanted = FunctionArgCount(node.index);
  int32_t given = node.child_count();
  if (given > kMaxCallArguments || (wanted >= 0 && wanted != given))
    return Error(i, "Wrong number of arguments to function or script.");
  Seal(node, i);
  return i + 1;
}

bool CParser::Program(RToken& root) {
  InitToken(root, Pos(0));
  // Code with no tokens but the end token is an empty program, not an error.
  if (Kind(0) == kTokEnd) {
    root.kind = kNodeEmptyProgram;
    return true;
  }
  // Code that opens with a brace must be that one block; any token after its closing brace is an
  // error.
  if (Kind(0) == kBegin) {
    int32_t i = Block(0, root);
    if (!Failed() && Kind(i) != kTokEnd) Error(i, "Program ends before end of the code.");
    return !Failed();
  }
  // Otherwise the root acts as an implicit block that holds every statement up to the end.
  root.kind = kNodeBlock;
  int32_t i = 0;
  while (Kind(i) != kTokEnd) {
    i = Statement(i, NewChild(root));
    if (Failed()) return false;
  }
  Seal(root, i);
  return !Failed();
}

bool CParser::Expression(RToken& root) {
  // An empty expression evaluates to the constant 0.
  if (Kind(0) == kTokEnd) {
    InitToken(root, Pos(0));
    root.kind = kNodeConstant;
    root.value = RValue(0.0);
    return true;
  }
  ExpressionLevel(0, root);
  return !Failed();
}

}  // namespace

bool ParseProgramEntry(const CCode* code, const RTokenList2& tokens, RToken& root) {
  // Clears the latch so that an earlier error does not stop this parse; an empty token list fails
  // without error text.
  g_errors.code_error_latched = false;
  if (tokens.empty()) return false;
  return CParser(code, tokens).Program(root);
}

bool ParseExpressionEntry(const CCode* code, const RTokenList2& tokens, RToken& root) {
  g_errors.code_error_latched = false;
  if (tokens.empty()) return false;
  return CParser(code, tokens).Expression(root);
}
