#include "script/lexer.h"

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

constexpr RKeyword kKeywords[] = {
    {"begin", 11}, {"end", 12},       {"if", 13},       {"then", 14},     {"else", 15},
    {"while", 16}, {"do", 17},        {"for", 18},      {"until", 19},    {"repeat", 20},
    {"exit", 21},  {"break", 22},     {"continue", 23}, {"with", 24},     {"return", 25},
    {"switch", 26}, {"case", 27},     {"default", 28},  {"var", 29},      {"globalvar", 30},
    {"and", 201},  {"or", 202},       {"not", 203},     {"div", 214},     {"mod", 215},
    {"xor", 216},
};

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

void MakeToken1(RToken1& token, int32_t kind, std::string text, int32_t position) {
  token.kind = kind;
  token.text = std::move(text);
  token.position = position;
}

void MakeSymbolToken(RToken1& token, int32_t kind, std::string_view text, int32_t position) {
  token.kind = kind;
  token.text.assign(text);
  token.position = position;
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
void ReadNameToken(const std::string& text, int32_t& p, RToken1& token) {
  const char* const s = text.c_str();
  int32_t start = p;
  ++p;
  while (IsNameCharacter(s[p - 1])) ++p;
  const std::string_view name(text.data() + start - 1, static_cast<size_t>(p - start));
  int32_t kind = kTokName;
  // Keywords are lower case and at most nine letters: most names skip the table.
  if (name.size() <= 9 && name[0] >= 'a' && name[0] <= 'y') {
    for (const RKeyword& k : kKeywords) {
      if (name == k.text) {
        kind = k.kind;
        break;
      }
    }
  }
  token.kind = kind;
  token.text.assign(name);
  token.position = start;
}

void ReadNumberToken(const std::string& text, int32_t& p, RToken1& token) {
  const char* const s = text.c_str();
  int32_t start = p;
  if (s[p - 1] == '$') {
    ++p;
    while (IsHexDigit(s[p - 1])) ++p;
  } else {
    while (IsDigit(s[p - 1]) || s[p - 1] == '.') ++p;
  }
  MakeToken1(token, kTokNumber, text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(p - start)),
             start);
}

void ReadStringToken(const std::string& text, int32_t& p, RToken1& token) {
  int32_t start = p;
  char quote = At(text, p);
  ++p;
  int32_t first = p;
  int32_t length = static_cast<int32_t>(text.size());
  while (p <= length && At(text, p) != quote) ++p;
  std::string contents = text.substr(static_cast<size_t>(first) - 1, static_cast<size_t>(p - first));
  if (p <= length) ++p;  // the closing quote
  MakeToken1(token, kTokString, std::move(contents), start);
}

bool ReadTwoCharSymbol(const std::string& text, int32_t& p, RToken1& token) {
  char a = At(text, p), b = At(text, p + 1);
  if (!MayStartTwoCharSymbol(a)) return false;
  for (const RSymbol& s : kTwoCharSymbols) {
    if (s.text[0] == a && s.text[1] == b) {
      MakeSymbolToken(token, s.kind, std::string_view(s.text, 2), p);
      p += 2;
      return true;
    }
  }
  return false;
}

bool ReadOneCharSymbol(const std::string& text, int32_t& p, RToken1& token) {
  int32_t kind = OneCharSymbolKind(At(text, p));
  if (kind == kTokBad) return false;
  MakeSymbolToken(token, kind, std::string_view(text.data() + p - 1, 1), p);
  ++p;
  return true;
}

}  // namespace

void NextToken(const std::string& text, int32_t& p, RToken1& token) {
  const int32_t length = static_cast<int32_t>(text.size());
  for (;;) {
    if (p < 1) p = 1;  // positions start at 1: nothing before the text is read
    while (p <= length && static_cast<unsigned char>(text[static_cast<size_t>(p) - 1]) <= 32) ++p;
    if (p > length) {
      MakeToken1(token, kTokEnd, std::string(), p);
      return;
    }
    char c = At(text, p);
    if (c == '/' && At(text, p + 1) == '/') {
      while (p <= length && At(text, p) != '\r' && At(text, p) != '\n') ++p;
      ++p;
      continue;
    }
    if (c == '/' && At(text, p + 1) == '*') {
      p += 2;
      while (p <= length && !(At(text, p) == '*' && At(text, p + 1) == '/')) ++p;
      p += 2;
      continue;
    }
    break;
  }
  char c = At(text, p);
  if (c == '_' || IsLetter(c)) return ReadNameToken(text, p, token);
  if (IsDigit(c) || c == '$' || (c == '.' && IsDigit(At(text, p + 1)))) return ReadNumberToken(text, p, token);
  if (c == '\'' || c == '"') return ReadStringToken(text, p, token);
  if (ReadTwoCharSymbol(text, p, token)) return;
  if (ReadOneCharSymbol(text, p, token)) return;
  MakeSymbolToken(token, kTokBad, std::string_view(text.data() + p - 1, 1), p);
  ++p;
}

namespace {

// Tokenizes a text that already ends in the three padding spaces.
bool TokenizePadded(const CCode* code, const std::string& text, RTokenList1& tokens) {
  g_errors.code_error_latched = false;
  tokens.clear();
  // Code has about a token for every two or three characters: reserving
  // that many saves growing a list of thousands of tokens step by step
  // (what a long code's list does not use is never touched).
  tokens.reserve(text.size() / 2 + 8);
  int32_t p = 1;
  for (;;) {
    RToken1& token = tokens.emplace_back();
    NextToken(text, p, token);
    if (token.kind == kTokBad) {
      BuildCompileErrorText(code, token.position, "Unexpected symbol.");
      tokens.pop_back();
      return false;
    }
    if (token.kind == kTokEnd) return true;
  }
}

}  // namespace

bool TokenizeSource(const CCode* code, const std::string& source, RTokenList1& tokens) {
  return TokenizePadded(code, source + "   ", tokens);
}

bool Tokenize(const CCode* code, RTokenList1& tokens) {
  std::string text;
  code->GetSource(text);
  text.append("   ");
  return TokenizePadded(code, text, tokens);
}
