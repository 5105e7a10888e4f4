#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/smooth.h"

namespace {

constexpr float kUntouched = -999.0f;
// Pixels outside the range hold values that would show if they were used.
const std::vector<float> kIn = {1000, 1000, 4, 8, 2, 6, 10, 1000, 1000};
constexpr int16_t kLo = 2, kHi = 6;

std::vector<float> smoothTriangle(int16_t h) {
  std::vector<float> out(kIn.size(), kUntouched);
  triangle(kIn.data(), out.data(), h, kLo, kHi);
  EXPECT_EQ(out[kLo - 1], kUntouched);
  EXPECT_EQ(out[kHi + 1], kUntouched);
  return out;
}

}  // namespace

TEST(Triangle, HalfWidthOneLeavesTheData) {
  const auto out = smoothTriangle(1);
  for (int i = kLo; i <= kHi; ++i) EXPECT_EQ(out[i], kIn[i]);
}

// Weights 0, 0.5, 1, 0.5, 0: (a + 2b + c) / 4 inside, (2a + b) / 3 at the
// ends of the range, whose outer taps drop out of both sums.
TEST(Triangle, HalfWidthTwoWithEdgeRenormalisation) {
  const auto out = smoothTriangle(2);
  EXPECT_FLOAT_EQ(out[2], (2 * 4 + 8) / 3.0f);
  EXPECT_FLOAT_EQ(out[3], (4 + 2 * 8 + 2) / 4.0f);
  EXPECT_FLOAT_EQ(out[4], (8 + 2 * 2 + 6) / 4.0f);
  EXPECT_FLOAT_EQ(out[5], (2 + 2 * 6 + 10) / 4.0f);
  EXPECT_FLOAT_EQ(out[6], (6 + 2 * 10) / 3.0f);
}

TEST(Triangle, HalfWidthThreeWeightsInThirds) {
  // Weights 1/3, 2/3, 1, 2/3, 1/3 inside; at pixel 3 the left-most drops.
  const auto out = smoothTriangle(3);
  EXPECT_NEAR(out[4], (4 / 3.0 + 2 * 8 / 3.0 + 2 + 2 * 6 / 3.0 + 10 / 3.0) / 3.0, 1e-5);
  EXPECT_NEAR(out[3], (2 * 4 / 3.0 + 8 + 2 * 2 / 3.0 + 6 / 3.0) / (8 / 3.0), 1e-5);
}

TEST(Triangle, HalfWidthZeroOrLessCopiesTheData) {
  for (int16_t h : {0, -3}) {
    const auto out = smoothTriangle(h);
    for (int i = kLo; i <= kHi; ++i) EXPECT_EQ(out[i], kIn[i]) << h;
  }
}

TEST(Convol, ConstantStaysConstantUpToTheEnds) {
  const std::vector<float> in(20, 2.5f);
  const float kernel[] = {0.1f, 0.7f, 0.3f, 0.2f, 0.9f};
  std::vector<float> out(20, kUntouched);
  convol(in.data(), out.data(), 0, 19, kernel, 2);
  for (float v : out) EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST(Convol, ZeroWeightSumGivesZero) {
  // Only the centre tap, of weight 0, lies inside a one-pixel range.
  const float kernel[] = {1, 0, 1};
  const std::vector<float> in = {5, 6, 7};
  std::vector<float> out(3, kUntouched);
  convol(in.data(), out.data(), 1, 1, kernel, 1);
  EXPECT_EQ(out[0], kUntouched);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], kUntouched);
}

TEST(Convol, KernelPlacesFromOneHundredAreNeverUsed) {
  // h = 60: taps -60..39 (kernel places 0..99) of weight 1, the rest would
  // pull the result far away. At pixel 150 of a ramp the mean of 90..189.
  std::vector<float> kernel(121, 1.0f);
  for (int k = 100; k < 121; ++k) kernel[k] = 1000.0f;
  std::vector<float> in(300);
  for (int k = 0; k < 300; ++k) in[k] = static_cast<float>(k);
  std::vector<float> out(300, kUntouched);
  convol(in.data(), out.data(), 0, 299, kernel.data(), 60);
  EXPECT_FLOAT_EQ(out[150], 139.5f);
  // At the first pixel only the taps 0..39 lie inside: mean of 0..39.
  EXPECT_FLOAT_EQ(out[0], 19.5f);
}

TEST(Convol, EmptyRangeWritesNothing) {
  const float kernel[] = {1, 1, 1};
  const std::vector<float> in = {5, 6, 7};
  std::vector<float> out(3, kUntouched);
  convol(in.data(), out.data(), 2, 1, kernel, 1);
  for (float v : out) EXPECT_EQ(v, kUntouched);
}
