// The radiometric steps on hand-sized rows. Linear data make the Akima
// resampling exact (every slope equal, no curvature), so the expected values
// follow from the formulas by hand.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "calibration/intensity.h"
#include "tests/common/log_capture.h"

namespace {

DetectorRow linearRow(float offset, float slope = 1.0f) {
  DetectorRow row{};
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) row[i] = offset + slope * static_cast<float>(i);
  return row;
}

DetectorRow constantRow(float value) {
  DetectorRow row;
  row.fill(value);
  return row;
}

// ---- radiometric calibration and albedo ----

// Response = reference wavelength - 10 (zero at pixel 10); the pixel grid is
// the reference grid moved by `shift`, so the resampled response at pixel i
// is i - 10 + shift.
struct ResponseCase {
  const char* name;
  float shift;
  int pixel;
  float expected;  // the signal 6 after the step
};

TEST(IntensityApply, DivisionByTheResampledResponse) {
  const ResponseCase cases[] = {
      {"stored 0, resampled 0.5: zero", 0.5f, 10, 0.0f},
      // The pixel wavelength 10.7f lies 10.7f - 10 (exact in float) above the
      // node: that is the resampled response.
      {"stored 0, resampled 0.7: divided", 0.7f, 10, 6.0f / (10.7f - 10.0f)},
      {"stored 0, resampled -0.5: zero", -0.5f, 10, 0.0f},
      {"stored 0, resampled -5: divided", -5.0f, 10, 6.0f / -5.0f},
      {"stored 5, resampled 0: zero", -5.0f, 15, 0.0f},
      {"stored 2, resampled 2.5", 0.5f, 12, 6.0f / 2.5f},
  };
  const DetectorRow reference = linearRow(0.0f);
  const DetectorRow response = linearRow(-10.0f);
  for (const auto& c : cases) {
    const DetectorRow pixelGrid = linearRow(c.shift);
    DetectorRow signal = constantRow(6.0f);
    const BandView band{BAND_3, 2, 8, 20};
    IntensityC__Apply(band, reference, response, signal, pixelGrid);
    EXPECT_EQ(signal[c.pixel], c.expected) << c.name;
    EXPECT_EQ(signal[7], 6.0f) << "outside the band";
    EXPECT_EQ(signal[21], 6.0f) << "outside the band";
  }
}

TEST(IntensityAlbedo, DivisionByTheResampledIrradiance) {
  const DetectorRow reference = linearRow(0.0f);
  const DetectorRow irradiance = linearRow(-3.0f);  // zero at pixel 3
  const DetectorRow pixelGrid = linearRow(0.5f);    // resampled: i - 2.5
  DetectorRow signal = constantRow(5.0f);
  IntensityC__CalculateAlbedo(BandView{BAND_2B, 1, 2, 6}, irradiance, reference, signal, pixelGrid);
  const float expected[] = {5.0f,        5.0f / -0.5f, 5.0f / 0.5f, 5.0f / 1.5f,
                            5.0f / 2.5f, 5.0f / 3.5f,  5.0f};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(signal[i], expected[i - 1]) << i;
  // A resampled irradiance of exactly zero gives zero.
  signal = constantRow(5.0f);
  IntensityC__CalculateAlbedo(BandView{BAND_2B, 1, 2, 6}, irradiance, reference, signal, reference);
  EXPECT_EQ(signal[3], 0.0f);
  EXPECT_EQ(signal[4], 5.0f);
}

TEST(IntensitySunCalibrated, ReferenceOverResponsePixelByPixel) {
  auto intensity = std::make_unique<IntensityC>();
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
    intensity->SunMeanReference[2][i] = 5.0f;
    intensity->InstrumentResponse[2][i] = 2.0f;
    intensity->SunMeanReference[1][i] = 7.0f;  // another channel: not read
    intensity->InstrumentResponse[1][i] = 7.0f;
  }
  intensity->InstrumentResponse[2][11] = 0.0f;
  intensity->InstrumentResponse[2][12] = 1e-21f;
  intensity->InstrumentResponse[2][13] = -4.0f;
  DetectorRow irradiance = constantRow(-1.0f);
  IntensityC__CalculateSunCalibrated(intensity.get(), BandView{BAND_3, 2, 10, 14}, irradiance);
  const float expected[] = {-1.0f, 2.5f, 0.0f, 0.0f, -1.25f, 2.5f, -1.0f};
  for (int i = 9; i <= 15; ++i) EXPECT_EQ(irradiance[i], expected[i - 9]) << i;
}

// ---- mean sun PMD ----

// Sun mean PMD values on a straight line over wavelengths 256, 512, 768 nm:
// the five nodes lie on it, the Akima curve is that line, and at the
// record's own wavelengths it gives the values themselves.
std::unique_ptr<IntensityC> pmdRecord(float v0, float v1, float v2) {
  auto r = std::make_unique<IntensityC>();
  const float w[] = {256.0f, 512.0f, 768.0f};
  const float v[] = {v0, v1, v2};
  for (int k = 0; k < 3; ++k) {
    r->SunMeanPMD_Wavelength[k] = w[k];
    r->SunMeanPMD_Value[k] = v[k];
  }
  return r;
}

std::array<float, PMD_READOUTS> readoutsTimes(float factor) {
  std::array<float, PMD_READOUTS> r;
  for (int j = 0; j < PMD_READOUTS; ++j) r[j] = factor * static_cast<float>(j + 1);
  return r;
}

TEST(IntensityApplyPmd, DividesByTheMeanSunCurve) {
  const auto record = pmdRecord(1.0f, 2.0f, 3.0f);
  const struct {
    const char* name;
    float wavelengths[3];
    int k;
    float mean;  // the curve 1 + (w - 256) / 256 at wavelength k
  } cases[] = {
      {"record's own wavelengths", {256.0f, 512.0f, 768.0f}, 1, 2.0f},
      {"pixel's wavelengths", {300.0f, 384.0f, 700.0f}, 1, 1.5f},
      {"pixel's wavelengths, PMD 3", {300.0f, 384.0f, 700.0f}, 2, 2.734375f},
      {"outside the nodes", {128.0f, 384.0f, 1024.0f}, 0, 0.5f},
  };
  for (const auto& c : cases) {
    auto readouts = readoutsTimes(c.mean);
    EXPECT_EQ(IntensityC__ApplyPMD(record.get(), c.wavelengths, c.k, readouts, "time"), SUCCESS)
        << c.name;
    for (int j = 0; j < PMD_READOUTS; ++j)
      EXPECT_EQ(readouts[j], static_cast<float>(j + 1)) << c.name << " readout " << j;
  }
}

TEST(IntensityApplyPmd, InvalidMeanValueLeavesTheReadouts) {
  const struct {
    const char* name;
    float v[3];
    float wavelengths[3];
    int k;
    FunctionStatus expected;
  } cases[] = {
      {"value of PMD 2 zero", {1.0f, 0.0f, 3.0f}, {256.0f, 512.0f, 768.0f}, 1, ERROR},
      {"value of PMD 2 zero, other wavelengths",
       {1.0f, 0.0f, 3.0f},
       {300.0f, 600.0f, 700.0f},
       1,
       ERROR},
      {"value of PMD 2 zero, PMD 1 still fine",
       {1.0f, 0.0f, 3.0f},
       {256.0f, 512.0f, 768.0f},
       0,
       SUCCESS},
      {"curve zero at the pixel's wavelength",
       {1.0f, 2.0f, 3.0f},
       {0.0f, 512.0f, 768.0f},
       0,
       ERROR},
  };
  for (const auto& c : cases) {
    const auto record = pmdRecord(c.v[0], c.v[1], c.v[2]);
    const auto original = readoutsTimes(3.0f);
    auto readouts = original;
    LogCapture log;
    EXPECT_EQ(IntensityC__ApplyPMD(record.get(), c.wavelengths, c.k, readouts,
                                   "05-JAN-2004 13:45:10.122"),
              c.expected)
        << c.name;
    if (c.expected == ERROR) {
      EXPECT_EQ(readouts, original) << c.name;
    }
    EXPECT_TRUE(log.lines().empty()) << "the log drops WARNING lines";
  }
}

// ---- radiance jumps ----

// The same readouts j + 1 (1 .. 16) for all three PMDs, so every jump curve
// is a constant over the wavelengths.
struct Jump {
  PmdReadouts readouts;
  float sums[3] = {-7.0f, -7.0f, -7.0f};
  DetectorRow grid = linearRow(300.0f, 0.5f);
  DetectorRow signal = constantRow(1.0f);
  DetectorRow previous = constantRow(20.0f);
  BandView band{BAND_4, 3, 256, 768};
  Jump() {
    for (auto& pmd : readouts)
      for (int j = 0; j < PMD_READOUTS; ++j) pmd[j] = static_cast<float>(j + 1);
  }
  void run(float t, int16_t gap) {
    IntensityC__PrepareJumpCorrection(readouts, t, sums);
    IntensityC__CorrectJumps(band, grid, signal, t, gap, readouts, sums, previous);
  }
};

TEST(RadianceJump, PreparationSumsTheCoveredReadouts) {
  const struct {
    float t;
    float sum;
  } cases[] = {
      {0.75f, 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16},  // 8 readouts
      {1.5f, 136.0f},                                 // all 16
      {0.09375f, 16.0f},                              // trunc(1.0): the last one
      {0.0f, 0.0f},
      {3.0f, -7.0f},  // nothing set
  };
  for (const auto& c : cases) {
    Jump j;
    IntensityC__PrepareJumpCorrection(j.readouts, c.t, j.sums);
    for (float s : j.sums) EXPECT_EQ(s, c.sum) << c.t;
  }
}

// 0.75 s: the start level is readout 7 + 1 = 8 of this pixel, the end level 16
// and the sum 100; at pixel i the level change weighs i / 1024.
TEST(RadianceJump, HalfIntegrationUsesThisPixelsStartLevel) {
  Jump j;
  j.run(0.75f, 1);
  const struct {
    int pixel;
    float factor;
  } cases[] = {
      {256, 100.0f / (100.0f - 2.0f)},
      {512, 100.0f / (100.0f - 4.0f)},
      {768, 100.0f / (100.0f - 6.0f)},
  };
  for (const auto& c : cases) EXPECT_EQ(j.signal[c.pixel], c.factor) << c.pixel;
  EXPECT_EQ(j.signal[255], 1.0f);
  EXPECT_EQ(j.signal[769], 1.0f);
  EXPECT_EQ(j.previous[256], 16.0f);
  EXPECT_EQ(j.previous[768], 16.0f);
  EXPECT_EQ(j.previous[255], 20.0f) << "outside the band";
}

// 1.5 s: all readouts summed (136); the start level is the previous pixel's
// stored end level (20), so the change is +4 weighted by i / 1024.
TEST(RadianceJump, FullIntegrationUsesThePreviousPixel) {
  Jump j;
  j.run(1.5f, 1);
  EXPECT_EQ(j.signal[256], 136.0f / (136.0f + 1.0f));
  EXPECT_EQ(j.signal[512], 136.0f / (136.0f + 2.0f));
  EXPECT_EQ(j.previous[512], 16.0f);
  // The next pixel starts where this one ended: no change, factor 1.
  j.signal = constantRow(1.0f);
  j.run(1.5f, 1);
  EXPECT_EQ(j.signal[512], 1.0f);
}

TEST(RadianceJump, NoFactorWithoutGapOrBeyondOneAndAHalfSeconds) {
  for (const float t : {0.75f, 1.5f, 3.0f}) {
    for (const int16_t gap : {int16_t{0}, int16_t{1}}) {
      if (t <= 1.5f && gap == 1) continue;
      Jump j;
      j.run(t, gap);
      EXPECT_EQ(j.signal, constantRow(1.0f)) << t << " " << gap;
      EXPECT_EQ(j.previous[300], 16.0f) << "the stored level is renewed";
      EXPECT_EQ(j.previous[0], 20.0f);
    }
  }
}

// A band-4 time of 0: no readout summed and no level change, so S + R = 0;
// the factor is then 1 instead of 0 / 0.
TEST(RadianceJump, ZeroIntegrationTimeLeavesTheSignal) {
  Jump j;
  j.run(0.0f, 1);
  EXPECT_EQ(j.signal, constantRow(1.0f));
  EXPECT_EQ(j.previous[300], 16.0f);
}

// ---- reflectivity ----

TEST(Reflectivity, ComputeFromTheIrradianceAtTheSamePixel) {
  const DetectorRow signal = constantRow(1.0f);
  DetectorRow irradiance = constantRow(2.0f);
  irradiance[11] = 0.0f;
  irradiance[12] = 1e-31f;  // |d| not above 1e-30
  irradiance[13] = -2.0f;
  DetectorRow reflectivity = constantRow(-9.0f);
  const BandView band{BAND_3, 2, 10, 13};
  Reflectivity__Compute(band, 0.0f, irradiance, signal, reflectivity);
  const float pi = static_cast<float>(3.141592653589793);
  EXPECT_EQ(reflectivity[10], static_cast<float>(3.141592653589793 / 2));
  EXPECT_EQ(reflectivity[11], 0.0f);
  EXPECT_EQ(reflectivity[12], 0.0f);
  EXPECT_EQ(reflectivity[13], static_cast<float>(3.141592653589793 / -2));
  EXPECT_EQ(reflectivity[9], -9.0f);
  // 60 degrees: cos is 0.5000000000000001, and d = 1 once rounded.
  Reflectivity__Compute(band, 60.0f, irradiance, signal, reflectivity);
  EXPECT_EQ(reflectivity[10], pi);
}

// Band 3 on channel 2 over pixels 10..60 at 580 + 0.5 i nm (the last at or
// below 600 is pixel 40); band 4 on channel 3 over 5..80 at 590 + 0.5 i nm
// (the first at or above 600 is pixel 20).
struct Check {
  DetectorRow grid3 = linearRow(580.0f, 0.5f);
  DetectorRow grid4 = linearRow(590.0f, 0.5f);
  DetectorRow rho3 = constantRow(2e-3f);
  DetectorRow rho4 = constantRow(2e-3f);
  BandView band3{BAND_3, 2, 10, 60};
  BandView band4{BAND_4, 3, 5, 80};
  int result = -1;
  FunctionStatus run() {
    return Reflectivity__Check(band3, grid3, rho3, band4, grid4, rho4, &result, 600.0f);
  }
};

TEST(Reflectivity, CheckGrades) {
  const struct {
    float m3, m4;
    int grade;
  } cases[] = {
      {2e-3f, 2.4e-3f, 1},                      // 1.2
      {2e-3f, 1.9e-3f, 0},                      // 2 / 1.9 = 1.053
      {2e-3f, 3e-3f, 2},                        // 1.5
      {3e-3f, 2e-3f, 2},                        // 1.5 the other way round
      {2e-3f, 2e-3f, 0},                        // 1
      {0.0f, 2e-3f, 2},                         // no ratio: 0
      {0.0f, 0.0f, 2},     {-2e-3f, 2e-3f, 2},  // -1
      {NAN, 2e-3f, 2},
  };
  for (const auto& c : cases) {
    Check k;
    k.rho3 = constantRow(c.m3);
    k.rho4 = constantRow(c.m4);
    EXPECT_EQ(k.run(), SUCCESS) << c.m3 << " " << c.m4;
    EXPECT_EQ(k.result, c.grade) << c.m3 << " " << c.m4;
  }
}

TEST(Reflectivity, CheckMeansOverElevenPixels) {
  Check k;
  // Only pixels 35..45 of band 3 and 15..25 of band 4 enter the means.
  for (int i = 35; i <= 45; ++i) k.rho3[i] = 4e-3f;
  for (int i = 15; i <= 25; ++i) k.rho4[i] = 4.8e-3f;
  EXPECT_EQ(k.run(), SUCCESS);
  EXPECT_EQ(k.result, 1);
  k.rho3[34] = 1.0f;
  k.rho3[46] = 1.0f;
  k.rho4[14] = 1.0f;
  k.rho4[26] = 1.0f;
  EXPECT_EQ(k.run(), SUCCESS);
  EXPECT_EQ(k.result, 1);
}

TEST(Reflectivity, CheckWithoutSevenPixelsOrWithoutAPixelFound) {
  const struct {
    const char* name;
    BandView band3;
    BandView band4;
    float grid3Outside;  // wavelength of channel-2 pixels outside band 3
    float grid4Outside;
  } cases[] = {
      {"band 3 ends at 600 nm: six pixels", {BAND_3, 2, 10, 40}, {BAND_4, 3, 5, 80}, 0, 0},
      {"band 4 starts at 600 nm: six pixels", {BAND_3, 2, 10, 60}, {BAND_4, 3, 20, 80}, 0, 0},
      {"band 3 wholly above 600 nm", {BAND_3, 2, 41, 60}, {BAND_4, 3, 5, 80}, 500, 0},
      {"band 4 wholly below 600 nm", {BAND_3, 2, 10, 60}, {BAND_4, 3, 5, 19}, 0, 700},
  };
  for (const auto& c : cases) {
    Check k;
    k.band3 = c.band3;
    k.band4 = c.band4;
    // The pixels beyond the bands would satisfy the searches; they are not
    // looked at.
    for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
      if (i < c.band3.first || i > c.band3.last) k.grid3[i] = c.grid3Outside;
      if (i < c.band4.first || i > c.band4.last) k.grid4[i] = c.grid4Outside;
    }
    k.rho4 = constantRow(3e-3f);
    EXPECT_EQ(k.run(), ERROR) << c.name;
    EXPECT_EQ(k.result, 0) << c.name;
  }
}

// ---- photon units ----

TEST(PhotonUnits, WattToPhotonAndBack) {
  EXPECT_EQ(Watt2Photon(1.0f, 500.0f), 2.517018e11f);
  EXPECT_EQ(Watt2Photon(2.0f, 250.0f), 2.517018e11f);
  EXPECT_EQ(Photon2Watt(2.517018e11f, 500.0f), 1.0f);
  EXPECT_EQ(Watt2Photon(0.0f, 500.0f), 0.0f);
}

}  // namespace
