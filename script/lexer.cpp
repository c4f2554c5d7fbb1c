#include "script/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "script/error_report.h"
#include "script/value.h"

namespace {

struct RSymbol {
  const char* text;
  int32_t kind;
};

struct RKeyword {
  std::string_view text;
  int32_t kind;
};

// Sorted by first letter, so that a name is compared only with the
// keywords that start like it.
constexpr RKeyword kKeywords[] = {
    {"and", 201},   {"begin", 11}, {"break", 22},   {"case", 27},    {"continue", 23}, {"default", 28},
    {"div", 214},   {"do", 17},    {"else", 15},    {"end", 12},     {"exit", 21},     {"for", 18},
    {"globalvar", 30}, {"if", 13}, {"mod", 215},    {"not", 203},    {"or", 202},      {"repeat", 20},
    {"return", 25}, {"switch", 26}, {"then", 14},   {"until", 19},   {"var", 29},      {"while", 16},
    {"with", 24},   {"xor", 216},
};

struct RKeywordRange {
  uint8_t first = 0, count = 0;
};

// For each lower-case letter, where the keywords starting with it are.
constexpr std::array<RKeywordRange, 26> kKeywordsByLetter = [] {
  std::array<RKeywordRange, 26> ranges{};
  for (size_t i = 0; i < std::size(kKeywords); ++i) {
    RKeywordRange& range = ranges[static_cast<size_t>(kKeywords[i].text[0] - 'a')];
    if (range.count == 0) range.first = static_cast<uint8_t>(i);
    ++range.count;
  }
  return ranges;
}();

int32_t KeywordKind(std::string_view name) {
  if (name[0] < 'a' || name[0] > 'z') return kTokName;
  const RKeywordRange range = kKeywordsByLetter[static_cast<size_t>(name[0] - 'a')];
  for (size_t i = range.first; i < static_cast<size_t>(range.first + range.count); ++i) {
    if (kKeywords[i].text == name) return kKeywords[i].kind;
  }
  return kTokName;
}

constexpr RSymbol kTwoCharSymbols[] = {
    {":=", 101}, {"+=", 102}, {"-=", 103}, {"*=", 104}, {"/=", 105}, {"&&", 201},
    {"||", 202}, {"<=", 205}, {"==", 206}, {"!=", 207}, {"<>", 207}, {">=", 208},
    {"|=", 114}, {"&=", 115}, {"^=", 116}, {"<<", 221}, {">>", 222}, {"^^", 216},
};

int32_t OneCharSymbolKind(char c) {
  switch (c) {
    case '{': return 11;
    case '}': return 12;
    case '=': return 101;
    case '(': return 106;
    case ')': return 107;
    case '[': return 110;
    case ']': return 111;
    case ';': return 108;
    case ':': return 113;
    case ',': return 109;
    case '^': return 219;
    case '<': return 204;
    case '>': return 209;
    case '+': return 210;
    case '-': return 211;
    case '*': return 212;
    case '/': return 213;
    case '!': return 203;
    case '.': return 112;
    case '|': return 217;
    case '&': return 218;
    case '~': return 220;
    default: return kTokBad;
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Positions are 1-based; At(p) is the character at position p, or 0 past the end.
char At(const std::string& text, int32_t p) {
  return (p >= 1 && static_cast<size_t>(p) <= text.size()) ? text[static_cast<size_t>(p) - 1] : '\0';
}

void MakeSpan(RTokenSpan& token, int32_t kind, int32_t position, int32_t first, int32_t length) {
  token.kind = kind;
  token.position = position;
  token.start = static_cast<uint32_t>(first - 1);
  token.length = static_cast<uint32_t>(length);
}

// Whether c starts any two-character symbol: most symbols are looked up
// in the table of one-character ones alone.
bool MayStartTwoCharSymbol(char c) {
  switch (c) {
    case ':': case '+': case '-': case '*': case '/': case '&': case '|': case '<': case '=': case '!': case '>':
    case '^': return true;
    default: return false;
  }
}

bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The scanners below read the text through c_str(): the NUL after its last
// character ends every name and number, so they need no bounds checks.
void ReadNameToken(const std::string& text, int32_t& p, RTokenSpan& token) {
  const char* const s = text.c_str();
  int32_t start = p;
  ++p;
  while (IsNameCharacter(s[p - 1])) ++p;
  const std::string_view name(text.data() + start - 1, static_cast<size_t>(p - start));
  MakeSpan(token, KeywordKind(name), start, start, p - start);
}

void ReadNumberToken(const std::string& text, int32_t& p, RTokenSpan& token) {
  const char* const s = text.c_str();
  int32_t start = p;
  if (s[p - 1] == '$') {
    ++p;
    while (IsHexDigit(s[p - 1])) ++p;
  } else {
    while (IsDigit(s[p - 1]) || s[p - 1] == '.') ++p;
  }
  MakeSpan(token, kTokNumber, start, start, p - start);
}

// The contents between the quotes. A string never closed runs to the end
// of the code: the padding after it is no part of what the author wrote.
void ReadStringToken(const std::string& text, int32_t& p, RTokenSpan& token) {
  int32_t start = p;
  char quote = At(text, p);
  ++p;
  int32_t first = p;
  const int32_t length = static_cast<int32_t>(text.size());
  while (p <= length && At(text, p) != quote) ++p;
  if (p <= length) {
    MakeSpan(token, kTokString, start, first, p - first);
    ++p;  // the closing quote
    return;
  }
  const int32_t source_end = std::max(first - 1, length - kSourcePadding);
  MakeSpan(token, kTokString, start, first, source_end - first + 1);
}

bool ReadTwoCharSymbol(const std::string& text, int32_t& p, RTokenSpan& token) {
  char a = At(text, p), b = At(text, p + 1);
  if (!MayStartTwoCharSymbol(a)) return false;
  for (const RSymbol& s : kTwoCharSymbols) {
    if (s.text[0] == a && s.text[1] == b) {
      MakeSpan(token, s.kind, p, p, 2);
      p += 2;
      return true;
    }
  }
  return false;
}

bool ReadOneCharSymbol(const std::string& text, int32_t& p, RTokenSpan& token) {
  int32_t kind = OneCharSymbolKind(At(text, p));
  if (kind == kTokBad) return false;
  MakeSpan(token, kind, p, p, 1);
  ++p;
  return true;
}

// Moves p past blanks and comments to the next token's first character (past
// the end when none is left). A "/*" never closed runs to the end of the
// text; its position is then left in unclosed_comment.
void SkipBlanksAndComments(const std::string& text, int32_t& p, int32_t& unclosed_comment) {
  const int32_t length = static_cast<int32_t>(text.size());
  for (;;) {
    while (p <= length && static_cast<unsigned char>(text[static_cast<size_t>(p) - 1]) <= 32) ++p;
    if (p > length) return;
    char c = At(text, p);
    if (c == '/' && At(text, p + 1) == '/') {
      while (p <= length && At(text, p) != '\r' && At(text, p) != '\n') ++p;
      ++p;
      continue;
    }
    if (c == '/' && At(text, p + 1) == '*') {
      const int32_t opening = p;
      p += 2;
      while (p <= length && !(At(text, p) == '*' && At(text, p + 1) == '/')) ++p;
      if (p > length) unclosed_comment = opening;
      p += 2;
      continue;
    }
    return;
  }
}

void NextSpan(const std::string& text, int32_t& p, RTokenSpan& token, int32_t& unclosed_comment) {
  SkipBlanksAndComments(text, p, unclosed_comment);
  if (p > static_cast<int32_t>(text.size())) {
    MakeSpan(token, kTokEnd, p, 1, 0);
    return;
  }
  char c = At(text, p);
  if (c == '_' || IsLetter(c)) return ReadNameToken(text, p, token);
  if (IsDigit(c) || c == '$' || (c == '.' && IsDigit(At(text, p + 1)))) return ReadNumberToken(text, p, token);
  if (c == '\'' || c == '"') return ReadStringToken(text, p, token);
  if (ReadTwoCharSymbol(text, p, token)) return;
  if (ReadOneCharSymbol(text, p, token)) return;
  MakeSpan(token, kTokBad, p, p, 1);
  ++p;
}

}  // namespace

bool TokenizeSpans(const CCode* code, const std::string& text, RTokenSpanList& tokens) {
  g_errors.code_error_latched = false;
  tokens.clear();
  // Code has about a token for every two or three characters: reserving
  // that many saves growing a list of thousands of tokens step by step
  // (what a long code's list does not use is never touched).
  tokens.reserve(text.size() / 2 + 8);
  int32_t p = 1;
  int32_t unclosed_comment = 0;
  for (;;) {
    RTokenSpan& token = tokens.emplace_back();
    NextSpan(text, p, token, unclosed_comment);
    if (token.kind == kTokBad) {
      BuildCompileErrorText(code, token.position, "Unexpected symbol.");
      tokens.pop_back();
      return false;
    }
    if (token.kind == kTokEnd) return true;
  }
}

RUnclosedText FindUnclosedText(const std::string& source) {
  const std::string text = source + std::string(kSourcePadding, ' ');
  const int32_t length = static_cast<int32_t>(source.size());
  RUnclosedText found;
  int32_t p = 1;
  RTokenSpan token;
  for (;;) {
    NextSpan(text, p, token, found.comment);
    if (token.kind == kTokEnd) return found;
    // A closed string ends before its closing quote, so before the code does.
    if (token.kind == kTokString && static_cast<int32_t>(token.start + token.length) == length) {
      found.string = token.position;
      return found;
    }
  }
}
