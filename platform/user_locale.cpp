/*
 * Gives the user's decimal separator from the environment's numeric locale, read through a
 * locale_t of its own. It is cached after the first read, or after SetUserDecimalSeparator sets
 * one; an empty one makes the next call read the locale again.
 */
#include "platform/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/ui/cp1252.h"

namespace platform {
namespace {

struct LocaleCache {
  bool read = false;
  std::string separator = ".";
};

LocaleCache& Cache() {
  static LocaleCache cache;
  return cache;
}

std::string ReadSeparator(const std::string& name) {
  locale_t loc = newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t(0));
  // "." when the locale cannot be opened.
  if (loc == locale_t(0)) return ".";
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // Game texts are single bytes in Windows-1252.
  std::string separator = (radix != nullptr && *radix != '\0') ? ui::Utf8ToCp1252(radix) : ".";
  freelocale(loc);
  return separator;
}

}  // namespace

std::string UserDecimalSeparator() {
  LocaleCache& cache = Cache();
  if (!cache.read) {
    cache.separator = ReadSeparator("");
    cache.read = true;
  }
  return cache.separator;
}

void SetUserDecimalSeparator(const std::string& separator) {
  Cache().separator = separator;
  Cache().read = !separator.empty();
}

}  // namespace platform
