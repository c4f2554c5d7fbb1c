#include "platform/text/cp1252.h"

#include <SDL.h>

#include <cstdint>

namespace platform {
namespace {

// Bytes 0x80 to 0x9F, the only range where Windows-1252 differs from Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The byte of a code point in Windows-1252; -1 when it has none.
int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Reads the UTF-8 character at text[i] into cp: the count of its bytes, 0
// when the bytes there are no character (a stray continuation byte, an
// invalid lead, an overlong form, which could smuggle a control byte) and -1
// when the text ends inside it.
int NextCodePoint(std::string_view text, size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0;
  if (i + extra >= text.size()) return -1;
  cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cont & 0x3F);
  }
  static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  return cp < kLeast[extra] ? 0 : extra + 1;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, Cp1252ToUnicode(c));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const int length = NextCodePoint(text, i, cp);
    if (length < 0) break;  // a sequence cut short at the end
    if (length == 0) {
      ++i;
      continue;
    }
    const int byte = Cp1252Byte(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += size_t(length);
  }
  return out;
}

bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, size_t& bad) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int length = NextCodePoint(text, i, cp);
    const int byte = length > 0 ? Cp1252Byte(cp) : -1;
    if (byte < 0) {
      bad = i;
      return false;
    }
    out += static_cast<char>(byte);
    i += size_t(length);
  }
  return true;
}

bool Utf8ToCp1252Exactly(std::string_view text, std::string& out) {
  size_t bad = 0;
  return Utf8ToCp1252Exactly(text, out, bad);
}

unsigned char Cp1252Upper(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return byte - 0x20;
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return byte - 0x20;  // à..þ, not ÷
  switch (byte) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return byte;
  }
}

// The bytes go in by explicit lengths: they have no terminator, and a
// stateful code page need not end its output with one.
bool ConvertCodePageToUtf8(std::string_view bytes, const std::string& code_page, std::string& out) {
  SDL_iconv_t converter = SDL_iconv_open("UTF-8", code_page.c_str());
  if (converter == reinterpret_cast<SDL_iconv_t>(-1)) return false;
  out.clear();
  const char* in = bytes.data();
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char buffer[256];
    char* to = buffer;
    size_t to_left = sizeof buffer;
    const size_t result = SDL_iconv(converter, &in, &in_left, &to, &to_left);
    out.append(buffer, size_t(to - buffer));
    if (result == SDL_ICONV_EILSEQ) {
      ++in;
      --in_left;
    } else if (result == SDL_ICONV_ERROR || result == SDL_ICONV_EINVAL) {
      break;
    }
  }
  SDL_iconv_close(converter);
  return true;
}

}  // namespace platform
