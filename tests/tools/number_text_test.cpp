// Numbers build_game writes into the game's code: the language's own compiler
// reads each text back as exactly the double the description held, over the
// whole range of magnitudes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "script/value.h"
#include "tools/build_game/number_text.h"

namespace {

uint64_t Bits(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(ExactNumberText, TheLanguageReadsEveryMagnitudeBackExactly) {
  const double cases[] = {
      0, 1, 2.5, 0.1, 0.5, 123.456, 1.0 / 3, 2.0 / 3, 0.0001, 1e-7, 1e-5, 3.14159265358979,
      1e15, 1e16, 1e17, 2.5e20, 1e22, 1e23, 9007199254740993.0, 123456789012345680.0, 1e100, 1.7e300,
      std::numeric_limits<double>::max(), 1e-100, 1e-300, std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-322, 0.30000000000000004, 65535.99999,
  };
  for (double magnitude : cases)
    for (double value : {magnitude, -magnitude}) {
      const std::string text = ExactNumberText(value);
      CCode code(text, true);
      ASSERT_TRUE(code.Compile()) << value << " as " << text;
      ASSERT_EQ(code.kind(), 3) << text << " is no constant expression";
      EXPECT_EQ(Bits(code.constant().real), Bits(value == 0 ? 0.0 : value)) << value << " as " << text;
    }
  // Plain numbers stay plain.
  EXPECT_EQ(ExactNumberText(1e15), "1000000000000000");
  EXPECT_EQ(ExactNumberText(-0.5), "-0.5");
  EXPECT_EQ(ExactNumberText(1e-7), "(1 / 10000000)");
}

}  // namespace
