// The number formatter against snprintf: the same conversion of the same
// value must give the same bytes, for random bit patterns of doubles and
// floats, exact decimal ties, every power of ten and its neighbours, and the
// edge values (zeros, subnormals, the largest values, infinities, NaNs).
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/number_text.h"
#include "tests/common/written_text.h"

// How many values each random family draws (fewer in the sanitizer build,
// where every conversion is many times slower).
#ifndef NUMBER_TEXT_RANDOM_VALUES
#define NUMBER_TEXT_RANDOM_VALUES 800000
#endif

namespace {

constexpr size_t randomValues = NUMBER_TEXT_RANDOM_VALUES;

struct Conversion {
  char kind;  // 'f' or 'e'
  int width;
  int precision;
  Pad pad;
};

// The floating conversions of the large outputs' lines.
const Conversion lineConversions[] = {
    {'f', 8, 4, Pad::Zeros},  {'e', 11, 5, Pad::Zeros},  {'f', 10, 5, Pad::Blanks},
    {'f', 6, 4, Pad::Zeros},  {'f', 6, 2, Pad::Blanks},  {'f', 5, 2, Pad::Blanks},
    {'f', 7, 5, Pad::Blanks}, {'f', 12, 6, Pad::Blanks},
};

std::string formatString(const Conversion& c) {
  char format[32];
  std::snprintf(format, sizeof format, "%%%s%d.%d%c", c.pad == Pad::Zeros ? "0" : "", c.width,
                c.precision, c.kind);
  return format;
}

std::string printed(const Conversion& c, double value) {
  char text[NumberText_maxLength + 1];
  const int n = std::snprintf(text, sizeof text, formatString(c).c_str(), value);
  return std::string(text, static_cast<size_t>(n));
}

std::string ours(const Conversion& c, double value) {
  char text[NumberText_maxLength];
  char* end = c.kind == 'f' ? formatFixed(text, value, c.width, c.precision, c.pad)
                            : formatExponent(text, value, c.width, c.precision, c.pad);
  return std::string(text, static_cast<size_t>(end - text));
}

std::string bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// Compares every value under every conversion; reports the first few
// differences in full and counts the rest.
void expectSame(const std::vector<double>& values, const std::vector<Conversion>& conversions) {
  size_t differences = 0;
  for (const Conversion& c : conversions) {
    for (double v : values) {
      const std::string want = printed(c, v);
      const std::string got = ours(c, v);
      if (want != got && ++differences <= 10)
        ADD_FAILURE() << formatString(c) << " of " << bitsOf(v) << ": snprintf \"" << want
                      << "\", formatter \"" << got << "\"";
    }
  }
  EXPECT_EQ(differences, 0u);
}

std::vector<Conversion> lineSet() {
  return {std::begin(lineConversions), std::end(lineConversions)};
}

double fromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

float floatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

const double inf = std::numeric_limits<double>::infinity();

// Values at the edges: signed zeros, the subnormal and normal limits of both
// widths, infinities, NaNs of both signs and with payloads, and values whose
// rounding carries into a new leading digit.
std::vector<double> edgeValues() {
  std::vector<double> v = {
      0.0, -0.0, DBL_TRUE_MIN, DBL_MIN - DBL_TRUE_MIN, DBL_MIN, DBL_MAX, FLT_TRUE_MIN, FLT_MIN,
      FLT_MAX, inf, std::nan(""), fromBits(0x7ff0000000000001ull), fromBits(0x7fffffffffffffffull),
      static_cast<double>(std::numeric_limits<float>::quiet_NaN()),
      // Carries into the next power of ten, in both conversions.
      9.99995, 99.99995, 999.99995, 9999.99995, 0.99995, 0.999995, 9.999995, 9.9999995, 9.999995e99,
      9.999995e-100, 9.999995e100, 9.999995e-101, 9.999995e307, 9.999995e-308, 999999.9999995,
      99999.999995, 0.000005, 0.00005, 0.005, 0.0000049999, 1e-5, 1e-6,
      // Exact ties at the last kept digit.
      0.5, 1.5, 2.5, 0.125, 0.375, 0.03125, 0.00005 * 2, 1.0000500000000000611, 2.675, 1.03125,
      1.09375, 0.0009765625, 12345.678950000000521, 3.4028234663852886e38,
      // Every number of digits before the point.
      1.0, 12.0, 123.0, 1234.0, 12345.0, 123456.0, 1234567.0, 12345678.0, 1e15, 1e16, 1e17, 1e22,
      1e23, 1e100, 1e200, 1e300, 1e-300, 1e-320, 4.9e-324};
  const size_t given = v.size();
  for (size_t i = 0; i < given; ++i) v.push_back(-v[i]);
  return v;
}

TEST(NumberText, EdgeValuesInTheLinesConversions) { expectSame(edgeValues(), lineSet()); }

// Every width, precision and flag the formatter takes, on the edge values:
// widths narrower than the number, and wider than the non-finite texts.
TEST(NumberText, EdgeValuesInEveryWidthAndPrecision) {
  std::vector<Conversion> all;
  for (char kind : {'f', 'e'})
    for (int width : {0, 1, 2, 4, 5, 7, 8, 11, 13, 20, 40})
      for (int precision = 0; precision <= NumberText_maxPrecision; ++precision)
        for (Pad pad : {Pad::Blanks, Pad::Zeros}) all.push_back({kind, width, precision, pad});
  expectSame(edgeValues(), all);
}

// Each power of ten of the double range, and the doubles just below and
// above it: the boundaries where the number of digits or the exponent
// changes, subnormals included.
TEST(NumberText, PowersOfTenAndTheirNeighbours) {
  std::vector<double> v;
  for (int e = -323; e <= 308; ++e) {
    const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, inf)}) {
      v.push_back(x);
      v.push_back(-x);
      // And the halves where a conversion rounds up into the next power.
      v.push_back(x * 0.999995);
      v.push_back(x * 9.999995);
    }
  }
  expectSame(v, lineSet());
}

// Each value under the pixel line's exponent form and under one of the
// lines' conversions in turn.
void expectSameInTurn(const std::vector<double>& values) {
  std::vector<double> share[std::size(lineConversions)];
  for (size_t i = 0; i < values.size(); ++i)
    share[i % std::size(lineConversions)].push_back(values[i]);
  expectSame(values, {{'e', 11, 5, Pad::Zeros}});
  for (size_t k = 0; k < std::size(lineConversions); ++k)
    expectSame(share[k], {lineConversions[k]});
}

TEST(NumberText, RandomDoubleBitPatterns) {
  std::mt19937_64 random(20261226);
  std::vector<double> v(randomValues);
  for (double& x : v) x = fromBits(random());
  // %f of a random double has mostly hundreds of digits; the exponent form
  // covers every magnitude, the fixed forms take a share of the values.
  expectSame(v, {{'e', 11, 5, Pad::Zeros}});
  v.resize(v.size() / 16);
  expectSame(v, {{'f', 8, 4, Pad::Zeros}, {'f', 6, 2, Pad::Blanks}});
}

TEST(NumberText, RandomFloatBitPatterns) {
  std::mt19937 random(1226);
  std::vector<double> v(randomValues);
  for (double& x : v) x = floatFromBits(static_cast<uint32_t>(random()));
  expectSameInTurn(v);
}

// Values of the size the outputs hold (wavelengths, radiances, angles) and
// multiples of small powers of two, which put exact ties at the rounded
// digit.
TEST(NumberText, TypicalMagnitudesAndExactTies) {
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> exponent(-12.0, 16.0);
  std::vector<double> v;
  v.reserve(randomValues);
  for (size_t i = 0; i < randomValues / 2; ++i) {
    const double x = std::pow(10.0, exponent(random));
    v.push_back(i % 2 == 0 ? x : -x);
  }
  for (size_t i = 0; v.size() < randomValues; ++i) {
    const int k = static_cast<int>(i % 24);
    const double m = static_cast<double>(random() % (uint64_t{1} << 30));
    v.push_back(std::ldexp(m, -k));
  }
  expectSameInTurn(v);
}

// Values a few units in the last place from a half of the last printed
// digit, where the rounding is hardest to decide: for every conversion of
// the lines, numbers k.5 units of that digit and their neighbours.
TEST(NumberText, NearHalvesOfTheLastDigit) {
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> exponent(-300, 300);
  const size_t centres = randomValues / 64;
  for (const Conversion& c : lineConversions) {
    std::vector<double> v;
    for (size_t i = 0; i < centres; ++i) {
      double centre;
      if (c.kind == 'e') {
        // A mantissa of precision + 1 digits and a half, at any exponent.
        const double unit = std::pow(10.0, c.precision);
        const double digits =
            unit + static_cast<double>(random() % static_cast<uint64_t>(9 * unit));
        centre = (digits + 0.5) / unit * std::pow(10.0, exponent(random));
      } else {
        const double unit = std::pow(10.0, c.precision);
        centre = (static_cast<double>(random() % 100000000) + 0.5) / unit;
      }
      double below = centre, above = centre;
      v.push_back(centre);
      for (int step = 0; step < 3; ++step) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, inf);
        v.push_back(below);
        v.push_back(above);
      }
    }
    expectSame(v, {c});
  }
}

TEST(NumberText, Integers) {
  std::vector<long> v = {0,    1,    -1,    9,     10,     -10,     99,      999,      1000,
                         -999, 9999, 10000, 32767, -32768, INT_MAX, INT_MIN, LONG_MAX, LONG_MIN};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    v.push_back(static_cast<long>(random()));
    v.push_back(static_cast<long>(random() % 20000) - 10000);
  }
  size_t differences = 0;
  for (int width : {0, 1, 2, 4, 5, 12, 30})
    for (Pad pad : {Pad::Blanks, Pad::Zeros})
      for (long x : v) {
        char format[16];
        std::snprintf(format, sizeof format, "%%%s%dld", pad == Pad::Zeros ? "0" : "", width);
        char want[64];
        std::snprintf(want, sizeof want, format, x);
        char got[NumberText_maxLength];
        const std::string ourText(got,
                                  static_cast<size_t>(formatInteger(got, x, width, pad) - got));
        if (ourText != want && ++differences <= 10)
          ADD_FAILURE() << format << " of " << x << ": \"" << want << "\" vs \"" << ourText << "\"";
      }
  EXPECT_EQ(differences, 0u);
}

// The pixel line written in one pass against snprintf of the whole line:
// each value is taken in turn as the wavelength, the value and both errors,
// with flags of one digit, negative and wide.
void expectSamePixelLines(const std::vector<float>& values) {
  const int flags[] = {0, 3, 9, 1, -1, 10, 12345, INT_MIN, INT_MAX, 0, 0, 0};
  const size_t n = values.size();
  size_t differences = 0;
  for (size_t i = 0; i < n; ++i) {
    const float w = values[i], v = values[(i + 1) % n], e1 = values[(i + 2) % n],
                e2 = values[(i + 3) % n];
    const int flag = flags[i % std::size(flags)];
    char want[4 * NumberText_maxLength];
    const int length = std::snprintf(want, sizeof want, "%08.4f %011.5e %011.5e %011.5e %01d\n", w,
                                     v, e1, e2, flag);
    char got[NumberText_pixelLineRoom];
    const char* end = formatPixelLine(got, w, v, e1, e2, flag);
    const std::string ourText(got, static_cast<size_t>(end - got));
    if (ourText != std::string(want, static_cast<size_t>(length)) && ++differences <= 10)
      ADD_FAILURE() << "line of " << bitsOf(w) << " " << bitsOf(v) << " " << bitsOf(e1) << " "
                    << bitsOf(e2) << " " << flag << ": snprintf \"" << want << "\", formatter \""
                    << ourText << "\"";
  }
  EXPECT_EQ(differences, 0u);
}

std::vector<float> asFloats(const std::vector<double>& values) {
  std::vector<float> v;
  for (double x : values) v.push_back(static_cast<float>(x));
  return v;
}

// The edge values as floats (the doubles beyond the float range become
// infinities and zeros), the float limits and the values whose rounding
// carries into a new digit, with their neighbouring floats.
TEST(NumberText, PixelLineOfEdgeValues) {
  std::vector<float> v = asFloats(edgeValues());
  for (float x : {FLT_TRUE_MIN, FLT_MIN, FLT_MAX, 9.999995e+10f, 9.9999949e+10f, 9.999995e-10f,
                  999.99995f, 99.99995f, 9.99995f, 0.99995f, 0.00005f, 1000005.0f, 999999.5f,
                  9999995.0f, 1.0e8f, 1.1e8f, 1.0995116e12f}) {
    for (float y : {x, std::nextafter(x, 0.0f), std::nextafter(x, INFINITY)}) {
      v.push_back(y);
      v.push_back(-y);
    }
  }
  expectSamePixelLines(v);
}

TEST(NumberText, PixelLineOfRandomFloatBitPatterns) {
  std::mt19937 random(2407);
  std::vector<float> v(randomValues);
  for (float& x : v) x = floatFromBits(static_cast<uint32_t>(random()));
  expectSamePixelLines(v);
}

// Wavelengths, radiances and errors of the sizes the spectra hold, of both
// signs, and multiples of small powers of two with exact ties at the
// rounded digit of either conversion.
TEST(NumberText, PixelLineOfTypicalMagnitudesAndExactTies) {
  std::mt19937_64 random(2408);
  std::uniform_real_distribution<double> exponent(-12.0, 16.0);
  std::uniform_real_distribution<double> wavelength(-50.0, 1200.0);
  std::vector<float> v;
  for (size_t i = 0; i < randomValues / 4; ++i) {
    const double x = std::pow(10.0, exponent(random));
    v.push_back(static_cast<float>(wavelength(random)));
    v.push_back(static_cast<float>(i % 3 == 0 ? -x : x));
  }
  for (size_t i = 0; v.size() < randomValues; ++i) {
    const int k = static_cast<int>(i % 24);
    const double m = static_cast<double>(random() % (uint64_t{1} << 24));
    v.push_back(static_cast<float>(std::ldexp(m, -k)));
  }
  std::shuffle(v.begin(), v.end(), random);
  expectSamePixelLines(v);
}

// The floats nearest to a half of the last printed digit and their
// neighbours: k.5 units of the fourth decimal for the wavelength, six digits
// and a half at any float exponent for the exponent form.
TEST(NumberText, PixelLineNearHalvesOfTheLastDigit) {
  std::mt19937_64 random(2409);
  std::uniform_int_distribution<int> exponent(-38, 38);
  std::vector<float> v;
  for (size_t i = 0; i < randomValues / 16; ++i) {
    const double fixedCentre = (static_cast<double>(random() % 20000000) + 0.5) / 10000.0;
    const double digits = 100000.0 + static_cast<double>(random() % 900000);
    const double exponentCentre = (digits + 0.5) / 100000.0 * std::pow(10.0, exponent(random));
    for (double centre : {fixedCentre, exponentCentre}) {
      float below = static_cast<float>(centre), above = below;
      v.push_back(below);
      for (int step = 0; step < 2; ++step) {
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, INFINITY);
        v.push_back(below);
        v.push_back(above);
      }
    }
  }
  std::shuffle(v.begin(), v.end(), random);
  expectSamePixelLines(v);
}

// Lines gathered in a TextOut reach the stream as fprintf would have put
// them there, also across many flushes and with a text longer than the
// gathering room.
TEST(NumberText, TextOutWritesWhatFprintfWrites) {
  std::mt19937 random(3);
  std::vector<float> values(4 * 3000);
  for (float& x : values) x = floatFromBits(static_cast<uint32_t>(random()));
  const std::string longText(TextOut_capacity * 2 + 17, 'x');
  const auto withPrintf = [&](FILE* stream) {
    std::fprintf(stream, "%2s|%2s|%s\n", "a", "Band 1a", longText.c_str());
    for (size_t i = 0; i < values.size(); i += 4)
      std::fprintf(stream, "%08.4f %011.5e %011.5e %011.5e %01d\n", values[i], values[i + 1],
                   values[i + 2], values[i + 3], static_cast<int>(i % 3) - 1);
  };
  const auto withFormatter = [&](FILE* stream) {
    TextOut out;
    TextOut__start(&out, stream);
    TextOut__text(&out, "a", 2);
    TextOut__char(&out, '|');
    TextOut__text(&out, "Band 1a", 2);
    TextOut__char(&out, '|');
    TextOut__text(&out, longText.c_str());
    TextOut__char(&out, '\n');
    for (size_t i = 0; i < values.size(); i += 4) {
      TextOut__fixed(&out, values[i], 8, 4, Pad::Zeros);
      for (size_t k = 1; k < 4; ++k) {
        TextOut__char(&out, ' ');
        TextOut__exponent(&out, values[i + k], 11, 5, Pad::Zeros);
      }
      TextOut__char(&out, ' ');
      TextOut__integer(&out, static_cast<int>(i % 3) - 1, 1, Pad::Zeros);
      TextOut__char(&out, '\n');
    }
    TextOut__flush(&out);
  };
  const std::string want = textOf(withPrintf);
  ASSERT_GT(want.size(), 4 * TextOut_capacity);
  EXPECT_TRUE(textOf(withFormatter) == want);
}

// A stream that refuses the text shows it in its error indicator after the
// flush, as after fprintf.
TEST(NumberText, WriteErrorShowsInTheStream) {
  FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  TextOut out;
  TextOut__start(&out, stream);
  TextOut__fixed(&out, 1.0, 8, 4, Pad::Zeros);
  TextOut__flush(&out);
  EXPECT_TRUE(std::ferror(stream));
  std::fclose(stream);
}

}  // namespace
