#include <gtest/gtest.h>

#include "core/events/action.h"

namespace {

// Text arguments become constants without running the compiler: kinds 1 and
// 15 always, kind 2 unless the text starts with a quote.
TEST(ActionCompile, TextArgumentsBecomeStringConstants) {
  CAction a(0);
  a.execution_type = kActionExecFunction;
  a.argument_count = 4;
  a.argument_kinds = {1, 15, 2, 2, 0, 0, 0, 0};
  a.argument_texts[0] = "abc";
  a.argument_texts[1] = "C:\\file.txt";
  a.argument_texts[2] = "c_red";
  a.argument_texts[3] = "";
  ASSERT_TRUE(a.Compile());
  const char* expected[] = {"abc", "C:\\file.txt", "c_red", ""};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.argument_kinds[size_t(i)], kArgumentConstant) << i;
    EXPECT_TRUE(a.argument_values[size_t(i)].IsString()) << i;
    EXPECT_EQ(a.argument_values[size_t(i)].Str(), expected[i]) << i;
    EXPECT_EQ(a.argument_texts[size_t(i)], "") << i;  // texts are dropped once compiled
    EXPECT_EQ(a.compiled_arguments[size_t(i)], nullptr) << i;
  }
}

TEST(ActionCreate, CodeActionCarriesItsTextAsFirstArgument) {
  auto a = CAction::CreateCodeAction("x = 1;");
  EXPECT_EQ(a->kind, kActionKindCode);
  EXPECT_EQ(a->execution_type, kActionExecCode);
  EXPECT_FALSE(a->may_be_relative || a->is_question || a->has_applies_to);
  EXPECT_EQ(a->argument_count, 0);
  EXPECT_EQ(a->argument_texts[0], "x = 1;");
  EXPECT_EQ(a->function_id, -1);
}

}  // namespace
