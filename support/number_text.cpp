#include "support/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Widens the conversion [begin, end) to width characters in place: blanks
// before it, or zeros between its sign and its digits.
char* padTo(char* begin, char* end, int width, bool zeros) {
  const ptrdiff_t length = end - begin;
  if (length >= width) return end;
  const size_t fill = static_cast<size_t>(width - length);
  char* from = zeros && *begin == '-' ? begin + 1 : begin;
  std::memmove(from + fill, from, static_cast<size_t>(end - from));
  std::memset(from, zeros ? '0' : ' ', fill);
  return begin + width;
}

int limited(int value, int limit) { return std::clamp(value, 0, limit); }

char* formatFloating(char* out, double value, int width, int precision, Pad pad,
                     std::chars_format form) {
  // The room is enough for every double at the widest precision, so the
  // conversion cannot fail.
  char* end = std::to_chars(out, out + NumberText_maxLength, value, form,
                            limited(precision, NumberText_maxPrecision))
                  .ptr;
  // printf fills infinities and NaNs with blanks whatever the flags say.
  return padTo(out, end, limited(width, NumberText_maxWidth),
               pad == Pad::Zeros && std::isfinite(value));
}

}  // namespace

char* formatFixed(char* out, double value, int width, int precision, Pad pad) {
  return formatFloating(out, value, width, precision, pad, std::chars_format::fixed);
}

char* formatExponent(char* out, double value, int width, int precision, Pad pad) {
  return formatFloating(out, value, width, precision, pad, std::chars_format::scientific);
}

char* formatInteger(char* out, long value, int width, Pad pad) {
  char* end = std::to_chars(out, out + NumberText_maxLength, value).ptr;
  return padTo(out, end, limited(width, NumberText_maxWidth), pad == Pad::Zeros);
}

void TextOut__flush(TextOut* out) {
  if (out->length > 0) std::fwrite(out->text, 1, out->length, out->stream);
  out->length = 0;
}

void TextOut__text(TextOut* out, const char* text, int width) {
  size_t length = std::strlen(text);
  const size_t field = static_cast<size_t>(limited(width, NumberText_maxWidth));
  for (size_t fill = field > length ? field - length : 0; fill > 0; --fill) TextOut__char(out, ' ');
  while (length > 0) {
    if (out->length == TextOut_capacity) TextOut__flush(out);
    const size_t n = std::min(length, TextOut_capacity - out->length);
    std::memcpy(out->text + out->length, text, n);
    out->length += n;
    text += n;
    length -= n;
  }
}
