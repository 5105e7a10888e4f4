// The sampled spectrum of the cross-correlation and its operations, on
// small inputs whose results are known by hand.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/complex_transform.h"
#include "calibration/spectrum.h"
#include "numeric/resample.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/common/written_text.h"

namespace {

// A spectrum with the given values on the grid first + step * i.
Spectrum gridded(const std::vector<float>& re, float first, float step, int32_t constant = 1) {
  Spectrum s;
  s.re = re;
  s.numberOfValues = static_cast<int32_t>(re.size());
  for (size_t i = 0; i < re.size(); ++i) s.grid.push_back(first + step * static_cast<float>(i));
  s.hasGrid = 1;
  s.constantSamplingInterval = constant;
  return s;
}

std::vector<float> ones(size_t n) { return std::vector<float>(n, 1.0f); }

std::vector<std::string> windowLines(const LogCapture& log) {
  return skarv_test::joinedFields(
      log.lines(),
      {skarv_test::LogField::system, skarv_test::LogField::module, skarv_test::LogField::messageId,
       skarv_test::LogField::status, skarv_test::LogField::description});
}

}  // namespace

TEST(Spectrum, ConstructorsAndDestructor) {
  Spectrum a = Spectrum__(5);
  EXPECT_EQ(Spectrum__getNumberOfValues(&a), 5);
  EXPECT_EQ(a.re.size(), 5u);
  EXPECT_NE(Spectrum__getImPtr(&a), nullptr);
  EXPECT_EQ(Spectrum__hasGrid(&a), 0);
  EXPECT_EQ(Spectrum__getGridPtr(&a), nullptr);
  EXPECT_EQ(Spectrum__hasConstantSamplingInterval(&a), 1);
  Spectrum b = Spectrum__re(3);
  EXPECT_EQ(Spectrum__getImPtr(&b), nullptr);
  EXPECT_EQ(b.re.size(), 3u);

  Spectrum g = gridded({1, 2, 3}, 400.0f, 0.5f, 0);
  EXPECT_FLOAT_EQ(Spectrum__getSamplingInterval(&g), 0.5f);
  EXPECT_EQ(Spectrum__destructor(&g), SUCCESS);
  EXPECT_EQ(g.numberOfValues, 0);
  EXPECT_TRUE(g.re.empty());
  EXPECT_TRUE(g.grid.empty());
  EXPECT_EQ(g.hasGrid, 0);
  EXPECT_EQ(g.constantSamplingInterval, 1);
}

TEST(Spectrum, CutWindowCopiesTheSamplesOrLeavesTheTarget) {
  Spectrum s = gridded({10, 11, 12, 13, 14, 15}, 300.0f, 0.25f, 0);
  s.im = {0, -1, -2, -3, -4, -5};
  Spectrum w;
  ASSERT_EQ(Spectrum__cutWindow(&s, 2, 5, &w), SUCCESS);
  EXPECT_EQ(w.re, (std::vector<float>{12, 13, 14}));
  EXPECT_EQ(w.im, (std::vector<float>{-2, -3, -4}));
  EXPECT_EQ(w.grid, (std::vector<float>{300.5f, 300.75f, 301.0f}));
  EXPECT_EQ(w.numberOfValues, 3);
  EXPECT_EQ(w.hasGrid, 1);
  EXPECT_EQ(w.constantSamplingInterval, 0);

  struct Case {
    int start, end;
  } refused[] = {{-1, 3}, {4, 7}, {3, 3}, {4, 2}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    Spectrum target = gridded({7}, 1.0f, 1.0f);
    EXPECT_EQ(Spectrum__cutWindow(&s, c.start, c.end, &target), FATAL);
    EXPECT_EQ(target.re, (std::vector<float>{7}));
  }
}

TEST(Spectrum, CutEdgesKeepsAtLeastTwoSamples) {
  Spectrum s = gridded({1, 2, 3, 4, 5, 6}, 500.0f, 1.0f);
  ASSERT_EQ(Spectrum__cutEdges(&s, 2), SUCCESS);  // 6 - 4 = 2 left
  EXPECT_EQ(s.re, (std::vector<float>{3, 4}));
  EXPECT_EQ(s.grid, (std::vector<float>{502, 503}));
  EXPECT_EQ(s.numberOfValues, 2);

  Spectrum odd = gridded({1, 2, 3, 4, 5}, 500.0f, 1.0f);
  EXPECT_EQ(Spectrum__cutEdges(&odd, 2), FATAL);  // 5 - 4 = 1 left
  EXPECT_EQ(odd.numberOfValues, 5);
  Spectrum noGrid = Spectrum__re(6);
  EXPECT_EQ(Spectrum__cutEdges(&noGrid, 1), FATAL);
}

TEST(Spectrum, FractionalNumberOfPoints) {
  // Own grid 0, 1, 2, ..., 9 (spacing 1).
  Spectrum s = gridded(ones(10), 0.0f, 1.0f);
  struct Case {
    std::vector<float> target;
    float expected;
  } cases[] = {
      {{0, 9}, 10.0f},         // the own range: n
      {{0, 4.5f, 9}, 10.0f},   // only the ends count
      {{2.5f, 6.25f}, 4.75f},  // K = 4 (3..6), 0.5 below, 0.25 above
      {{-1.0f, 3.0f}, 5.0f},   // K = 4 (0..3), i = 0: spacing g1 - g0, 1 below
      {{7.0f, 12.0f}, 6.0f},   // past the end: jl = n - 1, K = 3 (7..9), 3 above
  };
  for (const Case& c : cases) {
    float F = 0.0f;
    ASSERT_EQ(Spectrum__fractionalNumberOfPoints(&s, c.target.data(),
                                                 static_cast<int>(c.target.size()), &F),
              SUCCESS);
    EXPECT_FLOAT_EQ(F, c.expected) << c.target.front() << ".." << c.target.back();
  }
  // Refused: a range above or below every own sample, an own grid of one
  // sample, a repeated own sample as the divisor.
  float F = 0.0f;
  const float above[] = {9.5f, 11.0f}, below[] = {-3.0f, -1.0f}, inside[] = {1.0f, 2.0f};
  EXPECT_EQ(Spectrum__fractionalNumberOfPoints(&s, above, 2, &F), FATAL);
  EXPECT_EQ(Spectrum__fractionalNumberOfPoints(&s, below, 2, &F), FATAL);
  Spectrum one = gridded({1}, 1.0f, 1.0f);
  EXPECT_EQ(Spectrum__fractionalNumberOfPoints(&one, inside, 2, &F), FATAL);
  Spectrum repeated = gridded(ones(4), 0.0f, 1.0f);
  repeated.grid = {0.0f, 0.0f, 2.0f, 3.0f};
  EXPECT_EQ(Spectrum__fractionalNumberOfPoints(&repeated, below, 2, &F), FATAL);
  Spectrum noGrid = Spectrum__re(4);
  EXPECT_EQ(Spectrum__fractionalNumberOfPoints(&noGrid, inside, 2, &F), FATAL);
}

TEST(Spectrum, ResampleSplineOntoTheTargetGrid) {
  // A straight line has zero curvature only where the clamped ends allow it;
  // at the own samples the spline returns the data exactly.
  Spectrum s = gridded({3, 1, 4, 1, 5, 9, 2, 6}, 0.0f, 1.0f, 0);
  const float target[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  float F = 0.0f;
  ASSERT_EQ(Spectrum__resampleSpline(&s, target, 5, 1, &F), SUCCESS);
  EXPECT_FLOAT_EQ(F, 5.0f);
  EXPECT_EQ(s.numberOfValues, 5);
  EXPECT_EQ(s.grid, (std::vector<float>{1, 2, 3, 4, 5}));
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(s.re[static_cast<size_t>(i)], (std::vector<float>{1, 4, 1, 5, 9})[i], 1e-5);
  EXPECT_EQ(s.constantSamplingInterval, 1);

  // Refused without a message: fewer than two targets, no grid, a source grid
  // that is not strictly ascending.
  LogCapture log;
  Spectrum t = gridded(ones(4), 0.0f, 1.0f);
  EXPECT_EQ(Spectrum__resampleSpline(&t, target, 1, 1, &F), FATAL);
  Spectrum noGrid = Spectrum__re(4);
  EXPECT_EQ(Spectrum__resampleSpline(&noGrid, target, 3, 1, &F), FATAL);
  Spectrum descending = gridded(ones(4), 0.0f, 1.0f);
  descending.grid = {0.0f, 2.0f, 1.0f, 3.0f};
  const float inside[] = {0.5f, 2.5f};
  EXPECT_EQ(Spectrum__resampleSpline(&descending, inside, 2, 1, &F), FATAL);
  EXPECT_TRUE(log.lines().empty());
  // A target range beyond the own grid fails in the fractional number.
  const float beyond[] = {10.0f, 11.0f};
  EXPECT_EQ(Spectrum__resampleSpline(&t, beyond, 2, 1, &F), FATAL);
  EXPECT_EQ(
      windowLines(log),
      (std::vector<std::string>{
          "EXTRACT_DATA skarv 1.4__591 FATAL error while calculate fractional_number_of_values"}));
  EXPECT_EQ(t.numberOfValues, 4);
}

TEST(Spectrum, MaximumAndScaling) {
  Spectrum s = gridded({1, 5, -7, 5, 2}, 0.0f, 1.0f);
  s.im = {2, 4, 6, 8, 10};
  EXPECT_FLOAT_EQ(Spectrum__maxRe(&s), 5.0f);
  ASSERT_EQ(Spectrum__scale(&s, 2.0f), SUCCESS);
  EXPECT_EQ(s.re, (std::vector<float>{0.5f, 2.5f, -3.5f, 2.5f, 1.0f}));
  EXPECT_EQ(s.im, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Spectrum__scale(&s, 0.0f), FATAL);
  EXPECT_EQ(s.re[0], 0.5f);
}

TEST(Spectrum, ContinuumCorrectionRemovesThePolynomial) {
  // 2 + 0.5 (l - 400) - 0.01 (l - 400)^2 plus a feature at one sample: the
  // degree-2 fit of the smooth part alone would leave exactly the feature.
  std::vector<float> re;
  for (int i = 0; i < 21; ++i) {
    const double d = i * 0.5;
    re.push_back(static_cast<float>(2.0 + 0.5 * d - 0.01 * d * d));
  }
  Spectrum s = gridded(re, 400.0f, 0.5f);
  ASSERT_EQ(Spectrum__continuumCorrectionPolyfit(&s, 2), SUCCESS);
  for (float v : s.re) EXPECT_NEAR(v, 0.0f, 2e-4);
  // Degree 0 subtracts the mean.
  Spectrum m = gridded({1, 2, 3, 6}, 300.0f, 1.0f);
  ASSERT_EQ(Spectrum__continuumCorrectionPolyfit(&m, 0), SUCCESS);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(m.re[static_cast<size_t>(i)], (std::vector<float>{-2, -1, 0, 3})[i], 1e-5);
  EXPECT_EQ(Spectrum__continuumCorrectionPolyfit(&m, -1), FATAL);
  Spectrum noGrid = Spectrum__re(4);
  EXPECT_EQ(Spectrum__continuumCorrectionPolyfit(&noGrid, 1), FATAL);
}

TEST(Spectrum, ContinuumIsSubtractedWithThePowersOfPow) {
  // Two spectra on a grid of the reference spectra (0.01 nm steps) with a
  // line each: the continuum removal of each gives, bit for bit, the
  // least-squares quadratic subtracted with the powers of std::pow.
  std::vector<float> a, b;
  for (int i = 0; i < 700; ++i) {
    const double d = i * 0.01;
    a.push_back(static_cast<float>(1.0 + 0.02 * d - 0.3 * std::exp(-(d - 3.1) * (d - 3.1) / 0.01)));
    b.push_back(
        static_cast<float>(0.8 - 0.01 * d * d - 0.2 * std::exp(-(d - 2.9) * (d - 2.9) / 0.02)));
  }
  for (const std::vector<float>* values : {&a, &b}) {
    Spectrum s = gridded(*values, 512.37f, 0.01f);
    std::vector<float> expected = s.re;
    double c[3] = {};
    CalculatePolynome(s.grid.data(), s.re.data(), 700, c, 3);
    for (size_t i = 0; i < expected.size(); ++i) {
      float continuum = 0.0f;
      for (int k = 0; k < 3; ++k)
        continuum =
            continuum + static_cast<float>(c[k] * std::pow(static_cast<double>(s.grid[i]), k));
      expected[i] = expected[i] - continuum;
    }
    ASSERT_EQ(Spectrum__continuumCorrectionPolyfit(&s, 2), SUCCESS);
    EXPECT_EQ(s.re, expected);
  }
}

TEST(Spectrum, ApodiseTapersBothEnds) {
  // n = 12, fraction 0.25: k = 3, weights 0, (1 - cos(pi/2))/2 = 0.5, 1.
  Spectrum s = gridded(ones(12), 0.0f, 1.0f);
  s.im = std::vector<float>(12, 2.0f);
  ASSERT_EQ(Spectrum__apodise(&s, 0.25f), SUCCESS);
  EXPECT_EQ(s.re, (std::vector<float>{0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0}));
  EXPECT_EQ(s.im, (std::vector<float>{0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0}));
  // n = 8: k = 2, weights 0 and 1.
  Spectrum eight = gridded(ones(8), 0.0f, 1.0f);
  ASSERT_EQ(Spectrum__apodise(&eight, 0.25f), SUCCESS);
  EXPECT_EQ(eight.re, (std::vector<float>{0, 1, 1, 1, 1, 1, 1, 0}));
  // Fewer than 8 samples: k = 1, too short.
  Spectrum seven = gridded(ones(7), 0.0f, 1.0f);
  EXPECT_EQ(Spectrum__apodise(&seven, 0.25f), ERROR);
  EXPECT_EQ(seven.re, ones(7));
  // k is at most n / 2: a fraction of 1 tapers each half completely.
  Spectrum whole = gridded(ones(6), 0.0f, 1.0f);
  ASSERT_EQ(Spectrum__apodise(&whole, 1.0f), SUCCESS);
  EXPECT_EQ(whole.re, (std::vector<float>{0, 0.5f, 1, 1, 0.5f, 0}));
}

TEST(Spectrum, FourierTransformPairDividesByNTwice) {
  // A unit impulse at index 1 of 4: X[k] = exp(-2 pi i k / 4) / 4.
  Spectrum s = Spectrum__re(4);
  s.re = {0, 1, 0, 0};
  ASSERT_EQ(Spectrum__fourierTransform(&s), SUCCESS);
  ASSERT_EQ(s.im.size(), 4u);
  const float expectedRe[] = {0.25f, 0, -0.25f, 0}, expectedIm[] = {0, -0.25f, 0, 0.25f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.re[static_cast<size_t>(k)], expectedRe[k], 1e-7);
    EXPECT_NEAR(s.im[static_cast<size_t>(k)], expectedIm[k], 1e-7);
  }
  // Back again: the input divided by n.
  ASSERT_EQ(Spectrum__inverseFourierTransform(&s), SUCCESS);
  const float back[] = {0, 0.25f, 0, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.re[static_cast<size_t>(k)], back[k], 1e-7);
    EXPECT_NEAR(s.im[static_cast<size_t>(k)], 0.0f, 1e-7);
  }
  // Odd length, complex input.
  Spectrum odd = Spectrum__(5);
  odd.re = {1, 2, 3, 4, 5};
  odd.im = {-1, 0, 1, 0, 2};
  ASSERT_EQ(Spectrum__fft(&odd, -1), SUCCESS);
  EXPECT_NEAR(odd.re[0], 3.0f, 1e-6);  // mean of re
  EXPECT_NEAR(odd.im[0], 0.4f, 1e-6);  // mean of im
  ASSERT_EQ(Spectrum__fft(&odd, 1), SUCCESS);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(odd.re[static_cast<size_t>(k)], (std::vector<float>{1, 2, 3, 4, 5})[k] / 5.0f,
                1e-6);
    EXPECT_NEAR(odd.im[static_cast<size_t>(k)], (std::vector<float>{-1, 0, 1, 0, 2})[k] / 5.0f,
                1e-6);
  }
  // Not equidistant, or a direction other than -1 and +1.
  Spectrum uneven = gridded(ones(4), 0.0f, 1.0f, 0);
  EXPECT_EQ(Spectrum__fft(&uneven, -1), FATAL);
  EXPECT_EQ(Spectrum__fourierTransform(&uneven), FATAL);
  EXPECT_EQ(Spectrum__inverseFourierTransform(&uneven), FATAL);
  EXPECT_TRUE(uneven.im.empty());
  Spectrum even = gridded(ones(4), 0.0f, 1.0f);
  EXPECT_EQ(Spectrum__fft(&even, 0), FATAL);
  EXPECT_EQ(Spectrum__fft(&even, 2), FATAL);
}

TEST(Spectrum, KeptTransformPlansGiveWhatNewPlansGive) {
  // Lengths of every kind the library plans differently (powers of two,
  // small and large primes, mixed factors), both directions, each length
  // transformed twice with the kept plan: every value the same, bit for
  // bit, as with a plan made for the call.
  const int lengths[] = {1, 2, 5, 7, 16, 97, 331, 993, 1002, 1013};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  TransformPlans plans;
  for (int round = 0; round < 2; ++round)
    for (int n : lengths)
      for (TransformDirection direction : {TRANSFORM_FORWARD, TRANSFORM_BACKWARD}) {
        std::vector<std::complex<double>> in(static_cast<size_t>(n));
        for (auto& v : in) v = {value(random), value(random)};
        std::vector<std::complex<double>> fresh(in.size()), kept(in.size());
        ASSERT_TRUE(ComplexTransform(direction, in, fresh));
        ASSERT_TRUE(ComplexTransform(direction, in, kept, &plans));
        ASSERT_EQ(std::memcmp(fresh.data(), kept.data(), fresh.size() * sizeof fresh[0]), 0)
            << "length " << n << " direction " << direction << " round " << round;
      }
  EXPECT_EQ(plans.size(), 2 * std::size(lengths));
  // Refused as without plans, and nothing kept for it.
  std::vector<std::complex<double>> in(4), out(3, {7.0, 7.0});
  EXPECT_FALSE(ComplexTransform(TRANSFORM_FORWARD, in, out, &plans));
  EXPECT_EQ(out, std::vector<std::complex<double>>(3, {7.0, 7.0}));
  EXPECT_FALSE(ComplexTransform(TRANSFORM_FORWARD, {}, {}, &plans));
  EXPECT_EQ(plans.size(), 2 * std::size(lengths));
}

TEST(Spectrum, ConjugateAndProducts) {
  Spectrum a = Spectrum__(2), b = Spectrum__(2);
  a.re = {1, 0};
  a.im = {2, 1};
  b.re = {3, 0};
  b.im = {4, 1};
  Spectrum c = Spectrum__(2);
  c.constantSamplingInterval = 0;
  ASSERT_EQ(Spectrum__complexMultiplication(&a, &b, &c), SUCCESS);
  // (1 + 2i)(3 + 4i) = -5 + 10i; i * i = -1.
  EXPECT_EQ(c.re, (std::vector<float>{-5, -1}));
  EXPECT_EQ(c.im, (std::vector<float>{10, 0}));
  EXPECT_EQ(c.constantSamplingInterval, 1);
  ASSERT_EQ(Spectrum__complexMultiply(&a, &b), SUCCESS);
  EXPECT_EQ(a.re, c.re);
  EXPECT_EQ(a.im, c.im);
  ASSERT_EQ(Spectrum__conjugate(&b), SUCCESS);
  EXPECT_EQ(b.im, (std::vector<float>{-4, -1}));

  Spectrum three = Spectrum__(3), empty1, empty2, empty3;
  EXPECT_EQ(Spectrum__complexMultiply(&a, &three), FATAL);
  EXPECT_EQ(Spectrum__complexMultiplication(&a, &three, &c), FATAL);
  EXPECT_EQ(Spectrum__complexMultiplication(&a, &b, &three), FATAL);
  EXPECT_EQ(Spectrum__complexMultiply(&empty1, &empty2), FATAL);
  EXPECT_EQ(Spectrum__complexMultiplication(&empty1, &empty2, &empty3), FATAL);
  Spectrum real = Spectrum__re(2);
  EXPECT_EQ(Spectrum__conjugate(&real), FATAL);
}

namespace {

// The correlation of two windows as the window procedure forms it: both
// transformed, the template conjugated.
Spectrum correlationOf(const std::vector<float>& measured, const std::vector<float>& templ,
                       float norm) {
  Spectrum s = gridded(measured, 500.0f, 0.01f), t = gridded(templ, 500.0f, 0.01f);
  EXPECT_EQ(Spectrum__fourierTransform(&s), SUCCESS);
  EXPECT_EQ(Spectrum__fourierTransform(&t), SUCCESS);
  EXPECT_EQ(Spectrum__conjugate(&t), SUCCESS);
  EXPECT_EQ(Spectrum__crossCorrelate(&s, &t, norm), SUCCESS);
  return s;
}

}  // namespace

TEST(Spectrum, CrossCorrelationPutsLagZeroAtTheMiddle) {
  // c(lag) = sum over l of s[(l + lag) mod n] t[l], divided by n * norm.
  // n = 5 with t = s = (1, 2, 0, 0, 0): c(0) = 5, c(1) = c(-1) = 2, else 0;
  // lags -2..2 at indices 0..4.
  Spectrum c = correlationOf({1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, 2.0f);
  const float odd[] = {0, 2, 5, 2, 0};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(c.re[static_cast<size_t>(k)], odd[k] / 10.0f, 1e-6) << k;
  // n = 4, the measured window one sample later than the template: the peak
  // moves to lag +1, index 3. s = (0, 1, 3, 0), t = (1, 3, 0, 0): c(0) = 3,
  // c(1) = 10, c(2) = 3, c(-1) = 0.
  Spectrum e = correlationOf({0, 1, 3, 0}, {1, 3, 0, 0}, 1.0f);
  const float even[] = {3, 0, 3, 10};  // lags -2, -1, 0, 1
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(e.re[static_cast<size_t>(k)], even[k] / 4.0f, 1e-6) << k;

  // Refused: a norm that is 0 or not a number, different lengths.
  for (float norm : {0.0f, -1.0f, NAN, INFINITY}) {
    Spectrum a = gridded({1, 2, 3, 4}, 0.0f, 1.0f), b = a;
    EXPECT_EQ(Spectrum__crossCorrelate(&a, &b, norm), FATAL) << norm;
  }
  Spectrum a = gridded({1, 2, 3, 4}, 0.0f, 1.0f), b = gridded({1, 2, 3}, 0.0f, 1.0f);
  EXPECT_EQ(Spectrum__crossCorrelate(&a, &b, 1.0f), FATAL);
}

TEST(Spectrum, WindowCorrelatedWithItselfHasShiftZero) {
  // A symmetric absorption line in the middle of a 64-sample window.
  std::vector<float> line;
  for (int i = 0; i < 64; ++i)
    line.push_back(1.0f - 0.5f * std::exp(-0.5f * (i - 31.5f) * (i - 31.5f) / 9.0f));
  Spectrum s = gridded(line, 400.0f, 0.01f), t = s;
  for (Spectrum* w : {&s, &t}) {
    ASSERT_EQ(Spectrum__continuumCorrectionPolyfit(w, 2), SUCCESS);
    ASSERT_EQ(Spectrum__apodise(w, 0.25f), SUCCESS);
  }
  float sumS = 0, sumT = 0;
  for (int i = 0; i < 64; ++i) {
    sumS += s.re[static_cast<size_t>(i)] * s.re[static_cast<size_t>(i)];
    sumT += t.re[static_cast<size_t>(i)] * t.re[static_cast<size_t>(i)];
  }
  ASSERT_EQ(Spectrum__fourierTransform(&s), SUCCESS);
  ASSERT_EQ(Spectrum__fourierTransform(&t), SUCCESS);
  ASSERT_EQ(Spectrum__conjugate(&t), SUCCESS);
  ASSERT_EQ(Spectrum__crossCorrelate(&s, &t, std::sqrt(sumS * sumT)), SUCCESS);
  // The normalised autocorrelation peaks at lag 0 (index 32) with 1 / n.
  const auto peak = std::max_element(s.re.begin(), s.re.end());
  EXPECT_EQ(peak - s.re.begin(), 32);
  EXPECT_NEAR(*peak, 1.0f / 64.0f, 1e-6);
  float shift = 1.0f, height = 0.0f;
  ASSERT_EQ(Spectrum__findShiftAndPeak(&s, &shift, &height), SUCCESS);
  EXPECT_NEAR(shift, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(height, *peak);
}

TEST(Spectrum, ShiftIsTheCentroidsDistanceFromTheMiddle) {
  // Grid step 0.5; n = 5, so the range w = 10 covers every sample.
  struct Case {
    std::vector<float> re;
    float shift;
  } cases[] = {
      {{0, 1, 3, 1, 0}, 0.0f},
      // Centroid (1 + 6 + 6) / 6 = 13/6: shift (13/6 - 2) * 0.5.
      {{0, 1, 3, 2, 0}, (13.0f / 6.0f - 2.0f) * 0.5f},
      // Negative minimum -1 lifts every weight by 1: (0, 1, 4, 3, 0),
      // centroid 18/8.
      {{-1, 0, 3, 2, -1}, (18.0f / 8.0f - 2.0f) * 0.5f},
      // Positive minimum 1 is added as well: (2, 3, 6, 3, 2), centroid 2.
      {{1, 2, 5, 2, 1}, 0.0f},
      // Peak at index 1: (1, 5, 1, 0, 0) centroid (5 + 2) / 7 = 1; shift -0.5.
      {{1, 5, 1, 0, 0}, -0.5f},
  };
  for (const Case& c : cases) {
    Spectrum s = gridded(c.re, 0.0f, 0.5f);
    float shift = 0.0f, peak = 0.0f;
    ASSERT_EQ(Spectrum__findShiftAndPeak(&s, &shift, &peak), SUCCESS);
    EXPECT_NEAR(shift, c.shift, 1e-6) << c.re[0] << "," << c.re[1];
    EXPECT_EQ(peak, *std::max_element(c.re.begin(), c.re.end()));
  }
  // A peak near the end of a longer correlation: the range stops at index 0.
  // n = 30, w = 10; peak 4 at index 2, 2 at 1 and 3: the range 0..12 has
  // minimum 0, centroid 2, shift (2 - 15) * 0.5.
  std::vector<float> nearEnd(30, 0.0f);
  nearEnd[1] = 2;
  nearEnd[2] = 4;
  nearEnd[3] = 2;
  nearEnd[20] = 1;  // outside the range: not weighed
  Spectrum s = gridded(nearEnd, 0.0f, 0.5f);
  float shift = 0, peak = 0;
  ASSERT_EQ(Spectrum__findShiftAndPeak(&s, &shift, &peak), SUCCESS);
  EXPECT_NEAR(shift, -6.5f, 1e-5);

  // Refused: no positive peak, weights that sum to 0, a peak that is not a
  // number, fewer than two samples, not equidistant.
  for (std::vector<float> bad :
       {std::vector<float>{-1, -2, -3}, std::vector<float>{0, 0, 0}, std::vector<float>{1, NAN, 2},
        std::vector<float>{1, INFINITY, 2}}) {
    Spectrum b = gridded(bad, 0.0f, 1.0f);
    EXPECT_EQ(Spectrum__findShiftAndPeak(&b, &shift, &peak), FATAL);
  }
  Spectrum one = gridded({1}, 0.0f, 1.0f), uneven = gridded({1, 2, 1}, 0.0f, 1.0f, 0);
  EXPECT_EQ(Spectrum__findShiftAndPeak(&one, &shift, &peak), FATAL);
  EXPECT_EQ(Spectrum__findShiftAndPeak(&uneven, &shift, &peak), FATAL);
}

TEST(Spectrum, ErrorOfTheShiftFromTheAsymmetry) {
  // re[i] = i on lags x_i = i - 2 (step 1, n = 5): C(x) = x + 2, which the
  // Akima curve reproduces. At shift 0, C(x_i) - C(-x_i) = 2 x_i: the sum of
  // squares is 4 * 10, rms = sqrt(40 / 10) = 2. With peak 2 sqrt(2) and
  // F = 16: error = 16 / ((2 sqrt 2 / (sqrt 2 * 2) + 1) * 80) = 0.1.
  Spectrum s = gridded({0, 1, 2, 3, 4}, 0.0f, 1.0f);
  float error = 0.0f;
  ASSERT_EQ(Spectrum__crossCorrelationError(&s, 0.0f, 2.0f * std::sqrt(2.0f), 16.0f, &error),
            SUCCESS);
  EXPECT_NEAR(error, 0.1f, 1e-6);
  // Shifted by 0.5: the differences are 2 x_i + ... still 2 x_i for a line
  // (C(0.5 + x) - C(0.5 - x) = 2x).
  ASSERT_EQ(Spectrum__crossCorrelationError(&s, 0.5f, 2.0f * std::sqrt(2.0f), 16.0f, &error),
            SUCCESS);
  EXPECT_NEAR(error, 0.1f, 1e-6);
  // A correlation symmetric about the shift has no asymmetry: error 0.
  Spectrum sym = gridded({1, 2, 5, 2, 1}, 0.0f, 1.0f);
  ASSERT_EQ(Spectrum__crossCorrelationError(&sym, 0.0f, 5.0f, 16.0f, &error), SUCCESS);
  EXPECT_EQ(error, 0.0f);

  Spectrum one = gridded({1}, 0.0f, 1.0f), uneven = gridded({1, 2, 1, 0}, 0.0f, 1.0f, 0);
  EXPECT_EQ(Spectrum__crossCorrelationError(&one, 0.0f, 1.0f, 1.0f, &error), FATAL);
  EXPECT_EQ(Spectrum__crossCorrelationError(&uneven, 0.0f, 1.0f, 1.0f, &error), FATAL);
  Spectrum noGrid = Spectrum__re(4);
  EXPECT_EQ(Spectrum__crossCorrelationError(&noGrid, 0.0f, 1.0f, 1.0f, &error), FATAL);
}

TEST(Spectrum, GaussianSmoothing) {
  // w = 2: 7 weights b * 2^-((k - 3)^2), half-width 3; their sum is
  // b * (1 + 2 * (1/2 + 1/16 + 1/512)) = b * 2.12890625. An impulse in the
  // middle spreads into the normalised weights.
  std::vector<float> impulse(21, 0.0f);
  impulse[10] = 1.0f;
  Spectrum s = gridded(impulse, 0.0f, 1.0f);
  ASSERT_EQ(Spectrum__convoluteNormalizedGaussian(&s, 2), SUCCESS);
  const double sum = 2.12890625;
  EXPECT_NEAR(s.re[10], 1.0 / sum, 1e-6);
  EXPECT_NEAR(s.re[9], 0.5 / sum, 1e-6);
  EXPECT_NEAR(s.re[11], 0.5 / sum, 1e-6);
  EXPECT_NEAR(s.re[7], (1.0 / 512) / sum, 1e-7);
  EXPECT_EQ(s.re[6], 0.0f);

  // w = 1 (odd): 4 weights at k - 1.5 = -1.5, -0.5, 0.5, 1.5, that is b *
  // (2^-9, 2^-1, 2^-1, 2^-9), and a fifth tap of weight 0 for the half-width
  // (3 + 1) / 2 = 2. out[j] = kernel[2 + (10 - j)] / sum for the impulse at 10.
  Spectrum o = gridded(impulse, 0.0f, 1.0f);
  ASSERT_EQ(Spectrum__convoluteNormalizedGaussian(&o, 1), SUCCESS);
  const double oddSum = 1.0 + 1.0 / 256;
  EXPECT_NEAR(o.re[10], 0.5 / oddSum, 1e-6);          // kernel[2]
  EXPECT_NEAR(o.re[11], 0.5 / oddSum, 1e-6);          // kernel[1]
  EXPECT_NEAR(o.re[9], (1.0 / 512) / oddSum, 1e-7);   // kernel[3]
  EXPECT_NEAR(o.re[12], (1.0 / 512) / oddSum, 1e-7);  // kernel[0]
  EXPECT_EQ(o.re[8], 0.0f);                           // kernel[4], the added tap

  // A constant stays constant up to both ends.
  Spectrum flat = gridded(std::vector<float>(9, 3.0f), 0.0f, 1.0f);
  flat.im = std::vector<float>(9, -2.0f);
  ASSERT_EQ(Spectrum__convoluteNormalizedGaussian(&flat, 3), SUCCESS);
  for (float v : flat.re) EXPECT_NEAR(v, 3.0f, 1e-6);
  for (float v : flat.im) EXPECT_NEAR(v, -2.0f, 1e-6);
  Spectrum uneven = gridded(ones(4), 0.0f, 1.0f, 0);
  EXPECT_EQ(Spectrum__convoluteNormalizedGaussian(&uneven, 2), FATAL);
}

TEST(Spectrum, ReadAndWrite) {
  Spectrum s;
  FILE* in = skarv_test::tempStream("400.5 1.25\n401 2\n401.5\t3e2\nend 4 5\n");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(Spectrum__readGridRe(&s, in, 1), SUCCESS);
  std::fclose(in);
  EXPECT_EQ(s.grid, (std::vector<float>{400.5f, 401.0f, 401.5f}));
  EXPECT_EQ(s.re, (std::vector<float>{1.25f, 2.0f, 300.0f}));
  EXPECT_EQ(s.hasGrid, 1);
  EXPECT_EQ(s.constantSamplingInterval, 1);
  EXPECT_TRUE(s.im.empty());
  FILE* one = skarv_test::tempStream("400.5 1.25\n");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Spectrum__readGridRe(&s, one, 0), FATAL);
  std::fclose(one);
  EXPECT_EQ(s.numberOfValues, 3);

  EXPECT_EQ(textOf([&](FILE* out) { EXPECT_EQ(Spectrum__write(&s, out), SUCCESS); }),
            "400.500000\t1.250000\t0.000000\n401.000000\t2.000000\t0.000000\n"
            "401.500000\t300.000000\t0.000000\n");

  Spectrum f;
  skarv_test::TempDir dir;
  const std::string missing = (dir / "none.txt").string(),
                    present = (dir / "spectrum.txt").string();
  EXPECT_EQ(Spectrum__readGridReFromFile(&f, missing.c_str(), 0), ERROR);
  FILE* file = std::fopen(present.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("1 10\n2 20\n", file);
  std::fclose(file);
  EXPECT_EQ(Spectrum__readGridReFromFile(&f, present.c_str(), 0), SUCCESS);
  EXPECT_EQ(f.re, (std::vector<float>{10, 20}));
  EXPECT_EQ(f.constantSamplingInterval, 0);
}

namespace {

// An absorption line at 400.5 nm on a sloping continuum.
float lineAt(double lambda) {
  const double d = (lambda - 400.5) / 0.08;
  return static_cast<float>((1.0 + 0.2 * (lambda - 400.0)) * (1.0 - 0.6 * std::exp(-0.5 * d * d)));
}

// Measured window: 10 samples 0.1 nm apart from 400.0 nm, not equidistant
// by flag. Template window: `n` samples 0.01 nm apart from `first`.
Spectrum measuredWindow(double shift = 0.0) {
  Spectrum s = gridded(std::vector<float>(10), 400.0f, 0.1f, 0);
  for (size_t i = 0; i < 10; ++i) s.re[i] = lineAt(s.grid[i] - shift);
  return s;
}
Spectrum templateWindow(int n = 120, float first = 399.9f) {
  Spectrum t = gridded(std::vector<float>(static_cast<size_t>(n)), first, 0.01f);
  for (size_t i = 0; i < t.re.size(); ++i) t.re[i] = lineAt(t.grid[i]);
  return t;
}

}  // namespace

TEST(Spectrum, WindowProcedureFindsTheShift) {
  LogCapture log;
  for (double shift : {0.0, 0.03, -0.02}) {
    Spectrum s = measuredWindow(shift), t = templateWindow();
    float found = 1, error = 0, centre = 0;
    ASSERT_EQ(Spectrum__wavelengthCalibrateWindow(&s, &t, 2, 2, &found, &error, &centre), SUCCESS);
    EXPECT_NEAR(found, shift, 0.01) << shift;  // a tenth of a measured sample
    EXPECT_GT(error, 0.0f);
    EXPECT_FLOAT_EQ(centre, (400.9f - 400.0f) / 2.0f + 400.0f);
    // The template lost 3 samples at each end; the measured window took its grid.
    EXPECT_EQ(t.numberOfValues, 114);
    EXPECT_EQ(s.grid, t.grid);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(Spectrum, WindowProcedureLogsTheFailingStep) {
  using Prepare = void (*)(Spectrum & s, Spectrum & t);
  struct Case {
    const char* name;
    Prepare prepare;
    FunctionStatus status;
    std::vector<std::string> lines;
  } cases[] = {
      {"template without grid", [](Spectrum&, Spectrum& t) { t.hasGrid = 0; }, FATAL, {}},
      {"template too short for its margin",
       [](Spectrum&, Spectrum& t) { t = templateWindow(7); },
       FATAL,
       {"EXTRACT_DATA skarv 1.4__2193 FATAL Cannot cut additional Pixel"}},
      {"measured window beyond the template",
       [](Spectrum& s, Spectrum&) {
         for (float& g : s.grid) g += 5.0f;
       },
       FATAL,
       {"EXTRACT_DATA skarv 1.4__591 FATAL error while calculate fractional_number_of_values",
        "EXTRACT_DATA skarv 1.4__2220 FATAL Cannot Resample Sun Spectrum"}},
      {"measured window of zeros",
       [](Spectrum& s, Spectrum&) { s.re.assign(10, 0.0f); },
       FATAL,
       {"EXTRACT_DATA skarv 1.4__2228 FATAL Cannot scale Sun Spectrum"}},
      {"template of zeros",
       [](Spectrum&, Spectrum& t) { t.re.assign(t.re.size(), 0.0f); },
       FATAL,
       {"EXTRACT_DATA skarv 1.4__2236 FATAL Cannot scale Template Pixel"}},
      {"too short for the taper",
       [](Spectrum&, Spectrum& t) { t = templateWindow(13, 400.3f); },
       ERROR,
       {"EXTRACT_DATA skarv 1.4__2278 ERROR Cannot apodise Sun Spectrum"}},
      {"template not equidistant",
       [](Spectrum&, Spectrum& t) { t.constantSamplingInterval = 0; },
       FATAL,
       {"EXTRACT_DATA skarv 1.4__2323 FATAL Cannot Fourier Transform Sun Spectrum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Spectrum s = measuredWindow(), t = templateWindow();
    c.prepare(s, t);
    float shift = 7, error = 7, centre = 7;
    EXPECT_EQ(Spectrum__wavelengthCalibrateWindow(&s, &t, 2, 2, &shift, &error, &centre), c.status);
    EXPECT_EQ(windowLines(log), c.lines);
    EXPECT_EQ(shift, 7.0f);
  }
}
