// Extension functions called from code in-process: script functions with
// their arguments, DLL functions bound from the package folder, the bounds of
// the id table and secure mode.
#include <fstream>
#include <iterator>

#include "core/resources/extension.h"
#include "core/resources/extension_table.h"
#include "core/loop/run_state.h"
#include "core/loading/temp_folder.h"
#include "functions/function_families.h"
#include "script/external_functions.h"
#include "tests/support/fixtures/extension_fixtures.h"
#include "tests/support/fixtures/logic_fixtures.h"
#include "tests/support/fixtures/vars_fixture.h"

namespace {

using varstest::Errors;

class ExtensionCalls : public varstest::VarsTest {
 protected:
  static void SetUpTestSuite() { CreateTempFolder(); }
  static void TearDownTestSuite() { RemoveTempFolder(); }
  void SetUp() override {
    VarsTest::SetUp();
    RegisterAllFunctions();
    auto p = NewPackage("Pk", "pk");
    CExtensionFile& script = AddExtensionFile(
        *p, "s.gml", kExtensionFileScript,
        BytesOf("#define probe\r\nglobal.seen = string(argument0) + string(argument3) + string(argument15);\r\n"
                "return argument1 + argument2;\r\n"
                "#define failing\r\nargument5 = 1; return no_such_variable;\r\n"));
    AddExtensionFunction(script, "probe", "probe", 0, {}).argument_count = -1;
    AddExtensionFunction(script, "failing", "failing", 1, {}).argument_count = -1;
    std::ifstream in(EXTERNAL_SHAPES_LIBRARY, std::ios::binary);
    CExtensionFile& dll = AddExtensionFile(*p, "x.dll", kExtensionFileDll,
                                           {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    // 5 or more arguments declared as strings are bound as reals.
    AddExtensionFunction(dll, "seven", "reals7", 2, std::vector<int32_t>(7, kExtensionTypeString)).call_convention = 0;
    AddExtensionFunction(dll, "any_count", "f1", 3, {}).argument_count = -1;
    AddExtensionFunction(dll, "last", "f11", 9, {kExtensionTypeReal});
    CStream s = Written([&](CStream& w) { WriteExtensionPackagesSection(w, {p}); });
    ASSERT_TRUE(LoadExtensionPackages(s));
    ASSERT_TRUE(PrepareExtensionPackages()) << (Errors().empty() ? "" : Errors()[0]);
  }
  void TearDown() override {
    g_run.secure_mode = false;
    VarsTest::TearDown();
  }
};

TEST_F(ExtensionCalls, ScriptFunctionsGetTheirOwnArguments) {
  g_script.arguments[3].SetReal(33);
  g_script.arguments[15].SetString("caller");
  EXPECT_EQ(Eval("probe(1, 2, 3)").real, 5);
  EXPECT_EQ(Eval("global.seen").Str(), "100");
  EXPECT_EQ(g_script.arguments[3].real, 33);
  EXPECT_EQ(g_script.arguments[15].Str(), "caller");
  const varstest::RRun run = Run("failing(1);");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.text.rfind("In extension function failing:\r", 0), 0u) << run.text;
  EXPECT_NE(run.text.find("Unknown variable no_such_variable"), std::string::npos) << run.text;
  EXPECT_EQ(g_script.arguments[5].real, 0);
  EXPECT_EQ(g_script.arguments[15].Str(), "caller");
}

TEST_F(ExtensionCalls, DllFunctionsAreBoundFromThePackageFolder) {
  // The package's DLL functions are bound in their order: seven, any_count, last.
  ASSERT_EQ(ExternalFunctionCount(), 3);
  const RFunction* seven = GetExternalFunction(0);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->library_name, GetTempFolder() + "/pk/x.dll");
  for (int k = 0; k < 7; ++k) EXPECT_EQ(seven->argument_types[size_t(k)], kExternalTypeReal);
  EXPECT_EQ(seven->call_convention, 1);  // every convention but 12 is stdcall
  EXPECT_EQ(Eval("seven(1, 1, 1, 1, 1, 1, 2)").real, 1 + 2 + 3 + 4 + 5 + 6 + 14);
  // Bound with any number of arguments, so no call matches it.
  EXPECT_NE(GetExternalFunction(1), nullptr);
  EXPECT_EQ(Eval("any_count()").real, 0);
  EXPECT_EQ(Eval("last(4)").real, 40);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ExtensionCalls, IdsOutsideTheTableAreRefusedWithoutText) {
  RValue arg(4.0), result;
  EXPECT_TRUE(CallExtensionFunction(9, self_, self_, 1, &arg, result));
  EXPECT_EQ(result.real, 40);
  g_errors.code_error_text = "before";
  EXPECT_FALSE(CallExtensionFunction(10, self_, self_, 1, &arg, result));
  EXPECT_FALSE(CallExtensionFunction(-1, self_, self_, 1, &arg, result));
  EXPECT_EQ(g_errors.code_error_text, "before");
  // An id within the table that no function has is an unbound library
  // function: real 0.
  EXPECT_TRUE(CallExtensionFunction(5, self_, self_, 0, nullptr, result));
  EXPECT_TRUE(result.IsReal() && result.real == 0);
}

TEST_F(ExtensionCalls, SecureModeRefusesExtensionFunctions) {
  g_run.secure_mode = true;
  const varstest::RRun run = Run("last(4);");
  EXPECT_FALSE(run.ok);
  EXPECT_NE(run.text.find("In secure mode you cannot use extension packages."), std::string::npos) << run.text;
  // Init and final calls make it a fatal error, as soon as a file has one.
  GetExtensionPackage(0)->GetFile(0)->initialization_function = "probe";
  EXPECT_FALSE(CallExtensionInitFunctions());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("In secure mode you cannot use extension packages."), std::string::npos);
  EXPECT_TRUE(CallExtensionFinalFunctions());  // no file has one
  // Prepared in secure mode, the packages load no library.
  ResetExternalFunctions();
  ASSERT_TRUE(PrepareExtensionPackages());
  EXPECT_EQ(ExternalFunctionCount(), 0);
}

}  // namespace
