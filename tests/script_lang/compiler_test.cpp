// Tokenizer, name resolution, parser and optimiser: token streams, compile
// messages with their positions, tree shapes that the folding produces.
#include "script/lexer.h"
#include "script/name_resolver.h"
#include "script/parser.h"
#include "tests/support/fixtures/lang_fixture.h"

using langtest::LangTest;

namespace {

// A token with its text copied out of the source.
struct RTokenSeen {
  // Token kind as the tokenizer reports it. The tests compare these numbers directly.
  int32_t kind;
  // Position as the tokenizer records it. NumberAndStringTexts pins its value for two tokens.
  int32_t position;
  std::string text;
};

// Tokenizes source and returns the token kinds in order. When out is given, it is cleared and
// filled with each token's kind, position and text, so one vector can be reused across calls. A
// failed tokenize is reported through EXPECT_TRUE, and whatever tokens were produced are still
// returned.
std::vector<int32_t> Kinds(const std::string& source, std::vector<RTokenSeen>* out = nullptr) {
  // The span texts are cut from this padded copy, not from source, so a test can check that an
  // unclosed string stops at the end of the code and takes none of the padding.
  const std::string text = source + "   ";  // the padding the compiler appends
  RTokenSpanList tokens;
  // The second argument false compiles as a program; true gives an expression, as
  // CompileErrorTextForms and CodeKindsAndRecompiling show.
  CCode code(source, false);
  EXPECT_TRUE(TokenizeSpans(&code, text, tokens)) << g_errors.code_error_text;
  std::vector<int32_t> kinds;
  if (out) out->clear();
  for (const RTokenSpan& t : tokens) {
    kinds.push_back(t.kind);
    if (out) out->push_back({t.kind, t.position, std::string(SpanText(text, t))});
  }
  return kinds;
}

TEST(Tokenizer, KindsOfSymbolsKeywordsAndLiterals) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(Kinds("a<>b"), (V{0, 207, 0, -2}));
  EXPECT_EQ(Kinds("a<<=b"), (V{0, 221, 101, 0, -2}));
  EXPECT_EQ(Kinds("x:=1"), (V{0, 101, 1, -2}));
  // "{" and "begin" share one kind, and "}" and "end" share another.
  EXPECT_EQ(Kinds("{ begin } end"), (V{11, 11, 12, 12, -2}));
  // Each logical operator has a word form and a symbol form, and both forms give one kind.
  EXPECT_EQ(Kinds("and && or || not ! xor ^^"), (V{201, 201, 202, 202, 203, 203, 216, 216, -2}));
  // Keywords match only in lower case, so "If" and "BEGIN" are plain names.
  EXPECT_EQ(Kinds("If BEGIN if"), (V{0, 0, 13, -2}));
  // There is no exponent notation: "1e5" is the number 1 followed by the name e5.
  EXPECT_EQ(Kinds("1e5"), (V{1, 0, -2}));
  EXPECT_EQ(Kinds("a.b"), (V{0, 112, 0, -2}));
  EXPECT_EQ(Kinds("x = 1 // comment"), (V{0, 101, 1, -2}));
  EXPECT_EQ(Kinds("/* a */ b"), (V{0, -2}));
  EXPECT_EQ(Kinds("  // only\n /* comments */ "), (V{-2}));
  // An unclosed block comment runs to the end of the code without an error.
  EXPECT_EQ(Kinds("a /* never closed"), (V{0, -2}));
  EXPECT_EQ(Kinds("|= &= ^= != <= >= == += -= *= /= >> ~ ; : , [ ] ( )"),
            (V{114, 115, 116, 207, 205, 208, 206, 102, 103, 104, 105, 222, 220, 108, 113, 109, 110, 111, 106, 107, -2}));
}

TEST(Tokenizer, EveryKeywordAndNamesCloseToOne) {
  const std::pair<std::string, int32_t> keywords[] = {
      {"begin", 11}, {"end", 12},      {"if", 13},    {"then", 14},   {"else", 15},    {"while", 16},
      {"do", 17},    {"for", 18},      {"until", 19}, {"repeat", 20}, {"exit", 21},    {"break", 22},
      {"continue", 23}, {"with", 24},  {"return", 25}, {"switch", 26}, {"case", 27},   {"default", 28},
      {"var", 29},   {"globalvar", 30}, {"and", 201}, {"or", 202},    {"not", 203},    {"div", 214},
      {"mod", 215},  {"xor", 216},
  };
  using V = std::vector<int32_t>;
  // Each keyword gets three checks: alone it gives its kind, near-miss spellings give names, and
  // upper case gives a name.
  for (const auto& [word, kind] : keywords) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Kinds(word), (V{kind, -2}));
    // One letter short or long, or in capitals, it is a name.
    EXPECT_EQ(Kinds(word.substr(0, word.size() - 1) + " " + word + "s " + word + "_ z" + word), (V{0, 0, 0, 0, -2}));
    std::string upper = word;
    // This shift is right only for lower-case letters, and every keyword in the table is made of
    // lower-case letters only.
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(Kinds(upper), (V{0, -2}));
  }
}

TEST(Tokenizer, NumberAndStringTexts) {
  std::vector<RTokenSeen> t;
  // A hex number stops at the dot, so "$1.5" splits into "$1" and ".5". In decimal, "1.2.3" stays
  // one token. Each quote kind can hold the other inside it.
  Kinds("$FF $1.5 1.2.3 'say \"hi\"' \"it's\"", &t);
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0].text, "$FF");
  EXPECT_EQ(t[1].text, "$1");
  EXPECT_EQ(t[2].text, ".5");
  EXPECT_EQ(t[3].text, "1.2.3");
  EXPECT_EQ(t[4].text, "say \"hi\"");
  EXPECT_EQ(t[5].text, "it's");
  EXPECT_EQ(t[2].position, 7);
  // An unclosed string runs to the end of the code and holds nothing past
  // it, the padding the tokenizer reads past the last token included.
  Kinds("x = 'abc", &t);
  // The four tokens are x, =, the string, and the end marker.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2].kind, kTokString);
  EXPECT_EQ(t[2].text, "abc");
  EXPECT_EQ(t[2].position, 5);
  // A newline does not end a string, and the space before the padding stays part of its text.
  Kinds("x = 'a\nb ", &t);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2].text, "a\nb ");
  // A lone quote at the end gives a string token with empty text.
  Kinds("x = \"", &t);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2].text, "");
}

TEST(Tokenizer, NumberValuesDigitByDigit) {
  EXPECT_EQ(ConvertNumberText("$ff"), 255);
  EXPECT_EQ(ConvertNumberText("$FF"), 255);
  // A "$" with no digits after it gives 0.
  EXPECT_EQ(ConvertNumberText("$"), 0);
  EXPECT_EQ(ConvertNumberText(".5"), 0.5);
  // Dots after the first are skipped and the digits after them go on into the fraction, so "1.2.3"
  // becomes 1 + 2·0.1 + 3·0.01, each term built the way the converter builds it.
  double f3 = 0.1;
  double v123 = 1 + 2 * f3;
  f3 = f3 / 10;
  EXPECT_EQ(ConvertNumberText("1.2.3"), v123 + 3 * f3);
  // Digit by digit: 0.1 + 0.02 + 0.003 in doubles, not the nearest double to 0.123.
  double expected = 0;
  double f = 1;
  for (int d : {1, 2, 3}) {
    f /= 10;
    expected += d * f;
  }
  EXPECT_EQ(ConvertNumberText("0.123"), expected);
}

TEST_F(LangTest, UnexpectedCharactersFailAtTheirPosition) {
  // The bad character is the fifth one in each source, so positions count from 1. A byte above 127
  // is rejected here but accepted inside a string or comment (AcceptedProgramShapes).
  for (const char* source : {"a = #1", "a = ?1", "a = \x80"}) {
    langtest::RRun run = Run(source);
    EXPECT_FALSE(run.compiled);
    EXPECT_EQ(run.message, "Unexpected symbol.");
    EXPECT_NE(run.text.find("at position 5:"), std::string::npos) << run.text;
  }
}

// Compile messages of whole programs, each at a known column.
struct RCompileCase {
  const char* source;
  // Compared with the message part of the error text only.
  const char* message;
  int column;  // 0: not checked
};

// The cases cover parse errors, declaration errors and argument-count errors, plus errors found
// while folding. "x = 1 / 0;" fails at compile time with column 9, the divisor.
const RCompileCase kCompileCases[] = {
    {"foo(1)", "Unknown function or script: foo", 1},
    {"{ a = 1; } b = 2;", "Program ends before end of the code.", 12},
    {"for (;;) {}", "Unexpected symbol in expression.", 8},
    {"x[1,2,3] = 0", "Only 1- and 2-dimensional arrays are supported.", 10},
    {"a;", "Assignment operator expected.", 2},
    {"a == 1;", "Assignment operator expected.", 3},
    {"1 = 2", "Variable name expected.", 3},
    {"a = b.test_record(1)", "Variable name expected.", 7},
    {"{ a = 1;", "Symbol } expected.", 0},
    {"switch (a) a = 1", "Symbol { expected.", 12},
    {"switch (a) { a = 1", "Symbol } expected.", 0},
    {"do a = 1 while (b)", "Keyword until expected.", 10},
    {"for a = 1", "Symbol ( expected.", 5},
    {"for (i = 0 i < 1 i += 1 a = 1", "Symbol ) expected.", 25},
    {"a = (1 + 2", "Symbol ) expected.", 0},
    {"test_three(1, 2 3)", "Symbol , or ) expected.", 17},
    {"test_three(1,", "Symbol ) expected.", 0},
    {"a[1 2] = 1", "Symbol , or ] expected.", 5},
    {"a = b[", "Symbol ] expected.", 0},
    {"switch (a) { case 1 a = 1 }", "Symbol : expected.", 21},
    {"switch (a) { default a = 1 }", "Symbol : expected.", 22},
    {"var a = 1;", "Unexpected symbol in expression.", 7},
    {"var b, test_rw;", "Cannot redeclare a builtin variable.", 8},
    {"globalvar test_ro", "Cannot redeclare a builtin variable.", 11},
    {"test_three(1, 2)", "Wrong number of arguments to function or script.", 16},
    {"test_any(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", "Wrong number of arguments to function or script.", 0},
    {"a = ", "Unexpected symbol in expression.", 0},
    {"if a", "Unexpected end of code reached.", 0},
    {"if", "Unexpected symbol in expression.", 0},
    {"a = 1 +", "Unexpected symbol in expression.", 0},
    {"x = 1 / 0;", "Division by 0.", 9},
    {"x = 'a' + 1;", "Wrong type of arguments to +.", 11},
    {"x = -'a';", "Wrong type of arguments to unary operator.", 6},
    {"'abc'.x = 1", "Left hand side must be a real value.", 1},
};

// Every case must fail to compile. The column is checked only where the case gives one.
TEST_F(LangTest, CompileMessagesAndPositions) {
  for (const RCompileCase& c : kCompileCases) {
    SCOPED_TRACE(c.source);
    CCode code(c.source, false);
    EXPECT_FALSE(code.Compile());
    EXPECT_FALSE(code.compiled());
    EXPECT_EQ(langtest::MessageOf(g_errors.code_error_text), c.message) << g_errors.code_error_text;
    if (c.column > 0) {
      EXPECT_NE(g_errors.code_error_text.find("at position " + std::to_string(c.column) + ": "), std::string::npos)
          << g_errors.code_error_text;
    }
  }
}

TEST_F(LangTest, AcceptedProgramShapes) {
  // Semicolons are optional and may repeat. A call may end with a trailing comma, an index list
  // may be empty, and declarations need no commas between names.
  for (const char* source : {
           "if a b = 1 else b = 2",
           "for (i = 0 i < 3 i += 1) {}",
           "a = 1 b = 2",
           "a = 1;;; b = 2;",
           "(a) = 1",
           "a.b[2] = 1",
           "test_three(1, 2, 3,)",
           "test_record (1)",
           "test_any()",
           "x = a[]",
           "begin a := 1 end",
           "while 0 do a = 1",
           "with (self) do a = 1",
           "repeat 3 a = 1",
           "if (a) ; else b = 1",
           "; a = 1",
           "switch (a) { case 1: case 2: b = 1; break; default: }",
           "var a, b c; globalvar d",
           "s = '\xe9\xff' // \x80 in a comment",
       }) {
    SCOPED_TRACE(source);
    CCode code(source, false);
    EXPECT_TRUE(code.Compile()) << g_errors.code_error_text;
  }
}

TEST_F(LangTest, CompileErrorTextForms) {
  CCode program("x = 1;\r\ny = ;", false);
  EXPECT_FALSE(program.Compile());
  EXPECT_EQ(g_errors.code_error_text,
            "Error in code at line 2:\r   \ny = ;\r       ^\rat position 6: Unexpected symbol in expression.");
  // An expression's error text has no line number and no quoted-line layout.
  CCode expression("1 +", true);
  EXPECT_FALSE(expression.Compile());
  EXPECT_EQ(g_errors.code_error_text, "Error in expression:1 +\r position 3: Unexpected symbol in expression.");
}

TEST_F(LangTest, CodeKindsAndRecompiling) {
  // An expression made only of constants is folded to kCodeConstant. ExecuteCode then needs no
  // instance.
  CCode folded("2 * (3 + 4)", true);
  ASSERT_TRUE(folded.Compile());
  EXPECT_EQ(folded.kind(), kCodeConstant);
  EXPECT_EQ(folded.constant().real, 14);
  RValue r;
  EXPECT_TRUE(ExecuteCode(nullptr, nullptr, &folded, r));  // no instance needed
  EXPECT_EQ(r.real, 14);

  CCode expression("x + 1", true);
  ASSERT_TRUE(expression.Compile());
  EXPECT_EQ(expression.kind(), kCodeExpression);
  // A second Compile of compiled code fails, whatever the first result was.
  EXPECT_FALSE(expression.Compile());
  EXPECT_EQ(langtest::MessageOf(g_errors.code_error_text), "Internal Error: Recompiling compiled code.");

  CCode program("x = 1;", false);
  ASSERT_TRUE(program.Compile());
  EXPECT_EQ(program.kind(), kCodeProgram);

  // Empty source compiles to a root of kind kNodeEmptyProgram, and running it succeeds.
  CCode empty("", false);
  ASSERT_TRUE(empty.Compile());
  EXPECT_EQ(empty.root().kind, kNodeEmptyProgram);
  EXPECT_TRUE(ExecuteCode(self_, self_, &empty, r));

  CCode never("x = ", false);
  EXPECT_FALSE(never.Compile());
  EXPECT_FALSE(ExecuteCode(self_, self_, &never, r));
  EXPECT_EQ(langtest::MessageOf(g_errors.code_error_text), "Internal Error: Executing non-compiled code.");
  EXPECT_FALSE(ExecuteCode(nullptr, self_, &expression, r));
  EXPECT_EQ(langtest::MessageOf(g_errors.code_error_text), "Internal Error: Executing code for nil instance.");
}

// GetSource returns the source byte for byte, including zero bytes and 0xff. Scrambling changes
// the text but keeps the first byte, a zero, as zero.
TEST(CompiledCode, SourceSurvivesScramblingByteForByte) {
  std::string source;
  for (int b = 0; b < 256; ++b) source.push_back(static_cast<char>(b));
  // The length argument is needed because a plain literal would stop at its embedded zero.
  source += std::string("\0\xff", 2);
  CCode code(source, false);
  std::string back;
  code.GetSource(back);
  EXPECT_EQ(back, source);
  std::string scrambled;
  ScrambleSource(source, scrambled);
  EXPECT_NE(scrambled, source);
  EXPECT_EQ(scrambled[0], '\0');
}

TEST_F(LangTest, OptimiserFixesTargetsAndFolds) {
  // The CCode is allocated here so the returned node pointer stays valid after the lambda returns.
  // The caller must delete it before the next compile.
  auto compile = [](const char* source, CCode*& keep) {
    keep = new CCode(source, false);
    EXPECT_TRUE(keep->Compile()) << g_errors.code_error_text;
    // In an assignment statement, children[0] is the target and children[1] is the value.
    return &keep->root().children[0];  // the first statement
  };
  CCode* code = nullptr;
  const RToken* s = compile("self.x = 1", code);
  EXPECT_EQ(s->children[0].kind, kNodeFixedVariable);
  EXPECT_EQ(s->children[0].target, kTargetSelf);
  delete code;
  s = compile("(-1.5).x = 1", code);  // -1.5 rounds half to even: -2 (other)
  EXPECT_EQ(s->children[0].target, kTargetOther);
  delete code;
  s = compile("global.x[3] = 1", code);  // an index keeps the computed target
  EXPECT_EQ(s->children[0].kind, kNodeVariable);
  delete code;
  // An owner held in a variable cannot be fixed at compile time, so the node stays a
  // kNodeVariable.
  s = compile("a.x = 1", code);
  EXPECT_EQ(s->children[0].kind, kNodeVariable);
  delete code;
  s = compile("x = y + 1 + 2", code);  // folding is bottom-up only
  // The source parses as (y + 1) + 2. Neither operand of the outer sum is a constant, so neither
  // sum folds.
  EXPECT_EQ(s->children[1].kind, kNodeBinary);
  EXPECT_EQ(s->children[1].children[0].kind, kNodeBinary);
  delete code;
  // Every operand here is constant, so 2 * 3 and then 1 + 6 fold into one constant, 7.
  s = compile("x = 1 + 2 * 3", code);
  EXPECT_EQ(s->children[1].kind, kNodeConstant);
  EXPECT_EQ(s->children[1].value.real, 7);
  delete code;
  // A var declaration makes later plain uses local, earlier ones stay on self.
  code = new CCode("x = 1; var x; x = 2; if 1 { var y } y = 3", false);
  ASSERT_TRUE(code->Compile());
  const auto& st = code->root().children;
  EXPECT_EQ(st[0].children[0].target, kTargetPlain);
  EXPECT_EQ(st[2].children[0].target, kTargetLocal);
  EXPECT_EQ(st[4].children[0].target, kTargetLocal);
  delete code;
}

TEST_F(LangTest, OneNameAsVariableAndAsCallInTheSameCode) {
  // Names are resolved once per code and per use: the variable and the
  // function of the same name stay apart however often each comes back.
  langtest::RRun run = Run("test_three = 5; x = test_three + test_three(1, 2, 3) + test_three(test_three, 0, 0); return x");
  ASSERT_TRUE(run.ok) << run.text;
  EXPECT_EQ(run.result.real, 16);
  // A name first met as a variable is still no function when called later.
  run = Run("nofunc = 1; y = nofunc + nofunc(1)");
  EXPECT_FALSE(run.compiled);
  EXPECT_EQ(run.message, "Unknown function or script: nofunc");
  // Position 26 is where the called "nofunc" starts, the second use of the name in the source.
  EXPECT_NE(run.text.find("at position 26:"), std::string::npos) << run.text;
}

TEST_F(LangTest, NamesGetStableIds) {
  int32_t x = GetVariableId("lang_name_x");
  // User variables get ids at or above kUserVariableIdBase. Built-ins stay below
  // kBuiltinVariableIdLimit. Lookup is case-sensitive for both.
  EXPECT_GE(x, kUserVariableIdBase);
  EXPECT_EQ(GetVariableId("lang_name_x"), x);
  EXPECT_NE(GetVariableId("Lang_name_x"), x);
  EXPECT_EQ(GetVariableId("test_rw"), FindBuiltinVariable("test_rw"));
  EXPECT_LT(GetVariableId("test_rw"), kBuiltinVariableIdLimit);
  EXPECT_EQ(GetVariableName(x), "lang_name_x");
  // An id nobody was given yields a placeholder name, and so does a negative id.
  EXPECT_EQ(GetVariableName(kUserVariableIdBase + 50000000), "<unknown variable>");
  EXPECT_EQ(GetVariableName(-5), "<unknown built-in variable>");
  EXPECT_EQ(FindBuiltinVariable("TEST_RW"), -1);
}

TEST_F(LangTest, DeepNestingFailsCleanly) {
  // Every case that is nested too deeply must fail with the nesting message. A chain of 1000 sums
  // compiles but a chain of 50000 does not, so even a flat chain of operators counts as nesting.
  const std::pair<std::string, bool> cases[] = {
      {"a = " + std::string(100000, '(') + "1", false},
      {"a = " + std::string(100000, '-') + "1", false},
      {std::string(5000, '{'), false},
      {[] { std::string s = "a = b"; for (int i = 0; i < 50000; ++i) s += " + b"; return s; }(), false},
      {[] { std::string s = "a = b"; for (int i = 0; i < 50000; ++i) s += ".b"; return s; }(), false},
      {[] { std::string s; for (int i = 0; i < 5000; ++i) s += "if a "; return s + "b = 1"; }(), false},
      {[] { std::string s = "a = b"; for (int i = 0; i < 1000; ++i) s += " + b"; return s; }(), true},
  };
  for (const auto& [source, compiles] : cases) {
    CCode code(source, false);
    // Only the first 20 characters are printed, to keep the huge sources out of the failure
    // output.
    EXPECT_EQ(code.Compile(), compiles) << source.substr(0, 20);
    if (!compiles) {
      EXPECT_EQ(langtest::MessageOf(g_errors.code_error_text), "Code nested too deeply.");
    }
  }
}

}  // namespace
