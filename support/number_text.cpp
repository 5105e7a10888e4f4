#include "support/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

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

// The general conversion: to_chars gives printf's digits for every value.
char* formatAny(char* out, double value, int width, int precision, Pad pad,
                std::chars_format form) {
  // The room is enough for every double at the widest precision, so the
  // conversion cannot fail.
  char* end = std::to_chars(out, out + NumberText_maxLength, value, form, precision).ptr;
  // printf fills infinities and NaNs with blanks whatever the flags say.
  return padTo(out, end, width, pad == Pad::Zeros && std::isfinite(value));
}

// The quick conversion of the common case. The value, scaled by a power of
// ten so that the digits to print are its integer part, is rounded to that
// integer in double arithmetic. The scaling errs by less than two units in
// the last place, so the rounding is the exact value's unless the scaled
// value lies that close to a half: those values (the exact ties among them)
// go to the general conversion, as do the values out of the quick range.

// Up to this many digits after the point or after the first digit.
constexpr int quickPrecision = 9;

// The doubles nearest to 10^k for k from -quickPowersBias up, each correctly
// rounded by strtod.
constexpr int quickPowersBias = 310;
struct Powers {
  std::array<double, 2 * quickPowersBias + 1> of;
  Powers() {
    for (int k = -quickPowersBias; k <= quickPowersBias; ++k)
      of[static_cast<size_t>(k + quickPowersBias)] =
          std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
  }
  double operator()(int k) const { return of[static_cast<size_t>(k + quickPowersBias)]; }
};
// Made once before main; never changed.
const Powers powersOfTen;

// Per binade (the exponent field of a normal double): the decimal exponent
// of its lowest value, and the power of ten above that, which may lie inside
// the binade, where the values' decimal exponent goes up by one.
struct Binades {
  std::array<int, 2047> exponent;
  std::array<double, 2047> nextPower;
  Binades() {
    for (int field = 1; field < 2047; ++field) {
      const int e = static_cast<int>(std::floor((field - 1023) * 0.30102999566398120));
      exponent[static_cast<size_t>(field)] = e;
      nextPower[static_cast<size_t>(field)] = e + 1 <= quickPowersBias ? powersOfTen(e + 1) : 0;
    }
  }
};
// Made once before main (after the powers); never changed.
const Binades binades;

constexpr uint64_t exactPowers[] = {1,       10,       100,       1000,       10000,         100000,
                                    1000000, 10000000, 100000000, 1000000000, 10000000000ull};

// The scaled value errs by at most two roundings of half a unit in the last
// place (the power of ten and the product), 2^-52 of its size; the margin is
// sixteen times that.
constexpr double roundingMargin = 0x1p-48;

// The scaled value rounded to the nearest integer, or false when it lies too
// close to a half to tell.
bool roundScaled(double scaled, uint64_t* rounded) {
  // The callers keep the scaled value below 2^41, so the cast truncates it
  // exactly.
  const int64_t whole = static_cast<int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= scaled * roundingMargin) return false;
  *rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` decimal digits of n so that they end at end.
void putDigits(char* end, uint64_t n, int count) {
  for (; count >= 2; count -= 2) {
    const char* pair = digitPairs + 2 * (n % 100);
    n /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (count > 0) *--end = static_cast<char>('0' + n % 10);
}

int digitCount(uint64_t n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// Writes the sign and the padding of a conversion of `length` characters
// (sign included) and returns where its digits begin. The padding is copied
// at its widest and the digits written over the rest: the room of a
// conversion is far wider than any padding.
constexpr char blanks[NumberText_maxWidth + 1] =
    "                                                                ";
constexpr char zeros[NumberText_maxWidth + 1] =
    "0000000000000000000000000000000000000000000000000000000000000000";
static_assert(NumberText_maxLength > NumberText_maxWidth + 1);
char* placeField(char* out, bool negative, int length, int width, Pad pad) {
  const int fill = width > length ? width - length : 0;
  if (pad == Pad::Blanks) {
    std::memcpy(out, blanks, NumberText_maxWidth);
    out += fill;
    if (negative) *out++ = '-';
  } else {
    if (negative) *out++ = '-';
    std::memcpy(out, zeros, NumberText_maxWidth);
    out += fill;
  }
  return out;
}

template <int precision>
char* quickFixed(char* out, double value, int width, Pad pad) {
  constexpr uint64_t unit = exactPowers[precision];
  const double scaled = std::fabs(value) * static_cast<double>(unit);
  // Integers up to 2^40 keep the margin far below one half.
  if (!(scaled < 0x1p40)) return nullptr;
  uint64_t rounded;
  if (!roundScaled(scaled, &rounded)) return nullptr;
  const bool negative = std::signbit(value);
  const uint64_t whole = rounded / unit;
  const int wholeDigits = digitCount(whole);
  char* p = placeField(out, negative, negative + wholeDigits + (precision > 0 ? 1 + precision : 0),
                       width, pad);
  p += wholeDigits;
  putDigits(p, whole, wholeDigits);
  if constexpr (precision > 0) {
    *p++ = '.';
    p += precision;
    putDigits(p, rounded % unit, precision);
  }
  return p;
}

template <int precision>
char* quickExponent(char* out, double value, int width, Pad pad) {
  constexpr uint64_t unit = exactPowers[precision];
  int exponent = 0;
  uint64_t digits = 0;
  if (value != 0) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    // Subnormals are left to the general path.
    if (field == 0) return nullptr;
    exponent = binades.exponent[static_cast<size_t>(field)];
    // The largest exponents are left to the general path too.
    if (exponent < -290 || exponent > 290) return nullptr;
    // The decimal exponent; where the value lies within a unit in the last
    // place of the power of ten, its rounded digits are the same with either
    // exponent, below as 9.99999...e(k-1) rounding up to 1.00000ek.
    const double magnitude = std::fabs(value);
    exponent += magnitude >= binades.nextPower[static_cast<size_t>(field)] ? 1 : 0;
    const double scaled = magnitude * powersOfTen(precision - exponent);
    if (!roundScaled(scaled, &digits)) return nullptr;
    // Rounding up into the next power of ten, as 9.999996 gives 1.00000e+01.
    if (digits == 10 * unit) {
      digits = unit;
      ++exponent;
    }
    if (digits < unit || digits >= 10 * unit) return nullptr;
  }
  const bool negative = std::signbit(value);
  const int exponentDigits = exponent <= -100 || exponent >= 100 ? 3 : 2;
  char* p = placeField(out, negative,
                       negative + 1 + (precision > 0 ? 1 + precision : 0) + 2 + exponentDigits,
                       width, pad);
  *p++ = static_cast<char>('0' + digits / unit);
  if constexpr (precision > 0) {
    *p++ = '.';
    p += precision;
    putDigits(p, digits % unit, precision);
  }
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  p += exponentDigits;
  putDigits(p, static_cast<uint64_t>(exponent < 0 ? -exponent : exponent), exponentDigits);
  return p;
}

using QuickConversion = char* (*)(char*, double, int, Pad);

template <int... precision>
constexpr std::array<QuickConversion, sizeof...(precision)> fixedConversions(
    std::integer_sequence<int, precision...>) {
  return {&quickFixed<precision>...};
}
template <int... precision>
constexpr std::array<QuickConversion, sizeof...(precision)> exponentConversions(
    std::integer_sequence<int, precision...>) {
  return {&quickExponent<precision>...};
}
constexpr auto quickFixedOf =
    fixedConversions(std::make_integer_sequence<int, quickPrecision + 1>());
constexpr auto quickExponentOf =
    exponentConversions(std::make_integer_sequence<int, quickPrecision + 1>());

}  // namespace

char* formatFixed(char* out, double value, int width, int precision, Pad pad) {
  width = limited(width, NumberText_maxWidth);
  precision = limited(precision, NumberText_maxPrecision);
  if (precision <= quickPrecision && std::isfinite(value))
    if (char* end = quickFixedOf[static_cast<size_t>(precision)](out, value, width, pad))
      return end;
  return formatAny(out, value, width, precision, pad, std::chars_format::fixed);
}

char* formatExponent(char* out, double value, int width, int precision, Pad pad) {
  width = limited(width, NumberText_maxWidth);
  precision = limited(precision, NumberText_maxPrecision);
  if (precision <= quickPrecision && std::isfinite(value))
    if (char* end = quickExponentOf[static_cast<size_t>(precision)](out, value, width, pad))
      return end;
  return formatAny(out, value, width, precision, pad, std::chars_format::scientific);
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
