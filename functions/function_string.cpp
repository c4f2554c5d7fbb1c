// Conversion between numbers and text, and the string built-ins. Strings are
// single-byte texts; positions count from 1; letters and digits are ASCII.
#include "functions/function_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/function_registry.h"

static bool StringToReal(const std::string& text, double& value);

namespace {

// 2^63 as a long double, the bound RealToString checks before converting a value to int64_t.
constexpr long double kTwoTo63 = 9223372036854775808.0L;

// The decimal digits of |x| as 18 significant digits and the power of ten of
// the first one: |x| = d0.d1d2... * 10^exponent.
struct DecimalDigits {
  int digit[18] = {};
  int exponent = 0;

  // Powers outside the 18 held digits read as 0, which gives callers leading and trailing zeros.
  // For 123.456 exponent is 2, At(2) is 1, At(-1) is 4, At(5) is 0.
  int At(int power) const {
    int index = exponent - power;
    return index >= 0 && index < 18 ? digit[index] : 0;
  }
};

DecimalDigits DigitsOf(double x) {
  DecimalDigits d;
  char buffer[64];
  // The %.17e form is one digit, the point, 17 digits, then 'e' at index 19, so the signed
  // exponent starts at index 20. Only finite values reach here.
  std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(x));
  d.digit[0] = buffer[0] - '0';
  for (int i = 1; i < 18; ++i) d.digit[i] = buffer[i + 1] - '0';
  d.exponent = std::atoi(buffer + 20);
  return d;
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
  // Carries from the right: each trailing 9 becomes 0 until a smaller digit is raised, and an
  // all-9 string gains a leading 1, so "199" gives "200" and "99" gives "100".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Bytes 0 to 32, space included, count as blank; the unsigned cast keeps bytes from 128 up from
// reading as negative and being trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string TrimBlanksAndControls(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Checks the whole text against: [sign] digits with at most one "." [E [sign]
// digits]; gives the power of ten of the first significant mantissa digit
// (for telling overflow from underflow) or INT32_MIN when it is all zeros.
bool MatchNumber(const std::string& s, long& lead_power) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa_digits = 0;
  bool seen_point = false;
  long digits_before_point = 0;
  long first_significant = -1;  // index among mantissa digits
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      if (first_significant < 0 && s[i] != '0') first_significant = static_cast<long>(mantissa_digits);
      ++mantissa_digits;
      if (!seen_point) ++digits_before_point;
    } else if (s[i] == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t exponent_digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++exponent_digits) {
      // Accumulation stops once the value reaches 100000, so a long run of exponent digits cannot
      // overflow the long.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (negative) exponent = -exponent;
  }
  // Leftover characters reject the text, as in "12abc"; "1e" and "." already failed above for lack
  // of digits.
  if (i != s.size()) return false;
  // For "0.05", digits_before_point is 1 and first_significant is 2, so lead_power is -2; for
  // "250" it is 2.
  lead_power = first_significant < 0 ? std::numeric_limits<long>::min()
                                     : digits_before_point - 1 - first_significant + exponent;
  return true;
}

// Handlers ------------------------------------------------------------------

bool F_real(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  if (args[0].IsReal()) {
    SetResultReal(result, args[0].real);
    return true;
  }
  double value = 0;
  // On a failed parse the result is still set, to 0, before the error is reported.
  bool ok = StringToReal(args[0].Str(), value);
  SetResultReal(result, value);
  if (!ok) ShowRuntimeError("Error in function real().", false);
  return true;
}

bool F_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, args[0].IsString() ? args[0].Str() : RealToString(args[0].real));
  return true;
}

bool F_string_format(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  if (args[0].IsString()) {
    SetResultString(result, args[0].Str());
    return true;
  }
  // Decimals are clamped to 0..18 and used with 18 significant digits; the exponent form, when
  // reached, pads its exponent to min(decimals, 4) digits.
  int64_t decimals = std::clamp<int64_t>(ArgInt64(args, 2), 0, 18);
  int d = static_cast<int>(decimals);
  std::string text = FormatRealFixed(args[0].real, 18, d, std::min(d, 4));
  // Pads on the left with spaces up to total, capped at kMaxBuiltTextLength; a smaller total adds
  // nothing. 3.14159, total 8, 2 decimals gives "    3.14".
  int64_t total = std::min<int64_t>(ArgInt64(args, 1), static_cast<int64_t>(kMaxBuiltTextLength));
  if (total > static_cast<int64_t>(text.size())) text.insert(0, static_cast<size_t>(total) - text.size(), ' ');
  SetResultString(result, std::move(text));
  return true;
}

bool F_chr(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Only the low 8 bits of the code are kept, so 321 gives the same byte as 65.
  SetResultString(result, std::string(1, static_cast<char>(ArgInt64(args, 0) & 0xFF)));
  return true;
}

bool F_ord(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::string& s = ArgString(args, 0);
  // The unsigned cast gives 128..255 for high bytes rather than negatives; an empty string gives
  // 0.
  SetResultReal(result, s.empty() ? 0.0 : static_cast<unsigned char>(s[0]));
  return true;
}

bool F_string_length(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(ArgString(args, 0).size()));
  return true;
}

bool F_string_pos(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::string& sub = ArgString(args, 0);
  const std::string& s = ArgString(args, 1);
  // Positions are 1-based and 0 means not found; an empty substring or text also gives 0.
  size_t at = (sub.empty() || s.empty()) ? std::string::npos : s.find(sub);
  SetResultReal(result, at == std::string::npos ? 0.0 : static_cast<double>(at + 1));
  return true;
}

// Shared by string_copy and string_char_at. An index below 1 reads as 1; one past the end or a
// negative count gives ""; the count is cut to what remains, so "hello", 4, 10 gives "lo".
std::string CopyOf(const std::string& s, int64_t index, int64_t count) {
  int64_t length = static_cast<int64_t>(s.size());
  if (s.empty()) return "";
  if (index < 1) index = 1;
  if (index > length || count < 0) return "";
  count = std::min(count, length - index + 1);
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

bool F_string_copy(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, CopyOf(ArgString(args, 0), ArgInt64(args, 1), ArgInt64(args, 2)));
  return true;
}

bool F_string_char_at(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, CopyOf(ArgString(args, 0), ArgInt64(args, 1), 1));
  return true;
}

bool F_string_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  std::string s = ArgString(args, 0);
  int64_t index = ArgInt64(args, 1);
  int64_t count = ArgInt64(args, 2);
  int64_t length = static_cast<int64_t>(s.size());
  // An index outside 1..length or a count below 1 leaves the text unchanged; unlike CopyOf, an
  // index below 1 is not raised to 1.
  if (index >= 1 && index <= length && count > 0) {
    count = std::min(count, length - index + 1);
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
  }
  SetResultString(result, std::move(s));
  return true;
}

bool F_string_insert(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::string& sub = ArgString(args, 0);
  std::string s = ArgString(args, 1);
  int64_t index = ArgInt64(args, 2);
  if (!sub.empty()) {
    int64_t length = static_cast<int64_t>(s.size());
    // The index is clamped to 1..length+1, so 0 prepends and any index past the end appends.
    index = std::clamp<int64_t>(index, 1, length + 1);
    s.insert(static_cast<size_t>(index - 1), sub);
  }
  SetResultString(result, std::move(s));
  return true;
}

template <char (*Map)(char)>
bool MapBytes(RValue* args, RValue& result) {
  std::string s = ArgString(args, 0);
  for (char& c : s) c = Map(c);
  SetResultString(result, std::move(s));
  return true;
}

// Only ASCII letters change; every other byte, including bytes from 128 up, is kept.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool F_string_lower(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return MapBytes<LowerAscii>(args, result);
}

bool F_string_upper(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return MapBytes<UpperAscii>(args, result);
}

bool F_string_repeat(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::string& s = ArgString(args, 0);
  int64_t count = ArgInt64(args, 1);
  std::string text;
  if (count > 0 && !s.empty()) {
    // Checks by division before multiplying so size times count cannot overflow; past the limit it
    // reports and returns with the result unset.
    if (static_cast<uint64_t>(count) > kMaxBuiltTextLength / s.size()) {
      ShowRuntimeError("Error in function string_repeat().", false);
      return true;
    }
    text.reserve(s.size() * static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) text += s;
  }
  SetResultString(result, std::move(text));
  return true;
}

template <bool (*Keep)(char)>
bool FilterBytes(RValue* args, RValue& result) {
  std::string text;
  for (char c : ArgString(args, 0)) {
    if (Keep(c)) text += c;
  }
  SetResultString(result, std::move(text));
  return true;
}

bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }

bool F_string_letters(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return FilterBytes<IsLetter>(args, result);
}

bool F_string_digits(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return FilterBytes<IsDigit>(args, result);
}

bool F_string_lettersdigits(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return FilterBytes<IsLetterOrDigit>(args, result);
}

// Replaces the first (or every) occurrence, searching on behind each
// replacement so inserted text is never searched again. False when the
// result would grow past the built-text limit.
bool ReplaceText(const std::string& s, const std::string& sub, const std::string& with, bool all,
                 std::string& out) {
  // Matches do not overlap: replacing every "aa" in "aaa" with "b" gives "ba"; an empty sub
  // returns the text unchanged.
  out.clear();
  if (sub.empty()) {
    out = s;
    return true;
  }
  size_t from = 0;
  while (true) {
    size_t at = s.find(sub, from);
    if (at == std::string::npos) break;
    out.append(s, from, at - from);
    out += with;
    // The limit is checked after each replacement, so a long replace_all stops before building the
    // whole text.
    if (out.size() > kMaxBuiltTextLength) return false;
    from = at + sub.size();
    if (!all) break;
  }
  out.append(s, from, std::string::npos);
  return true;
}

bool ReplaceHandler(RValue* args, RValue& result, bool all, const char* message) {
  std::string out;
  if (!ReplaceText(ArgString(args, 0), ArgString(args, 1), ArgString(args, 2), all, out)) {
    ShowRuntimeError(message, false);
    return true;
  }
  SetResultString(result, std::move(out));
  return true;
}

bool F_string_replace(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return ReplaceHandler(args, result, false, "Error in function string_replace().");
}

bool F_string_replace_all(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  return ReplaceHandler(args, result, true, "Error in function string_replace_all().");
}

bool F_string_count(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const std::string& sub = ArgString(args, 0);
  const std::string& s = ArgString(args, 1);
  double count = 0;
  if (!sub.empty()) {
    // Each search resumes past the last match, so matches do not overlap: "aa" occurs twice in
    // "aaaa"; an empty substring counts 0.
    for (size_t at = s.find(sub); at != std::string::npos; at = s.find(sub, at + sub.size())) ++count;
  }
  SetResultReal(result, count);
  return true;
}

}  // namespace

// Keeps the digits of |x| down to low_power, rounding on the first dropped digit, then writes
// fixed text when the integer part fits in significant_digits, else the exponent form.
std::string FormatRealFixed(double x, int significant_digits, int decimals, int min_exponent_digits) {
  if (!std::isfinite(x)) return "ERROR";
  DecimalDigits d = DigitsOf(x);
  // The lowest kept power is the decimals cut or the significant-digit cut, whichever is higher:
  // 123.456 with 10 digits and 2 decimals gives max(-2, -7) = -2.
  int low_power = std::max(-decimals, d.exponent - (significant_digits - 1));
  std::string kept;
  // Starting at the higher of exponent and low_power yields at least one digit even below the cut:
  // 0.004 with 2 decimals keeps the single digit "0".
  for (int power = std::max(d.exponent, low_power); power >= low_power; --power) {
    kept += static_cast<char>('0' + d.At(power));
  }
  // Halves go away from zero: only the first dropped digit decides.
  if (d.At(low_power - 1) >= 5) IncrementDigits(kept);
  size_t first_nonzero = kept.find_first_not_of('0');
  bool zero = first_nonzero == std::string::npos;
  kept = zero ? "0" : kept.substr(first_nonzero);
  // The sign is dropped when the rounded value is zero, so -0.004 with 2 decimals prints "0.00".
  std::string sign = (x < 0 && !zero) ? "-" : "";

  int integer_digits = zero ? 0 : std::max(0, static_cast<int>(kept.size()) + low_power);
  if (integer_digits <= significant_digits) {
    // Trailing zeros put kept in units of 10^-decimals, then leading zeros give at least one
    // integer digit: 123.456 goes "12346" to "123.46"; 0.004 goes "0", "000", "0.00".
    std::string scaled = zero ? std::string("0") : kept + std::string(static_cast<size_t>(low_power + decimals), '0');
    if (scaled.size() < static_cast<size_t>(decimals) + 1) {
      scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
    }
    if (decimals > 0) scaled.insert(scaled.size() - static_cast<size_t>(decimals), ".");
    return sign + scaled;
  }
  // 12345678901.5 with 10 digits keeps "1234567890" at low_power 1, so the exponent is 10,
  // trailing zeros drop and the text is "1.23456789E10".
  int exponent = static_cast<int>(kept.size()) - 1 + low_power;
  std::string mantissa = kept.substr(0, kept.find_last_not_of('0') + 1);
  std::string text = sign + mantissa.substr(0, 1);
  if (mantissa.size() > 1) text += "." + mantissa.substr(1);
  std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
  if (power.size() < static_cast<size_t>(min_exponent_digits)) {
    power.insert(0, static_cast<size_t>(min_exponent_digits) - power.size(), '0');
  }
  return text + "E" + (exponent < 0 ? "-" : "") + power;
}

std::string RealToString(double x) {
  long double value = x;
  // Written as a negated range test so NaN, which fails every comparison, also gives "ERROR".
  if (!(value >= -kTwoTo63 && value < kTwoTo63)) return "ERROR";
  long double rounded = std::nearbyintl(value);
  // Whole values print as 64-bit integers, so 5.0 gives "5" and -3.0 gives "-3".
  if (rounded == value) return std::to_string(static_cast<int64_t>(rounded));
  return FormatRealFixed(x, 10, 2, 2);
}

// Reads a text as the real built-in does ("." as separator whatever the
// locale, optional exponent, surrounding blanks ignored, empty gives 0);
// false when it is not a number or too large (the value is then 0).
static bool StringToReal(const std::string& text, double& value) {
  value = 0;
  std::string s = TrimBlanksAndControls(text);
  if (s.empty()) return true;
  long lead_power = 0;
  if (!MatchNumber(s, lead_power)) return false;
  // A leading "+" is skipped because std::from_chars does not accept one; a "-" is left for it.
  size_t start = s[0] == '+' ? 1 : 0;
  double parsed = 0;
  auto [end, error] = std::from_chars(s.data() + start, s.data() + s.size(), parsed, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too small to hold is 0; too large is not a number the runner can read.
    if (lead_power < 0) return true;
    return false;
  }
  if (error != std::errc() || end != s.data() + s.size()) return false;
  value = parsed;
  return true;
}

// Each argument count is one more than the highest index its handler reads; string_pos,
// string_count and string_insert take the substring first, the replace names take the text first.
void RegisterStringFunctions() {
  RegisterFunction("real", F_real, 1, "value");
  RegisterFunction("string", F_string, 1, "value");
  RegisterFunction("string_format", F_string_format, 3, "value, total, decimals");
  RegisterFunction("chr", F_chr, 1, "code");
  RegisterFunction("ord", F_ord, 1, "str");
  RegisterFunction("string_length", F_string_length, 1, "str");
  RegisterFunction("string_pos", F_string_pos, 2, "substr, str");
  RegisterFunction("string_copy", F_string_copy, 3, "str, index, count");
  RegisterFunction("string_char_at", F_string_char_at, 2, "str, index");
  RegisterFunction("string_delete", F_string_delete, 3, "str, index, count");
  RegisterFunction("string_insert", F_string_insert, 3, "substr, str, index");
  RegisterFunction("string_lower", F_string_lower, 1, "str");
  RegisterFunction("string_upper", F_string_upper, 1, "str");
  RegisterFunction("string_repeat", F_string_repeat, 2, "str, count");
  RegisterFunction("string_letters", F_string_letters, 1, "str");
  RegisterFunction("string_digits", F_string_digits, 1, "str");
  RegisterFunction("string_lettersdigits", F_string_lettersdigits, 1, "str");
  RegisterFunction("string_replace", F_string_replace, 3, "str, substr, newstr");
  RegisterFunction("string_replace_all", F_string_replace_all, 3, "str, substr, newstr");
  RegisterFunction("string_count", F_string_count, 2, "substr, str");
}
