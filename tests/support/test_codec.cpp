#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "support/codec.h"

namespace {

// The bytes stand in stored order and carry one expected value per order: 80 00 is 0x8000 = -32768
// read as Sun, but 0x0080 = 128 read as Dec.
struct ShortCase {
  unsigned char b[2];
  int16_t sun;
  int16_t dec;
};

TEST(Codec, Shorts) {
  const ShortCase cases[] = {
      {{0xFF, 0xFE}, -2, -257}, {{0x80, 0x00}, -32768, 128}, {{0xFE, 0xFF}, -257, -2},
      {{0x01, 0x02}, 258, 513}, {{0x7F, 0xFF}, 32767, -129},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SunShort2Short(c.b), c.sun) << int(c.b[0]) << " " << int(c.b[1]);
    EXPECT_EQ(DecShort2Short(c.b), c.dec) << int(c.b[0]) << " " << int(c.b[1]);
  }
}

TEST(Codec, Longs) {
  const unsigned char a[] = {0x00, 0x00, 0x01, 0x00};
  const unsigned char b[] = {0x00, 0x01, 0x00, 0x00};
  const unsigned char c[] = {0xFF, 0xFF, 0xFF, 0xFE};
  const unsigned char d[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(SunLong2Long(a), 256);
  EXPECT_EQ(DecLong2Long(a), 65536);
  EXPECT_EQ(DecLong2Long(b), 256);
  EXPECT_EQ(SunLong2Long(b), 65536);
  EXPECT_EQ(SunLong2Long(c), -2);
  // Dec order reads FF FF FF FE as 0xFEFFFFFF, which is -(0x01000001) = -16777217.
  EXPECT_EQ(DecLong2Long(c), -16777217);
  EXPECT_EQ(SunLong2Long(d), 0x12345678);
  EXPECT_EQ(DecLong2Long(d), 0x78563412);
  EXPECT_EQ(static_cast<uint32_t>(SunLong2Long(c)), 0xFFFFFFFEu);
}

struct FloatCase {
  unsigned char b[4];
  float value;
};

// Expected values follow from the IEEE bits. For 3E 20 00 00 the exponent field is 124, giving
// 2^-3, and the fraction is 0.25, so the value is 1.25 * 0.125 = 0.15625.
TEST(Codec, Floats) {
  const FloatCase cases[] = {
      {{0x3F, 0x80, 0x00, 0x00}, 1.0f},
      {{0xC0, 0x00, 0x00, 0x00}, -2.0f},
      {{0x00, 0x00, 0x00, 0x00}, 0.0f},
      {{0x7F, 0x80, 0x00, 0x00}, std::numeric_limits<float>::infinity()},
      {{0xFF, 0x80, 0x00, 0x00}, -std::numeric_limits<float>::infinity()},
      {{0x00, 0x00, 0x00, 0x01}, std::numeric_limits<float>::denorm_min()},
      {{0x00, 0x80, 0x00, 0x00}, std::numeric_limits<float>::min()},
      {{0x3E, 0x20, 0x00, 0x00}, 0.15625f},
      {{0x42, 0xF6, 0xE9, 0x79}, 123.456f},
  };
  for (const auto& c : cases) EXPECT_EQ(SunFloat2Float(c.b), c.value) << c.value;

  const unsigned char negZero[] = {0x80, 0x00, 0x00, 0x00};
  const float nz = SunFloat2Float(negZero);
  EXPECT_EQ(nz, 0.0f);
  // Negative zero compares equal to 0.0, so only the sign bit shows that the top bit was kept.
  EXPECT_TRUE(std::signbit(nz));
  const unsigned char nan[] = {0x7F, 0xC0, 0x00, 0x00};
  EXPECT_TRUE(std::isnan(SunFloat2Float(nan)));
  // The smallest subnormal is 2^-149.
  const unsigned char sub[] = {0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(SunFloat2Float(sub), std::ldexp(1.0f, -149));
}

TEST(Codec, Doubles) {
  const unsigned char one[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  const unsigned char zero[8] = {0};
  const unsigned char negZero[] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  const unsigned char minusInf[] = {0xFF, 0xF0, 0, 0, 0, 0, 0, 0};
  const unsigned char third[] = {0x3F, 0xD5, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
  const unsigned char sub[] = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(SunDouble2Double(one), 1.0);
  EXPECT_EQ(SunDouble2Double(zero), 0.0);
  EXPECT_FALSE(std::signbit(SunDouble2Double(zero)));
  EXPECT_TRUE(std::signbit(SunDouble2Double(negZero)));
  EXPECT_EQ(SunDouble2Double(minusInf), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(SunDouble2Double(third), 1.0 / 3.0);
  EXPECT_EQ(SunDouble2Double(sub), std::numeric_limits<double>::denorm_min());
}

TEST(Codec, EncodersLayBytesInStoredOrder) {
  auto bytesOf = [](auto v) {
    // The string is sized from the value, so zero bytes count in the comparison; the expected
    // strings pass a length for the same reason, as a literal would otherwise end at its first
    // zero byte.
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
  };
  EXPECT_EQ(bytesOf(Short2SunShort(0x1234)), std::string("\x12\x34", 2));
  EXPECT_EQ(bytesOf(Short2DecShort(0x1234)), std::string("\x34\x12", 2));
  EXPECT_EQ(bytesOf(Long2SunLong(1)), std::string("\x00\x00\x00\x01", 4));
  EXPECT_EQ(bytesOf(Long2DecLong(1)), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(bytesOf(Short2SunShort(-2)), std::string("\xFF\xFE", 2));
  // On this (little-endian) host the big-endian word of 1 reads as 0x01000000.
  const uint32_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  if (first == 1) {
    EXPECT_EQ(Long2SunLong(1), 0x01000000);
    EXPECT_EQ(Long2DecLong(1), 1);
  }
  // Round trips through both orders.
  for (int16_t v : {int16_t(0), int16_t(-1), int16_t(-32768), int16_t(12345)}) {
    const int16_t s = Short2SunShort(v), d = Short2DecShort(v);
    // The encoded integer is only a container for bytes in the target order, hence the decoder
    // gets its address and not its value.
    EXPECT_EQ(SunShort2Short(&s), v);
    EXPECT_EQ(DecShort2Short(&d), v);
  }
  for (int32_t v : {0, -1, INT32_MIN, 0x7FFFFFFF, 19727}) {
    const int32_t s = Long2SunLong(v), d = Long2DecLong(v);
    EXPECT_EQ(SunLong2Long(&s), v);
    EXPECT_EQ(DecLong2Long(&d), v);
  }
}

TEST(Codec, InPlaceConversionOfFields) {
  unsigned char raw[4] = {0x00, 0x00, 0x4D, 0x0F};
  uint32_t days;
  std::memcpy(&days, raw, 4);
  Sun2Host(days);
  EXPECT_EQ(days, 19727u);
  int16_t a[2];
  const unsigned char r2[4] = {0xFF, 0xFF, 0x00, 0x07};
  std::memcpy(a, r2, 4);
  // The array is converted element by element. Reversing its four bytes as one block would also
  // exchange the two elements.
  Sun2Host(a);
  EXPECT_EQ(a[0], -1);
  EXPECT_EQ(a[1], 7);
}

}  // namespace
