// The diffuser BSDF, its asymmetric azimuth correction and the mean sun
// azimuth, on hand-computed values.
#include <cmath>

#include <gtest/gtest.h>

#include "calibration/bsdf.h"

namespace {

// c0 = 2, c1 = 0.5, c2 = 0.25; p1..p7 as given, p0 = 99 (never used).
BSDF record(float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0, float p5 = 0, float p6 = 0,
            float p7 = 0) {
  BSDF r{};
  r.Coefficient[0] = 2.0f;
  r.Coefficient[1] = 0.5f;
  r.Coefficient[2] = 0.25f;
  const float p[] = {99.0f, p1, p2, p3, p4, p5, p6, p7};
  for (int k = 0; k < 8; ++k) r.Polynomial[k] = p[k];
  return r;
}

DetectorRow constantRow(float value) {
  DetectorRow row;
  row.fill(value);
  return row;
}

TEST(Bsdf, Value) {
  const struct {
    const char* name;
    BSDF r;
    float wavelength, z, a;
    float expected;
  } cases[] = {
      // (1 + c1 z) c0 (1 - c2 a^2) P
      {"500 nm: P = 1 whatever p1..p7", record(3, 5, 7, 11, 13, 17, 19), 500, 2, 1, 2 * 2 * 0.75f},
      {"zenith term 0 removes c1", record(), 500, 0, 1, 1 * 2 * 0.75f},
      {"azimuth 0", record(), 500, 2, 0, 2 * 2 * 1.0f},
      // x = (750 - 500) / 500 = 0.5: P = 1 + 0.5 + 2 * 0.25 + 4 * 0.125 = 2.5
      {"wavelength polynomial above 500 nm", record(1, 2, 4), 750, 0, 0, 2 * 2.5f},
      // x = -0.5: P = 1 - 0.5 + 0.5 - 0.5 = 0.5
      {"wavelength polynomial below 500 nm", record(1, 2, 4), 250, 0, 0, 2 * 0.5f},
      // x = 1: each 3e-8 added to 1 is lost to the single-precision rounding
      // of that step (half a unit of 1 is 5.96e-8); summed in double they
      // would make 1.00000024.
      {"each polynomial step in single precision",
       record(3e-8f, 3e-8f, 3e-8f, 3e-8f, 3e-8f, 3e-8f, 3e-8f), 1000, 0, 0, 2.0f},
      {"negative value", record(), 500, -4, 0, -1 * 2.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BSDF__Calculate(&c.r, c.wavelength, c.z, c.a), c.expected) << c.name;
}

TEST(Bsdf, ApplyDividesByTheValueOrZeroes) {
  const BSDF r = record(1, 2, 4);
  DetectorRow grid = constantRow(500.0f);
  grid[11] = 750.0f;
  DetectorRow signal = constantRow(6.0f);
  DetectorRow values = constantRow(-1.0f);
  // Zenith 92: z = 2, so 2 * 2 * (1 - 0.25 * 1) = 3 at 500 nm, 7.5 at 750 nm.
  BSDF__Apply(&r, 92.0f, 1.0f, BandView{BAND_1A, 0, 10, 11}, signal, grid, values);
  EXPECT_EQ(values[10], 3.0f);
  EXPECT_EQ(values[11], 7.5f);
  EXPECT_EQ(signal[10], 2.0f);
  EXPECT_EQ(signal[11], 6.0f / 7.5f);
  EXPECT_EQ(values[9], -1.0f);
  EXPECT_EQ(signal[12], 6.0f);
  // Zenith 80: z = -10, so -4 * 2 * 0.75 = -6: a negative value zeroes the
  // signal; azimuth 2: 1 - 0.25 * 4 = 0, a zero value too.
  signal = constantRow(6.0f);
  BSDF__Apply(&r, 80.0f, 1.0f, BandView{BAND_1A, 0, 10, 10}, signal, grid, values);
  EXPECT_EQ(values[10], -6.0f);
  EXPECT_EQ(signal[10], 0.0f);
  BSDF__Apply(&r, 90.0f, 2.0f, BandView{BAND_1A, 0, 10, 10}, signal, grid, values);
  EXPECT_EQ(values[10], 0.0f);
  EXPECT_EQ(signal[10], 0.0f);
}

// a1 over 256, 512, 768 nm on the line 0.25 + (w - 256) / 1024, which the
// Akima curve reproduces; a0 = 0.25, c = 0.125.
AzimuthCorrection parameters() {
  AzimuthCorrection p{};
  p.c = 0.125f;
  p.a0 = 0.25f;
  p.n = 3;
  const float w[] = {256, 512, 768}, a1[] = {0.25f, 0.5f, 0.75f};
  for (int i = 0; i < 3; ++i) {
    p.wavelength[i] = w[i];
    p.a1[i] = a1[i];
  }
  return p;
}

TEST(BsdfAzimuth, Correction) {
  const AzimuthCorrection p = parameters();
  DetectorRow wavelengths = constantRow(0.0f);
  wavelengths[20] = 384.0f;  // a1 = 0.375
  wavelengths[21] = 512.0f;  // a1 = 0.5
  wavelengths[22] = 640.0f;  // a1 = 0.625
  const BandView band{BAND_2A, 1, 20, 22};
  const struct {
    float x;
    float factor[3];  // (1 + a1 x - a0 x^2) / (1 - c x^2)
  } cases[] = {
      {0.0f, {1.0f, 1.0f, 1.0f}},  // sun azimuth 338.5: no change
      {2.0f, {0.75f / 0.5f, 1.0f / 0.5f, 1.25f / 0.5f}},
      {-2.0f, {-0.75f / 0.5f, -1.0f / 0.5f, -1.25f / 0.5f}},
  };
  for (const auto& c : cases) {
    DetectorRow signal = constantRow(3.0f);
    EXPECT_EQ(BSDF__CorrectAzimuth(&p, c.x, band, signal, wavelengths), SUCCESS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signal[20 + i], 3.0f / c.factor[i]) << c.x << " " << i;
    EXPECT_EQ(signal[19], 3.0f);
    EXPECT_EQ(signal[23], 3.0f);
  }
}

// 1 - c x^2 = 0 at x = 2 with c = 0.25: the factor is infinite (its numerator
// 1 + 0.375 * 2 - 1 = 0.75 above zero), so the signal becomes 0; with the
// numerator zero as well the factor is NaN.
TEST(BsdfAzimuth, ZeroDenominatorKeepsItsIeeeResult) {
  AzimuthCorrection p = parameters();
  p.c = 0.25f;
  DetectorRow wavelengths = constantRow(384.0f);
  DetectorRow signal = constantRow(3.0f);
  BSDF__CorrectAzimuth(&p, 2.0f, BandView{BAND_2A, 1, 20, 20}, signal, wavelengths);
  EXPECT_EQ(signal[20], 0.0f);
  p.a0 = 0.4375f;  // 1 + 0.75 - 0.4375 * 4 = 0
  BSDF__CorrectAzimuth(&p, 2.0f, BandView{BAND_2A, 1, 20, 20}, signal, wavelengths);
  EXPECT_TRUE(std::isnan(signal[20]));
}

// Reference date 03-JUL-1995 is day 16619 since 1950. The expected values
// are the series evaluated independently with each rounding to single
// precision where the steps say so.
TEST(BsdfAzimuth, MeanSunAzimuth) {
  const struct {
    const char* name;
    uint32_t days, ms;
    float expected;
  } cases[] = {
      // w = 0: 0.516461 + 5.14285 - 0.0735632 - 0.00797775
      {"reference date", 16619, 0, 5.57777023f},
      // 182.62 days later, w = pi: 0.516461 - 5.14285 - 0.0735632 + 0.00797775
      {"half a year later", 16619 + 182, 53568000, -4.69197369f},
      // Every term contributes (sin 3w = -0.87); with the first coefficient
      // in double the result would be 1.36001563.
      {"81.5 days later", 16619 + 81, 43200000, 1.36001551f},
  };
  for (const auto& c : cases) {
    float offset = 0;
    EXPECT_EQ(BSDF__CalculateMeanSunAzimuth(&offset, c.days, c.ms), SUCCESS);
    EXPECT_EQ(offset, c.expected) << c.name;
  }
}

TEST(BsdfAzimuth, ComputeAngles) {
  const int thing = 0;
  const void* pointer = nullptr;
  float angle = -1;
  BSDF__ComputeAngles(&thing, 330.5f, &pointer, &angle);
  EXPECT_EQ(pointer, &thing);
  EXPECT_EQ(angle, 8.0f);
  BSDF__ComputeAngles(nullptr, 340.0f, &pointer, &angle);
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(angle, 1.5f);
}

}  // namespace
