#include "support/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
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
[[gnu::always_inline]] inline bool roundScaled(double scaled, uint64_t* rounded) {
  // The callers keep the scaled value below 2^41: adding and taking away
  // 2^52 rounds it to an integer, and the difference to it is exact.
  const double nearest = (scaled + 0x1p52) - 0x1p52;
  if (std::fabs(scaled - nearest) >= 0.5 - scaled * roundingMargin) return false;
  *rounded = static_cast<uint64_t>(nearest);
  return true;
}

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` decimal digits of n so that they end at end. The
// callers pass 32-bit numbers where the digits fit, whose divisions by
// constants are quicker.
template <class Unsigned>
[[gnu::always_inline]] inline void putDigits(char* end, Unsigned n, int count) {
  for (; count >= 2; count -= 2) {
    std::memcpy(end - 2, digitPairs + 2 * (n % 100), 2);
    end -= 2;
    n /= 100;
  }
  if (count > 0) *--end = static_cast<char>('0' + n % 10);
}

// The number of decimal digits of n, at least one.
template <class Unsigned>
[[gnu::always_inline]] inline int digitCount(Unsigned n) {
  int count = 1;
  for (Unsigned limit = 10; count < std::numeric_limits<Unsigned>::digits10 + 1 && n >= limit;
       limit *= 10)
    ++count;
  return count;
}

// The narrowest of the two types that holds numbers below 10^digits.
template <int digits>
using DigitsType = std::conditional_t<(digits <= 9), uint32_t, uint64_t>;

// Writes the sign and the padding of a conversion of `length` characters
// (sign included) and returns where its digits begin. The padding is copied
// at the widest the conversion may have (`copied`, at least its width) and
// the digits written over the rest: the room of a conversion is wider than
// any padding.
constexpr char blanks[NumberText_maxWidth + 1] =
    "                                                                ";
constexpr char zeros[NumberText_maxWidth + 1] =
    "0000000000000000000000000000000000000000000000000000000000000000";
static_assert(NumberText_maxLength > NumberText_maxWidth + 1);
template <int copied>
[[gnu::always_inline]] inline char* placeField(char* out, bool negative, int length, int width,
                                               Pad pad) {
  static_assert(copied <= NumberText_maxWidth);
  const int fill = width > length ? width - length : 0;
  if (pad == Pad::Blanks) {
    std::memcpy(out, blanks, copied);
    out += fill;
    if (negative) *out++ = '-';
  } else {
    if (negative) *out++ = '-';
    std::memcpy(out, zeros, copied);
    out += fill;
  }
  return out;
}

// The digits of a finite value's "%.Pf" conversion: its magnitude times
// 10^precision rounded to an integer; false where the quick way cannot tell
// the rounding or the value is too large for it.
template <int precision>
[[gnu::always_inline]] inline bool quickFixedDigits(double value, uint64_t* rounded) {
  const double scaled = std::fabs(value) * static_cast<double>(exactPowers[precision]);
  // Integers up to 2^40 keep the margin far below one half.
  if (!(scaled < 0x1p40)) return false;
  return roundScaled(scaled, rounded);
}

template <int precision, int copied>
[[gnu::always_inline]] inline char* writeFixed(char* out, bool negative, uint64_t rounded,
                                               int width, Pad pad) {
  constexpr uint64_t unit = exactPowers[precision];
  // The rounded value is below 2^40, so its whole part has at most 13 - precision digits.
  const auto whole = static_cast<DigitsType<13 - precision>>(rounded / unit);
  const int wholeDigits = digitCount(whole);
  char* p = placeField<copied>(
      out, negative, negative + wholeDigits + (precision > 0 ? 1 + precision : 0), width, pad);
  p += wholeDigits;
  putDigits(p, whole, wholeDigits);
  if constexpr (precision > 0) {
    *p++ = '.';
    p += precision;
    putDigits(p, static_cast<DigitsType<precision>>(rounded - whole * unit), precision);
  }
  return p;
}

template <int precision>
char* quickFixed(char* out, double value, int width, Pad pad) {
  uint64_t rounded;
  if (!quickFixedDigits<precision>(value, &rounded)) return nullptr;
  return writeFixed<precision, NumberText_maxWidth>(out, std::signbit(value), rounded, width, pad);
}

// The digits and the decimal exponent of a finite value's "%.Pe"
// conversion; false where the quick way cannot tell them.
template <int precision>
[[gnu::always_inline]] inline bool quickExponentDigits(double value, uint64_t* digits,
                                                       int* exponent) {
  constexpr uint64_t unit = exactPowers[precision];
  *exponent = 0;
  *digits = 0;
  if (value == 0) return true;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  // Subnormals are left to the general path, as are infinities and NaNs.
  if (field == 0 || field == 0x7ff) return false;
  int e = binades.exponent[static_cast<size_t>(field)];
  // The largest exponents are left to the general path too.
  if (e < -290 || e > 290) return false;
  // The decimal exponent; where the value lies within a unit in the last
  // place of the power of ten, its rounded digits are the same with either
  // exponent, below as 9.99999...e(k-1) rounding up to 1.00000ek.
  const double magnitude = std::fabs(value);
  e += magnitude >= binades.nextPower[static_cast<size_t>(field)] ? 1 : 0;
  const double scaled = magnitude * powersOfTen(precision - e);
  uint64_t d;
  if (!roundScaled(scaled, &d)) return false;
  // Rounding up into the next power of ten, as 9.999996 gives 1.00000e+01.
  if (d == 10 * unit) {
    d = unit;
    ++e;
  }
  if (d < unit || d >= 10 * unit) return false;
  *digits = d;
  *exponent = e;
  return true;
}

template <int precision, int copied>
[[gnu::always_inline]] inline char* writeExponent(char* out, bool negative, uint64_t digits,
                                                  int exponent, int width, Pad pad) {
  constexpr uint64_t unit = exactPowers[precision];
  const int exponentDigits = exponent <= -100 || exponent >= 100 ? 3 : 2;
  char* p = placeField<copied>(
      out, negative, negative + 1 + (precision > 0 ? 1 + precision : 0) + 2 + exponentDigits, width,
      pad);
  // The digits are below 10^(precision + 1).
  const auto d = static_cast<DigitsType<precision + 1>>(digits);
  const auto first = static_cast<DigitsType<precision + 1>>(d / unit);
  *p++ = static_cast<char>('0' + first);
  if constexpr (precision > 0) {
    *p++ = '.';
    p += precision;
    putDigits(p, d - first * unit, precision);
  }
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  p += exponentDigits;
  putDigits(p, static_cast<uint32_t>(exponent < 0 ? -exponent : exponent), exponentDigits);
  return p;
}

template <int precision>
char* quickExponent(char* out, double value, int width, Pad pad) {
  uint64_t digits;
  int exponent;
  if (!quickExponentDigits<precision>(value, &digits, &exponent)) return nullptr;
  return writeExponent<precision, NumberText_maxWidth>(out, std::signbit(value), digits, exponent,
                                                       width, pad);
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

// The pixel line's conversions of single-precision values, each written
// the quick way where that is certain to give snprintf's text and by the
// general conversions elsewhere. A float is exact as a double, so the
// rounding of the scaled value errs no more than in the double conversions
// and the same rounding, with its margin, keeps the near halves out.

// Per binade of the float exponent field: the decimal exponent of its lowest
// value, the power of ten above it (where the decimal exponent goes up by
// one, maybe inside the binade), and the scales that take a value of each
// exponent to six significant digits before the point.
struct FloatBinade {
  double nextPower;
  double scale;      // 10^(5 - exponent)
  double nextScale;  // 10^(4 - exponent)
  int exponent;
};
struct FloatBinades {
  std::array<FloatBinade, 255> of;
  FloatBinades() {
    of[0] = {0, 0, 0, 0};
    for (int field = 1; field < 255; ++field) {
      const int e = static_cast<int>(std::floor((field - 127) * 0.30102999566398120));
      of[static_cast<size_t>(field)] = {powersOfTen(e + 1), powersOfTen(5 - e), powersOfTen(4 - e),
                                        e};
    }
  }
};
// Made once before main (after the powers); never changed.
const FloatBinades floatBinades;

// "%011.5e": every finite value has at least eleven characters, so the
// width never pads them.
[[gnu::always_inline]] inline char* pixelExponent(char* out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t field = (bits >> 23) & 0xff;
  // Zeros, subnormals, infinities and NaNs take the general way.
  if (field == 0 || field == 0xff) return formatExponent(out, value, 11, 5, Pad::Zeros);
  const FloatBinade& binade = floatBinades.of[field];
  const double magnitude = std::fabs(static_cast<double>(value));
  const bool next = magnitude >= binade.nextPower;
  int exponent = binade.exponent + (next ? 1 : 0);
  uint64_t rounded;
  if (!roundScaled(magnitude * (next ? binade.nextScale : binade.scale), &rounded))
    return formatExponent(out, value, 11, 5, Pad::Zeros);
  uint32_t digits = static_cast<uint32_t>(rounded);
  // Rounding up into the next power of ten, as 9.999996 gives 1.00000e+01.
  if (digits == 1000000) {
    digits = 100000;
    ++exponent;
  }
  if (digits < 100000 || digits > 999999) return formatExponent(out, value, 11, 5, Pad::Zeros);
  if (bits >> 31) *out++ = '-';
  const uint32_t first = digits / 100000;
  const uint32_t rest = digits - first * 100000;
  const uint32_t high = rest / 1000;
  const uint32_t low = rest - high * 1000;
  const uint32_t middle = low / 10;
  out[0] = static_cast<char>('0' + first);
  out[1] = '.';
  std::memcpy(out + 2, digitPairs + 2 * high, 2);
  std::memcpy(out + 4, digitPairs + 2 * middle, 2);
  out[6] = static_cast<char>('0' + (low - middle * 10));
  out[7] = 'e';
  // A float's decimal exponent has two digits.
  out[8] = exponent < 0 ? '-' : '+';
  std::memcpy(out + 9, digitPairs + 2 * static_cast<uint32_t>(exponent < 0 ? -exponent : exponent),
              2);
  return out + 11;
}

// "%08.4f": a value from 0 to below 1000 gives three digits (zeros before
// a shorter whole part), the point and four digits.
[[gnu::always_inline]] inline char* pixelFixed(char* out, float value) {
  const double scaled = std::fabs(static_cast<double>(value)) * 10000.0;
  uint64_t rounded;
  // Infinities and NaNs fail the range test.
  if (!(scaled < 0x1p40) || !roundScaled(scaled, &rounded))
    return formatFixed(out, value, 8, 4, Pad::Zeros);
  const bool negative = std::signbit(value);
  if (negative || rounded >= 10000000)
    return writeFixed<4, 8>(out, negative, rounded, 8, Pad::Zeros);
  const auto n = static_cast<uint32_t>(rounded);
  const uint32_t whole = n / 10000;
  const uint32_t fraction = n - whole * 10000;
  const uint32_t hundreds = whole / 100;
  const uint32_t fractionHigh = fraction / 100;
  out[0] = static_cast<char>('0' + hundreds);
  std::memcpy(out + 1, digitPairs + 2 * (whole - hundreds * 100), 2);
  out[3] = '.';
  std::memcpy(out + 4, digitPairs + 2 * fractionHigh, 2);
  std::memcpy(out + 6, digitPairs + 2 * (fraction - fractionHigh * 100), 2);
  return out + 8;
}

}  // namespace

char* formatPixelLine(char* out, float wavelength, float value, float error1, float error2,
                      int flag) {
  out = pixelFixed(out, wavelength);
  *out++ = ' ';
  out = pixelExponent(out, value);
  *out++ = ' ';
  out = pixelExponent(out, error1);
  *out++ = ' ';
  out = pixelExponent(out, error2);
  *out++ = ' ';
  if (flag >= 0 && flag <= 9)
    *out++ = static_cast<char>('0' + flag);
  else
    out = formatInteger(out, flag, 1, Pad::Zeros);
  *out++ = '\n';
  return out;
}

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
