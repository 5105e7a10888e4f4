// Channel wavelength calibration: window tables, segment choice, template
// windows, the fit with its rejection, and the recovery of known shifts of
// a measured spectrum made from the reference solar spectrum.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/complex_transform.h"
#include "calibration/kurucz.h"
#include "calibration/wavelength_calibration.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/spectral_sets.h"

namespace {

using skarv_test::TABLE_SPECTRAL_SET;

std::vector<float> channelGrid(int c, int firstPixel = 0) {
  std::vector<float> g;
  for (int p = firstPixel; p < 1024; ++p) {
    double x = p, sum = 0, power = 1;
    for (int k = 0; k < 5; ++k) {
      sum += TABLE_SPECTRAL_SET[c][k] * power;
      power *= x;
    }
    g.push_back(static_cast<float>(sum));
  }
  return g;
}

// A measured spectrum on the channel's grid whose features lie shift(g)
// towards longer wavelengths: value i is the reference at g_i - shift(g_i).
std::vector<float> shiftedBy(int c, const std::vector<float>& g,
                             const std::function<double(double)>& shift) {
  std::vector<float> v(g.size());
  for (size_t i = 0; i < g.size(); ++i)
    v[i] = static_cast<float>(
        skarv_test::smoothedReferenceSun(g[i] - shift(g[i]), skarv_test::DETECTOR_FWHM_NM[c]));
  return v;
}

std::vector<std::string> lines(const LogCapture& log) {
  return skarv_test::joinedFields(
      log.lines(),
      {skarv_test::LogField::system, skarv_test::LogField::module, skarv_test::LogField::messageId,
       skarv_test::LogField::status, skarv_test::LogField::description});
}

double x(double lambda) { return (lambda - 500.0) / 5000.0; }

Spectrum measuredOf(const std::vector<float>& grid, const std::vector<float>& values) {
  Spectrum s;
  s.re = values;
  s.grid = grid;
  s.numberOfValues = static_cast<int32_t>(grid.size());
  s.hasGrid = 1;
  s.constantSamplingInterval = 0;
  return s;
}

void templatesOf(int c, Spectrum t[3]) {
  for (int s = 0; s < 3; ++s) {
    const float* table = kurucz_table(c, s);
    const int n = n_kurucz[c * 3 + s];
    t[s].grid.assign(table, table + n);
    t[s].re.assign(table + n, table + 2 * n);
    t[s].numberOfValues = n;
    t[s].hasGrid = 1;
    t[s].constantSamplingInterval = 1;
  }
}

}  // namespace

TEST(WindowTables, CountsAndStartSamples) {
  EXPECT_EQ(NUMBER_OF_WINDOWS[0], 12);
  EXPECT_EQ(NUMBER_OF_WINDOWS[2], 20);
  // Channel 2 uses all twenty start samples; the others end with zeros.
  EXPECT_EQ(START_PIXEL[2][19], 918);
  for (int c : {0, 1, 3}) {
    EXPECT_NE(START_PIXEL[c][NUMBER_OF_WINDOWS[c] - 1], 0);
    for (int j = NUMBER_OF_WINDOWS[c]; j < MAX_WINDOWS; ++j) EXPECT_EQ(START_PIXEL[c][j], 0);
  }
  // No window of the tables reaches the end of the template range.
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < NUMBER_OF_WINDOWS[c]; ++j)
      EXPECT_LT(START_PIXEL[c][j] + WINDOW_SIZE[c], 1023);
}

TEST(TemplateSegment, ChosenByStartSample) {
  LogCapture log;
  struct Case {
    int sp, channel, segment;
  } cases[] = {{81, 0, 0},  {300, 0, 0}, {347, 0, 0}, {348, 0, 1}, {408, 0, 1}, {534, 0, 1},
               {648, 2, 1}, {649, 2, 2}, {918, 2, 2}, {135, 2, 0}, {599, 2, 1}, {658, 2, 2}};
  for (const Case& c : cases) {
    int segment = -1;
    EXPECT_EQ(Spectrum__GetTemplateFileNumber(c.sp, c.channel, &segment), SUCCESS);
    EXPECT_EQ(segment, c.segment) << c.sp;
  }
  EXPECT_TRUE(log.lines().empty());
  // A window reaching pixel 1023 is out of range; the segment stays.
  for (auto [sp, channel] : {std::pair{979, 0}, std::pair{973, 2}}) {
    int segment = 1;
    EXPECT_EQ(Spectrum__GetTemplateFileNumber(sp, channel, &segment), ERROR);
    EXPECT_EQ(segment, 1);
  }
  int segment = 0;
  EXPECT_EQ(Spectrum__GetTemplateFileNumber(978, 0, &segment), SUCCESS);  // 978 + 44 = 1022
  EXPECT_EQ(segment, 2);
  EXPECT_EQ(lines(log),
            std::vector<std::string>(
                2, "EXTRACT_DATA skarv 1.4__1413 ERROR Start Pixel is out of Template Range"));
}

TEST(TemplateWindow, SpansTheMeasuredWindowWithItsMargins) {
  // Segment from 299 nm every 0.01 nm (2000 samples); measured samples at
  // 300.125 and 300.5 nm: lo = floor(112.5) - 27 = 85, hi = 150 + 27 + 2 = 179.
  Spectrum segment;
  for (int k = 0; k < 2000; ++k) segment.grid.push_back(299.0f + k / 100.0f);
  segment.re = segment.grid;
  segment.numberOfValues = 2000;
  segment.hasGrid = 1;
  segment.constantSamplingInterval = 1;
  Spectrum measured = measuredOf({300.0f, 300.125f, 300.3f, 300.5f}, {1, 2, 3, 4});
  Spectrum window;
  EXPECT_EQ(Spectrum__GetTemplateWindowSize(&measured, &segment, 1, 2, 27, &window), 94);
  ASSERT_EQ(window.numberOfValues, 94);
  EXPECT_EQ(window.grid.front(), segment.grid[85]);
  EXPECT_EQ(window.grid.back(), segment.grid[178]);
  EXPECT_EQ(window.constantSamplingInterval, 1);
  // Reaching below the segment's first sample: the window stays empty.
  Spectrum outside;
  EXPECT_EQ(Spectrum__GetTemplateWindowSize(&measured, &segment, 0, 1, 1000, &outside),
            2 * 1000 + 12 + 2);
  EXPECT_EQ(outside.numberOfValues, 0);
  EXPECT_EQ(outside.hasGrid, 0);
  // A wavelength that is not a number gives no index at all.
  Spectrum broken = measuredOf({300.0f, NAN}, {1, 2});
  EXPECT_EQ(Spectrum__GetTemplateWindowSize(&broken, &segment, 0, 1, 27, &outside), 0);
  EXPECT_EQ(outside.numberOfValues, 0);
}

TEST(ShiftFit, WeightedLineThroughTheWindows) {
  // Three windows at 250, 500 and 750 nm (x = -0.05, 0, 0.05), errors 0.01,
  // shifts 0.01, 0.02, 0: c0 = 0.01, c1 = sum(x y) / sum(x^2) = -0.1;
  // residuals 0.005, -0.01, 0.005, spectral error sqrt(0.00015 / 1);
  // errors sigma / sqrt(3) and sigma / sqrt(sum x^2).
  WavelengthCalibrationResults r{};
  r.coefficient[1][0] = 9;  // another channel's entries stay
  const float shift[] = {0.01f, 0.02f, 0.0f}, error[] = {0.01f, 0.01f, 0.01f},
              centre[] = {250, 500, 750}, step[] = {1, 1, 1};
  ASSERT_EQ(Spectrum__fitWavelengthCalibrationResults(&r, shift, error, centre, step, 0, 3),
            SUCCESS);
  EXPECT_NEAR(r.coefficient[0][0], 0.01, 1e-8);
  EXPECT_NEAR(r.coefficient[0][1], -0.1, 1e-6);
  for (int k = 2; k < 6; ++k) EXPECT_EQ(r.coefficient[0][k], 0.0);
  EXPECT_NEAR(r.coefficientError[0][0], 0.01 / std::sqrt(3.0), 1e-8);
  EXPECT_NEAR(r.coefficientError[0][1], 0.01 / std::sqrt(0.005), 1e-6);
  EXPECT_NEAR(r.spectralError[0], std::sqrt(0.00015), 1e-7);
  EXPECT_EQ(r.coefficient[1][0], 9.0);
  // The polynomial at 500 nm is c0; at 750 nm c0 + c1 * 0.05.
  EXPECT_EQ(Spectrum__EvalPolynom_d(500.0, r.coefficient[0], 6), r.coefficient[0][0]);
  EXPECT_NEAR(Spectrum__EvalPolynom_d(750.0, r.coefficient[0], 6), 0.005, 1e-7);
}

TEST(ShiftFit, RejectsImplausibleWindows) {
  // Steps 0.1: shifts at or beyond +-0.05, shifts or errors that are not
  // numbers, errors of 0 or less are all left out. The two windows left
  // fit exactly (m = ma): spectral error 1000.
  const float shift[] = {0.05f, -0.05f, 0.01f, NAN, 0.02f, 0.03f, 0.0f, INFINITY, 0.03f};
  const float error[] = {0.01f, 0.01f, 0.01f, 0.01f, NAN, 0.0f, -1.0f, 0.01f, 0.01f};
  const float centre[] = {300, 310, 320, 330, 340, 350, 360, 370, 380};
  const float step[9] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  WavelengthCalibrationResults r{};
  ASSERT_EQ(Spectrum__fitWavelengthCalibrationResults(&r, shift, error, centre, step, 1, 9),
            SUCCESS);
  // Through (320, 0.01) and (380, 0.03): slope 0.02 / (60 / 5000).
  const double c1 = 0.02 / (60.0 / 5000.0);
  EXPECT_NEAR(r.coefficient[1][1], c1, 1e-5);
  EXPECT_NEAR(r.coefficient[1][0], 0.01 - c1 * x(320.0), 1e-6);
  EXPECT_EQ(r.spectralError[1], SPECTRAL_ERROR_UNDETERMINED);
  EXPECT_GT(r.spectralError[1], MAXIMUM_SPECTRAL_ERROR);

  // Nothing left: ERROR, the block untouched.
  WavelengthCalibrationResults untouched{};
  untouched.spectralError[1] = 5;
  EXPECT_EQ(Spectrum__fitWavelengthCalibrationResults(&untouched, shift, error, centre, step, 1, 2),
            ERROR);
  EXPECT_EQ(untouched.spectralError[1], 5.0);
}

TEST(ShiftFit, FewerWindowsThanCoefficientsFail) {
  LogCapture log;
  const float shift[] = {0.01f, 0.02f, 0.0f}, error[] = {0.01f, 0.01f, 0.01f},
              centre[] = {450, 500, 550}, step[] = {1, 1, 1};
  WavelengthCalibrationResults r{};
  r.coefficient[2][0] = 3;
  EXPECT_EQ(Spectrum__fitWavelengthCalibrationResults(&r, shift, error, centre, step, 2, 3), FATAL);
  EXPECT_EQ(r.coefficient[2][0], 0.0);  // cleared before the fit
  const std::vector<std::string> got = lines(log);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "EXTRACT_DATA skarv 1.4__2519 FATAL Cannot fit Polynom");
}

TEST(ChannelCalibration, RecoversConstantShiftsWindowByWindow) {
  LogCapture log;
  for (int c = 0; c < 4; ++c) {
    const std::vector<float> g = channelGrid(c);
    Spectrum t[3];
    templatesOf(c, t);
    for (double fraction : {0.2, -0.3}) {
      const double s = fraction * (g[512] - g[511]);
      SCOPED_TRACE("channel " + std::to_string(c) + " shift " + std::to_string(s));
      const Spectrum m = measuredOf(g, shiftedBy(c, g, [s](double) { return s; }));
      // Window by window, as the channel calibration runs them.
      for (int j = 0; j < NUMBER_OF_WINDOWS[c]; ++j) {
        const int sp = START_PIXEL[c][j];
        int segment = 0;
        ASSERT_EQ(Spectrum__GetTemplateFileNumber(sp, c, &segment), SUCCESS);
        Spectrum tw, mw;
        Spectrum__GetTemplateWindowSize(&m, &t[segment], sp, WINDOW_SIZE[c] - 1,
                                        ADDITIONAL_PIXEL_TEMPLATE_WINDOW[c] * 3 / 2, &tw);
        ASSERT_EQ(Spectrum__cutWindow(&m, sp, sp + WINDOW_SIZE[c], &mw), SUCCESS);
        float shift = 0, error = 0, centre = 0;
        ASSERT_EQ(Spectrum__wavelengthCalibrateWindow(&mw, &tw, ADDITIONAL_PIXEL_TEMPLATE_WINDOW[c],
                                                      2, &shift, &error, &centre),
                  SUCCESS);
        const double pixel = g[static_cast<size_t>(sp) + 1] - g[static_cast<size_t>(sp)];
        EXPECT_LT(std::fabs(shift - s), 0.15 * pixel) << "window " << j;
        EXPECT_GT(error, 0.0f);
        EXPECT_FLOAT_EQ(
            centre,
            (g[static_cast<size_t>(sp + WINDOW_SIZE[c] - 1)] - g[static_cast<size_t>(sp)]) / 2 +
                g[static_cast<size_t>(sp)]);
      }
      // The channel fit: the polynomial is s at every window, its linear
      // term 0 within its error.
      WavelengthCalibrationResults r{};
      ASSERT_EQ(Spectrum__wavelengthCalibration(&m, c, t, &r), SUCCESS);
      for (int j = 0; j < NUMBER_OF_WINDOWS[c]; ++j) {
        const size_t sp = static_cast<size_t>(START_PIXEL[c][j]);
        const double pixel = g[sp + 1] - g[sp];
        EXPECT_LT(std::fabs(Spectrum__EvalPolynom_d(g[sp + 22], r.coefficient[c], 6) - s),
                  0.05 * pixel)
            << j;
      }
      EXPECT_LT(std::fabs(r.coefficient[c][1]), 3 * r.coefficientError[c][1]);
      EXPECT_GT(r.spectralError[c], 0.0);
      EXPECT_LT(r.spectralError[c], 0.1 * (g[512] - g[511]));
      for (int k = POLYNOM_DEGREE[c] + 1; k < 6; ++k) EXPECT_EQ(r.coefficient[c][k], 0.0);
    }
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(ChannelCalibration, KeptTransformPlansChangeNoBit) {
  // The four channels with a shift linear in wavelength, calibrated once
  // with a plan made for every transform and once with the plans kept over
  // all channels: the same results block, bit for bit.
  LogCapture log;
  WavelengthCalibrationResults fresh{}, kept{};
  FunctionStatus freshStatus[4], keptStatus[4];
  TransformPlans plans;
  for (int c = 0; c < 4; ++c) {
    const std::vector<float> g = channelGrid(c);
    Spectrum t[3];
    templatesOf(c, t);
    const Spectrum m = measuredOf(g, shiftedBy(c, g, [](double l) { return 0.002 + 0.3 * x(l); }));
    freshStatus[c] = Spectrum__wavelengthCalibration(&m, c, t, &fresh);
    keptStatus[c] = Spectrum__wavelengthCalibration(&m, c, t, &kept, &plans);
    EXPECT_EQ(keptStatus[c], freshStatus[c]) << "channel " << c;
    EXPECT_EQ(freshStatus[c], SUCCESS) << "channel " << c;
  }
  EXPECT_EQ(std::memcmp(&fresh, &kept, sizeof fresh), 0);
  // Three transforms per window, at most two plans (forward and backward)
  // per window length.
  int windows = 0;
  for (int c = 0; c < 4; ++c) windows += NUMBER_OF_WINDOWS[c];
  EXPECT_GT(plans.size(), 0u);
  EXPECT_LE(plans.size(), static_cast<size_t>(2 * windows));
  EXPECT_TRUE(log.lines().empty());
}

TEST(ChannelCalibration, RecoversAShiftLinearInWavelength) {
  // From -0.3 of a pixel at pixel 100 to +0.2 at pixel 800, linear in
  // (l - 500) / 5000: the fit gives back both coefficients.
  LogCapture log;
  for (int c = 0; c < 2; ++c) {
    const std::vector<float> g = channelGrid(c);
    const double pixel = g[512] - g[511];
    const double s1 = 0.5 * pixel / (x(g[800]) - x(g[100])), s0 = -0.3 * pixel - s1 * x(g[100]);
    const Spectrum m = measuredOf(g, shiftedBy(c, g, [=](double l) { return s0 + s1 * x(l); }));
    Spectrum t[3];
    templatesOf(c, t);
    WavelengthCalibrationResults r{};
    ASSERT_EQ(Spectrum__wavelengthCalibration(&m, c, t, &r), SUCCESS);
    EXPECT_NEAR(r.coefficient[c][0], s0, 2 * r.coefficientError[c][0]) << c;
    EXPECT_NEAR(r.coefficient[c][1], s1, 2 * r.coefficientError[c][1]) << c;
    EXPECT_LT(r.coefficientError[c][1], 0.3 * s1);
    for (double l : {g[100], g[450], g[800]})
      EXPECT_NEAR(Spectrum__EvalPolynom_d(l, r.coefficient[c], 6), s0 + s1 * x(l), 0.05 * pixel)
          << l;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(ChannelCalibration, FailingChannelsLogAndKeepTheirResults) {
  const int c = 3;
  const std::vector<float> g = channelGrid(c);
  const double pixel = g[512] - g[511];
  Spectrum t[3];
  templatesOf(c, t);
  struct Case {
    const char* name;
    Spectrum measured;
    FunctionStatus status;
    std::vector<std::string> lines;
  };
  std::vector<float> below = g;
  for (float& l : below) l -= 40.0f;
  const std::vector<float> short_(g.begin(), g.begin() + 956);
  Case cases[] = {
      // The first window's template window lies outside its segment: the
      // window procedure refuses it and the channel ends there.
      {"template outside the segment",
       measuredOf(below, shiftedBy(c, g, [](double) { return 0.0; })),
       FATAL,
       {"EXTRACT_DATA skarv 1.4__1636 FATAL Cross Correlation failed"}},
      // Shifted by two pixels everywhere: every window is rejected.
      {"every window rejected",
       measuredOf(g, shiftedBy(c, g, [=](double) { return 2.0 * pixel; })),
       ERROR,
       {"EXTRACT_DATA skarv 1.4__1658 ERROR Cannot calculate Polynom"}},
      // Only windows 0 and 1 unshifted: two windows for four coefficients.
      {"too few windows",
       measuredOf(g, shiftedBy(c, g, [&](double l) { return l < g[230] ? 0.0 : 2.0 * pixel; })),
       FATAL,
       {"LEVEL_0_TO_1 svdcmp 5.1_65 ERROR Numerical Recipes error: You must augment A with extra "
        "zero rows",
        "LEVEL_0_TO_1 svdfit 5.1_69 ERROR Numerical Recipes error: Can't compute a singular value "
        "descomposition",
        "EXTRACT_DATA skarv 1.4__2519 FATAL Cannot fit Polynom",
        "EXTRACT_DATA skarv 1.4__1658 FATAL Cannot calculate Polynom"}},
      // A measured span too short for the last window (907 + 50 samples).
      {"span too short",
       measuredOf(short_, shiftedBy(c, short_, [](double) { return 0.0; })),
       FATAL,
       {"EXTRACT_DATA skarv 1.4__1625 FATAL Cannot cut Window out of Sun Spectrum"}},
      // A flat spectrum has nothing left after the continuum: no norm.
      {"flat spectrum",
       measuredOf(g, std::vector<float>(g.size(), 1.0f)),
       FATAL,
       {"EXTRACT_DATA skarv 1.4__2370 FATAL Cross Correlation failed",
        "EXTRACT_DATA skarv 1.4__1636 FATAL Cross Correlation failed"}},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    WavelengthCalibrationResults r{};
    r.coefficient[c][0] = 0.5;
    r.spectralError[c] = 7;
    EXPECT_EQ(Spectrum__wavelengthCalibration(&k.measured, c, t, &r), k.status);
    EXPECT_EQ(lines(log), k.lines);
    // A failed fit leaves the channel's entries at 0; a channel that ended
    // before the fit, or with no window left, keeps them.
    const bool fitFailed = k.lines.size() == 4;
    EXPECT_EQ(r.coefficient[c][0], fitFailed ? 0.0 : 0.5);
    EXPECT_EQ(r.spectralError[c], fitFailed ? 0.0 : 7.0);
  }
  // A template segment that is not equidistant: FATAL without a line.
  LogCapture log;
  Spectrum uneven[3];
  templatesOf(c, uneven);
  uneven[1].constantSamplingInterval = 0;
  WavelengthCalibrationResults r{};
  const Spectrum m = measuredOf(g, shiftedBy(c, g, [](double) { return 0.0; }));
  EXPECT_EQ(Spectrum__wavelengthCalibration(&m, c, uneven, &r), FATAL);
  EXPECT_TRUE(log.lines().empty());
}

TEST(TableSpectralSet, EveryWindowLiesInsideItsSegment) {
  // Measured spans that start at pixel 0, 5 or 10 of the channel (the band
  // configurations of the builder's products): every window's template
  // window, margins included, lies inside the segment it is cut from.
  for (int firstPixel : {0, 5, 10}) {
    for (int c = 0; c < 4; ++c) {
      const std::vector<float> g = channelGrid(c, firstPixel);
      for (int j = 0; j < NUMBER_OF_WINDOWS[c]; ++j) {
        const int sp = START_PIXEL[c][j];
        const int segment = sp < 348 ? 0 : sp < 649 ? 1 : 2;
        const float* table = kurucz_table(c, segment);
        const int n = n_kurucz[c * 3 + segment];
        const double margin = ADDITIONAL_PIXEL_TEMPLATE_WINDOW[c] * 3 / 2 * 0.01;
        SCOPED_TRACE("first pixel " + std::to_string(firstPixel) + " channel " + std::to_string(c) +
                     " window " + std::to_string(j));
        EXPECT_GT(g[static_cast<size_t>(sp)] - margin, table[0] + 0.5);
        EXPECT_LT(g[static_cast<size_t>(sp + WINDOW_SIZE[c] - 1)] + margin + 0.02,
                  table[n - 1] - 0.5);
      }
    }
  }
}
