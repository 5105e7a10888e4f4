// Sun reference record: 4096 big-endian floats read with and without
// conversion, a short record, and the dump.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level0/sun_reference.h"
#include "tests/level0/level0_test_util.h"

namespace skarv_test {
namespace {

// Channel c, pixel i: 1000 c + i / 2, all exact in single precision, with
// a few values of their own.
std::vector<float> spectrum() {
  std::vector<float> v(4096);
  // Index 1024 c + i puts the four channels one after another: pixel 7 of channel 3 is at 3079 and
  // holds 3000 + 3.5 = 3003.5.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 1024; ++i) v[c * 1024 + i] = 1000.0f * c + 0.5f * i;
  // These take places in channel 0 where a numeric detour could lose something: the sign of a
  // zero, an infinity, the smallest denormal.
  v[1] = -0.0f;
  v[2] = std::numeric_limits<float>::infinity();
  v[3] = std::numeric_limits<float>::denorm_min();
  v[4095] = -1.0e30f;
  return v;
}

TEST(SunReferenceRead, DecodesEveryValue) {
  const std::vector<float> expected = spectrum();
  Bytes bytes = encodeSunReference(expected);
  std::vector<float> values(4096);
  StreamOf in(bytes);
  ASSERT_EQ(SunReference__read(values.data(), in, 1), SUCCESS);
  // 4096 floats of 4 bytes: the stream stands right behind the record.
  EXPECT_EQ(ftello(in), 16384);
  for (int i = 0; i < 4096; ++i) EXPECT_EQ(values[i], expected[i]) << i;
  // -0.0f == 0.0f holds, so the loop above cannot notice a lost sign.
  EXPECT_TRUE(std::signbit(values[1]));
}

TEST(SunReferenceRead, WithoutConversionKeepsTheFileBytes) {
  Bytes bytes = encodeSunReference(spectrum());
  std::vector<float> values(4096);
  StreamOf in(bytes);
  ASSERT_EQ(SunReference__read(values.data(), in, 0), SUCCESS);
  EXPECT_EQ(std::memcmp(values.data(), bytes.data(), 16384), 0);
  // The conversion works in place on the whole array, so reading raw and converting later gives
  // the same values as converting while reading.
  SunReference__Sun2Host(values.data());
  EXPECT_EQ(values[1000], 500.0f);
  EXPECT_EQ(values[3 * 1024 + 7], 3003.5f);
}

TEST(SunReferenceRead, ShortRecordGivesItsByteCount) {
  LogCapture log;
  Bytes bytes = encodeSunReference(spectrum());
  // 16000 bytes are 4000 whole floats, 384 bytes short; the log counts bytes, not floats.
  bytes.resize(16000);
  std::vector<float> values(4096);
  StreamOf in(bytes);
  EXPECT_EQ(SunReference__read(values.data(), in, 1), FATAL);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{
                              "5.1__102 Can't read SunReference Spectrum, #read bytes: 16000"});
  EXPECT_EQ(log.lines()[0].module, "SunReference");
  EXPECT_EQ(log.lines()[0].action, "");
}

TEST(SunReferenceShow, OneLinePerPixelWithTheFourChannels) {
  std::vector<float> values = spectrum();
  values[1] = 0.5f;
  values[2] = 1.0f;
  values[3] = 1.5f;
  values[4095] = 3511.5f;
  std::string text = textOf([&](FILE* out) { SunReference__show(values.data(), out); });
  std::vector<std::string> lines;
  // Text after the last newline would not be counted, so the final character is checked separately
  // below.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 1024u);
  EXPECT_EQ(lines[0], "   0\t0.000000\t1000.000000\t2000.000000\t3000.000000");
  EXPECT_EQ(lines[3], "   3\t1.500000\t1001.500000\t2001.500000\t3001.500000");
  EXPECT_EQ(lines[1023], "1023\t511.500000\t1511.500000\t2511.500000\t3511.500000");
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace skarv_test
