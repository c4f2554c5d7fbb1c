// Calls into a real shared library (tests/external/library/shapes.c) from
// game code: every call shape, defining, freeing and defining again, and the
// misuse the built-ins report.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/loop/run_state.h"
#include "functions/function_families.h"
#include "script/external_functions.h"
#include "tests/support/fixtures/vars_fixture.h"

namespace {

using varstest::Errors;

const std::string kLibrary = EXTERNAL_SHAPES_LIBRARY;

class ExternalCalls : public varstest::VarsTest {
 protected:
  void SetUp() override {
    VarsTest::SetUp();
    RegisterAllFunctions();
    Exec("global.lib = \"" + kLibrary + "\";");
  }
  void TearDown() override {
    g_run.secure_mode = false;
    VarsTest::TearDown();
  }
  // Runs a program and gives its return value.
  RValue Value(const std::string& code) {
    const varstest::RRun run = Run(code);
    EXPECT_TRUE(run.ok) << code << " -> " << run.text;
    return run.result;
  }
  // A scratch folder with a file of the given bytes; its path.
  std::string FileWith(const std::string& name, const std::string& bytes) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("external_" + std::to_string(std::random_device()()) + "_" + std::to_string(files_++));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    dirs_.push_back(dir);
    return (dir / name).string();
  }
  ~ExternalCalls() override {
    for (const auto& d : dirs_) std::filesystem::remove_all(d);
  }
  int files_ = 0;
  std::vector<std::filesystem::path> dirs_;
};

// The digit that a shape's code gives each argument (1 real, 2 string), the
// value passed for argument k (1-based): the real k, or a text of length
// k + 4, and what the library computes from them.
double ExpectedSum(const std::vector<int>& kinds) {
  if (kinds.empty()) return 7;
  double v = 0, place = 10;
  for (size_t k = 1; k <= kinds.size(); ++k, place *= 10) v += (kinds[k - 1] == 1 ? double(k) : double(k + 4)) * place;
  return v;
}

// Every shape of 0 to 4 arguments with both results, defined with
// external_define (stdcall for string results, cdecl for real ones: both are
// the C convention) and called with external_call.
TEST_F(ExternalCalls, EveryShapeOfUpToFourArguments) {
  int shapes = 0;
  for (int count = 0; count <= 4; ++count) {
    for (int combo = 0; combo < (1 << count); ++combo) {
      for (int result = 1; result <= 2; ++result) {
        std::vector<int> kinds;
        std::string name = "f", types, values;
        for (int k = 0; k < count; ++k) kinds.push_back((combo >> k) & 1 ? 2 : 1);
        for (int k = count - 1; k >= 0; --k) name += char('0' + kinds[size_t(k)]);
        name += char('0' + result);
        for (int k = 0; k < count; ++k) {
          types += kinds[size_t(k)] == 1 ? ", ty_real" : ", ty_string";
          values += kinds[size_t(k)] == 1 ? ", " + std::to_string(k + 1) : ", \"" + std::string(size_t(k + 5), 'x') + "\"";
        }
        const std::string code = "var fn; fn = external_define(global.lib, \"" + name + "\", " +
                                 (result == 1 ? "dll_cdecl" : "dll_stdcall") + ", " +
                                 (result == 1 ? "ty_real" : "ty_string") + ", " + std::to_string(count) + types +
                                 "); return external_call(fn" + values + ");";
        const RValue got = Value(code);
        const double want = ExpectedSum(kinds);
        if (result == 1) {
          EXPECT_TRUE(got.IsReal() && got.real == want) << code;
        } else {
          char text[32];
          std::snprintf(text, sizeof text, "%g", want);
          EXPECT_TRUE(got.IsString() && got.Str() == text) << code << " -> " << got.Str();
        }
        ++shapes;
      }
    }
  }
  EXPECT_EQ(shapes, 62);
  EXPECT_TRUE(Errors().empty());
}

// 5 to 16 reals: external_define reaches 11 (a call takes 16 arguments), the
// fixed forms 5 to 8, the table itself 16.
TEST_F(ExternalCalls, FiveToSixteenReals) {
  for (int n = 5; n <= 16; ++n) {
    int32_t types[16] = {};
    const int32_t id = ExternalDefine(kLibrary, "reals" + std::to_string(n), 0, n, types, kExternalTypeReal);
    ASSERT_GE(id, 0) << n;
    std::vector<RValue> args;
    double want = 0;
    for (int k = 1; k <= n; ++k) {
      args.emplace_back(double(k) + 0.5);
      want += k * (k + 0.5);
    }
    RValue result;
    ::ExternalCall(id, n, args.data(), result);
    EXPECT_EQ(result.real, want) << n;
    if (n > 11) continue;
    std::string code = "var fn; fn = external_define(global.lib, \"reals" + std::to_string(n) +
                       "\", dll_cdecl, ty_real, " + std::to_string(n);
    std::string call = "return external_call(fn";
    for (int k = 1; k <= n; ++k) {
      code += ", ty_real";
      call += ", " + std::to_string(k) + ".5";
    }
    EXPECT_EQ(Value(code + "); " + call + ");").real, want) << n;
  }
  EXPECT_EQ(Value("var fn; fn = external_define8(global.lib, \"reals8\", ty_real);"
                  "return external_call8(fn, 1, 2, 3, 4, 5, 6, 7, 8);")
                .real,
            204);
  EXPECT_EQ(Value("var fn; fn = external_define5(global.lib, \"reals5\", ty_real);"
                  "return external_call5(fn, 1, 1, 1, 1, 1);")
                .real,
            15);
}

TEST_F(ExternalCalls, FixedFormsTakeTheResultTypeLast) {
  // f1121: a string, then two reals, giving a real.
  EXPECT_EQ(Value("var fn; fn = external_define3(global.lib, \"f1121\", ty_string, ty_real, ty_real, ty_real);"
                  "return external_call3(fn, \"ab\", 3, 4);")
                .real,
            2 * 10 + 3 * 100 + 4 * 1000);
  EXPECT_EQ(Value("var fn; fn = external_define1(global.lib, \"echo\", ty_string, ty_string);"
                  "return external_call1(fn, \"hello\");")
                .Str(),
            "hello");
  // A type of 2 is a real.
  EXPECT_EQ(Value("var fn; fn = external_define1(global.lib, \"f11\", 2, 2);"
                  "return external_call1(fn, 4);")
                .real,
            40);
  const RFunction* f = GetExternalFunction(ExternalFunctionCount() - 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->call_convention, 0);
}

// The defined type decides what travels, not the value's kind.
TEST_F(ExternalCalls, TextsAndRealsCrossedAndNullText) {
  EXPECT_EQ(Value("var fn; fn = external_define(global.lib, \"echo\", 0, 1, 1, 1); return external_call(fn, 5);")
                .Str(),
            "");
  EXPECT_EQ(Value("var fn; fn = external_define(global.lib, \"f11\", 0, 0, 1, 0); return external_call(fn, \"9\");")
                .real,
            0);
  // A string passed where a real is defined passes its real part.
  int32_t real_type[1] = {kExternalTypeReal};
  const int32_t f11 = ExternalDefine(kLibrary, "f11", 0, 1, real_type, kExternalTypeReal);
  ASSERT_GE(f11, 0);
  RValue crossed(4.0);
  crossed.SetString("9");
  RValue answer;
  ::ExternalCall(f11, 1, &crossed, answer);
  EXPECT_EQ(answer.real, 40);
  const RValue null_text =
      Value("var fn; fn = external_define(global.lib, \"null_text\", 0, 1, 0); return external_call(fn);");
  EXPECT_TRUE(null_text.IsString() && null_text.Str().empty());
}

TEST_F(ExternalCalls, DefineCallFreeAndDefineAgain) {
  Exec("global.a = external_define(global.lib, \"count_calls\", 0, 0, 0);"
       "global.b = external_define(global.lib, \"f11\", 0, 0, 1, 0);");
  EXPECT_EQ(GetExternalFunction(0)->module, GetExternalFunction(1)->module);  // loaded once
  EXPECT_EQ(Value("return external_call(global.a);").real, 1);
  EXPECT_EQ(Value("return external_call(global.a);").real, 2);
  // A call with a different number of arguments calls nothing.
  EXPECT_EQ(Value("return external_call(global.a, 1);").real, 0);
  EXPECT_EQ(Value("return external_call(global.b);").real, 0);
  EXPECT_EQ(Value("return external_call(global.a);").real, 3);
  // Freed under another letter case: both entries unbound.
  std::string upper = kLibrary;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  Exec("external_free(\"" + upper + "\");");
  EXPECT_EQ(Value("return external_call(global.a);").real, 0);
  EXPECT_EQ(Value("return external_call(global.b, 3);").real, 0);
  // Defined again: loaded again into a new entry, its counter starting anew.
  EXPECT_EQ(Value("global.c = external_define(global.lib, \"count_calls\", 0, 0, 0); return global.c;").real, 2);
  EXPECT_EQ(Value("return external_call(global.c);").real, 1);
  EXPECT_EQ(Value("return external_call(global.a);").real, 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ExternalCalls, UndefinedIdsGiveZeroSilently) {
  EXPECT_EQ(Value("return external_call(0);").real, 0);
  EXPECT_EQ(Value("return external_call(-1, 2);").real, 0);
  EXPECT_EQ(Value("return external_call0(1000000);").real, 0);
  EXPECT_TRUE(Errors().empty());
}

// Each failing definition reports its message and leaves the preset 0, or
// -1 when the library or export cannot be had.
TEST_F(ExternalCalls, MisuseIsReported) {
  const std::string pe = FileWith("win.dll", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(200, '\0'));
  const std::string garbage = FileWith("junk.so", std::string(4096, '\x7f'));
  const struct {
    std::string code;
    double result;
    const char* message;
  } cases[] = {
      {"external_define(global.lib, \"f11\", 0, 0)", 0, "Wrong number of arguments to external_define()"},
      {"external_define(global.lib, \"f11\", 0, 0, 2, 0)", 0, "Wrong number of arguments to external_define()"},
      {"external_define(global.lib, \"f11\", 0, 0, 0, 0)", 0, "Wrong number of arguments to external_define()"},
      {"external_define(global.lib, \"reals5\", 0, 0, 5, 0, 0, 1, 0, 0)", 0,
       "DLL functions with more than 4 arguments cannot have string arguments"},
      {"external_define(global.lib, \"nothing_here\", 0, 0, 0)", -1, "Error defining an external function."},
      {"external_define(\"no_such_library.dll\", \"f1\", 0, 0, 0)", -1, "Error defining an external function."},
      {"external_define(\"" + pe + "\", \"f1\", 0, 0, 0)", -1, "Error defining an external function."},
      {"external_define(\"" + garbage + "\", \"f1\", 0, 0, 0)", -1, "Error defining an external function."},
      {"external_define0(\"" + garbage + "\", \"f1\", 0)", -1, "Error defining an external function."},
  };
  for (const auto& c : cases) {
    Errors().clear();
    EXPECT_EQ(Value("return " + c.code + ";").real, c.result) << c.code;
    ASSERT_EQ(Errors().size(), 1u) << c.code;
    EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
  }
  // A four-argument one with strings is accepted.
  EXPECT_GE(Value("return external_define(global.lib, \"f22221\", 0, 0, 4, 1, 1, 1, 1);").real, 0);
}

TEST_F(ExternalCalls, TheTableRefusesWhatItCannotCall) {
  int32_t types[17] = {};
  EXPECT_EQ(ExternalDefine(kLibrary, "reals16", 0, 17, types, 0), -1);
  types[2] = kExternalTypeString;
  EXPECT_EQ(ExternalDefine(kLibrary, "reals5", 0, 5, types, 0), -1);
  // A negative count is stored, and no call ever matches it.
  const int32_t id = ExternalDefine(kLibrary, "f1", 0, -1, types, 0);
  ASSERT_GE(id, 0);
  RValue result;
  ::ExternalCall(id, 0, nullptr, result);
  EXPECT_EQ(result.real, 0);
  // Seventeen arguments do not compile as a call.
  EXPECT_FALSE(Run("external_call(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16);").ok);
}

// A plain name is looked for in the game's folder (the current folder):
// exactly, then without regard to case, and a ".dll" name also as ".so" and
// "lib" + name + ".so".
TEST_F(ExternalCalls, PlainNamesAreFoundInTheGamesFolder) {
  std::ifstream in(kLibrary, std::ios::binary);
  const std::string library{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::filesystem::path folder = std::filesystem::path(FileWith("Shapes.so", library)).parent_path();
  for (const char* name : {"libwidget.so", "plain.dll"}) std::ofstream(folder / name, std::ios::binary) << library;
  std::ofstream(folder / "win.dll", std::ios::binary) << std::string("MZ\x90\0\3\0\0\0", 8) << std::string(500, 'w');
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"shapes.dll", true}, {"Shapes.so", true},  {"SHAPES.SO", true},   {"WIDGET.DLL", true},
      {"plain.dll", true},  {"PLAIN.Dll", true},  {"win.dll", false},    {"widget.so", false},
      {"nothing.dll", false}, {".\\plain.dll", true}, {"sub\\plain.dll", false},
  };
  for (const auto& c : cases) {
    Errors().clear();
    const double id = Value(std::string("return external_define(\"") + c.name + "\", \"f11\", 0, 0, 1, 0);").real;
    EXPECT_EQ(id >= 0, c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(Value("return external_call(" + std::to_string(int(id)) + ", 2);").real, 20) << c.name;
    }
    EXPECT_EQ(Errors().size(), c.found ? 0u : 1u) << c.name;
  }
  ResetExternalFunctions();
  std::filesystem::current_path(previous);
}

TEST_F(ExternalCalls, SecureModeRefusesEveryOne) {
  Exec("global.id = external_define(global.lib, \"count_calls\", 0, 0, 0);");
  g_run.secure_mode = true;
  const char* calls[] = {
      "external_define(global.lib, \"f1\", 0, 0, 0)", "external_define0(global.lib, \"f1\", 0)",
      "external_define4(global.lib, \"f11111\", 0, 0, 0, 0, 0)", "external_define8(global.lib, \"reals8\", 0)",
      "external_call(global.id)", "external_call0(global.id)", "external_call8(global.id, 1,2,3,4,5,6,7,8)",
      "external_free(global.lib)",
  };
  for (const char* call : calls) {
    Errors().clear();
    EXPECT_EQ(Value(std::string("return ") + call + ";").real, 0) << call;
    ASSERT_EQ(Errors().size(), 1u) << call;
    EXPECT_NE(Errors()[0].find("In secure mode you cannot use DLLs"), std::string::npos) << Errors()[0];
  }
  g_run.secure_mode = false;
  // Nothing was freed or called meanwhile.
  EXPECT_EQ(Value("return external_call(global.id);").real, 1);
}

}  // namespace
