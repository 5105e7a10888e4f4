/*
 * Formats text in two passes, one measuring and one writing, and fills fixed fields that get no
 * terminator.
 */
#include "support/text.h"

#include <cstdio>
#include <cstring>
#include <vector>

std::string vstrfmt(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up its list, so it runs on a copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string strfmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = vstrfmt(format, args);
  va_end(args);
  return out;
}

void copyBlankPadded(char* field, size_t length, const char* text, size_t from) {
  const size_t given = text == nullptr ? 0 : strnlen(text, from + length);
  // With from 2, length 5 and "abcd", n is 2 and three blanks follow.
  const size_t n = given > from ? given - from : 0;
  if (n > 0) std::memcpy(field, text + from, n);
  std::memset(field + n, ' ', length - n);
}
