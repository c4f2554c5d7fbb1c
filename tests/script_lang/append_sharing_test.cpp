// A string appended where it is stored (`s += t`, `s = s + t`) ends as the
// plain computation of the same value ends: the same texts in every scope
// and every other holder of the text, or the same error. The plain form
// passes the sum through test_record(), a call that gives back its
// argument, which no in-place append recognises.
#include "tests/support/fixtures/lang_fixture.h"

namespace {

using langtest::LangTest;

class AppendSharing : public LangTest {
 protected:
  void SetUp() override {
    LangTest::SetUp();
    other_ = AddInstance(0);
  }

  // Every place a text of the cases can be: the plain s (the local one when
  // the case declares it), the instance's own s, global.s, the holders t
  // and a[1], and the other instance's s.
  static constexpr const char* kReadOut =
      " x = s + '|' + self.s + '|' + global.s + '|' + t + '|' + a[1] + '|' + h.s;";

  // Runs the start, the statement and the read-out; x is '' when the
  // statement failed.
  langtest::RRun RunCase(const std::string& start, const std::string& statement) {
    const std::string common = "x = ''; h = " + std::to_string(other_->id) +
                               "; self.s = 'self'; global.s = 'glob'; h.s = 'other'; t = self.s; a[1] = self.s; ";
    return Run(common + start + " " + statement + kReadOut);
  }

  CInstance* other_ = nullptr;
};

// `T = S + E` written plainly as `T = test_record(S + E)`, and `T op= E`
// as `T = test_record(T op E)`.
std::string Plain(const std::string& statement) {
  const size_t eq = statement.find('=');
  const bool compound = eq > 0 && std::string("+-*/|&^").find(statement[eq - 1]) != std::string::npos;
  std::string target = statement.substr(0, compound ? eq - 1 : eq);
  std::string right = statement.substr(eq + 1);
  right = right.substr(0, right.rfind(';'));
  if (compound) right = target + " " + statement[eq - 1] + right;
  return target + "= test_record(" + right + ");";
}

TEST_F(AppendSharing, InPlaceAppendsEndAsThePlainSum) {
  struct RCase {
    const char* start;
    const char* statement;
    const char* seen;  // the read-out after the statement
  };
  const RCase cases[] = {
      // The target is not the variable read.
      {"", "global.s = s + 'x';", "self|self|selfx|self|self|other"},
      {"var s; s = 'loc';", "global.s = s + 'x';", "loc|self|locx|self|self|other"},
      {"var s; s = 'loc';", "self.s = s + 'x';", "loc|locx|glob|self|self|other"},
      {"", "t = s + 'x';", "self|self|glob|selfx|self|other"},
      {"", "h.s = s + 'x';", "self|self|glob|self|self|selfx"},
      {"", "s = h.s + 'x';", "otherx|otherx|glob|self|self|other"},
      {"", "s = global.s + 'x';", "globx|globx|glob|self|self|other"},
      {"", "a[1] = s + 'x';", "self|self|glob|self|selfx|other"},
      {"", "s = a[1] + 'x';", "selfx|selfx|glob|self|self|other"},
      // The target is the variable read, its text also held by t and a[1].
      {"", "s = s + 'x';", "selfx|selfx|glob|self|self|other"},
      {"", "s = s + 'x' + t;", "selfxself|selfxself|glob|self|self|other"},
      {"", "self.s = self.s + 'x';", "selfx|selfx|glob|self|self|other"},
      {"", "global.s = global.s + 'x';", "self|self|globx|self|self|other"},
      {"", "h.s = h.s + 'x';", "self|self|glob|self|self|otherx"},
      {"", "a[1] = a[1] + 'x';", "self|self|glob|self|selfx|other"},
      {"var s; s = t;", "s = s + 'x';", "selfx|self|glob|self|self|other"},
      {"global.s = s;", "s = s + 'x';", "selfx|selfx|self|self|self|other"},
      {"h.s = s;", "s = s + s;", "selfself|selfself|glob|self|self|self"},
      // A compound append whose right side reads the target itself.
      {"s = 'a';", "s += s + 'b';", "aab|aab|glob|self|self|other"},
      {"s = 'a';", "s += s;", "aa|aa|glob|self|self|other"},
      {"", "s += 'x';", "selfx|selfx|glob|self|self|other"},
      {"var s; s = t;", "s += 'x';", "selfx|self|glob|self|self|other"},
      {"", "global.s += s;", "self|self|globself|self|self|other"},
      {"", "h.s += 'x';", "self|self|glob|self|self|otherx"},
      {"", "a[1] += 'x';", "self|self|glob|self|selfx|other"},
      // The other operators on strings: a real times a text repeats it,
      // the rest fail as the plain operator does.
      {"s = 2;", "s *= 'ab';", "abab|abab|glob|self|self|other"},
      {"", "s -= 'x';", ""},
      {"", "s *= 'x';", ""},
      {"", "s /= 'x';", ""},
      {"", "s |= 'x';", ""},
      {"", "s &= 'x';", ""},
      {"", "s ^= 'x';", ""},
      {"", "s += 1;", ""},
      {"", "s = s + 1;", ""},
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.statement);
    const langtest::RRun in_place = RunCase(c.start, c.statement);
    const std::string seen = Var("x").Str();
    const langtest::RRun plain = RunCase(c.start, Plain(c.statement));
    EXPECT_EQ(seen, c.seen) << in_place.message;
    EXPECT_EQ(Var("x").Str(), seen) << Plain(c.statement);
    EXPECT_EQ(in_place.ok, plain.ok);
    EXPECT_EQ(in_place.message, plain.message);
  }
}

}  // namespace
