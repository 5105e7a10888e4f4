/*
 * Checks four ways of resampling a curve onto a range of targets: Akima, linear, cubic spline and
 * polynomial fit. Whole routines are run through resample(), which surrounds the targets with
 * spare places to catch writes outside the range. The stages below are also called directly:
 * akima_su or spline1 first fills the coefficients, which akima_po, akima_po_along or splint1 then
 * read. Expected values come from curves that a method reproduces exactly, from pieces worked out
 * by hand, or from a reference routine compared bit for bit. Refusals are checked by their log
 * lines and by targets that keep their sentinel.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/resample.h"
#include "numeric/svd.h"
#include "tests/numeric/numeric_test.h"

namespace {

class ResampleTest : public ::testing::Test {
 protected:
  // gtest builds the fixture anew for each test, so each test has its own capture.
  LogCapture log;
};

// Outputs are filled with this value, which is far from the results expected here, so a place that
// was not written can be told from a result.
constexpr float kUntouched = -999.0f;

// Targets xq with a sentinel place on either side; the results of
// fit_grid_<kind> over 1..size come back without the sentinels, which are
// checked to stay untouched.
template <typename Resampler>
std::vector<float> resample(Resampler resampler, const std::vector<float>& x,
                            const std::vector<float>& y, const std::vector<float>& targets) {
  // Target k goes to place k + 1, and the routine gets the inclusive range 1..size. A routine that
  // starts at 0 or runs one place too far overwrites a sentinel in yq.
  std::vector<float> xq(targets.size() + 2, 0.0f);
  std::vector<float> yq(targets.size() + 2, kUntouched);
  for (size_t k = 0; k < targets.size(); ++k) xq[k + 1] = targets[k];
  resampler(x.data(), y.data(), static_cast<int>(x.size()), xq.data(), yq.data(), 1,
            static_cast<int>(targets.size()));
  EXPECT_EQ(yq.front(), kUntouched);
  EXPECT_EQ(yq.back(), kUntouched);
  return std::vector<float>(yq.begin() + 1, yq.end() - 1);
}

// Gives fit_grid_akima, whose count has 16 bits, the int signature that resample() calls; n must
// therefore not exceed 32767 here.
void akima(const float* x, const float* y, int n, const float* xq, float* yq, int lo, int hi) {
  fit_grid_akima(x, y, static_cast<int16_t>(n), xq, yq, lo, hi);
}

// The polynomial resampler with Ma coefficients.
template <int16_t Ma>
void polyn(const float* x, const float* y, int n, const float* xq, float* yq, int lo, int hi) {
  // Ma is a template argument because resample() passes seven arguments and has no place for the
  // number of coefficients.
  fit_grid_polyn(x, y, n, xq, yq, lo, hi, Ma);
}

const std::vector<float> kRunX = {0, 1, 2, 3, 4, 5};
const std::vector<float> kRunY = {0, 0, 0, 1, 2, 3};

}  // namespace

TEST_F(ResampleTest, AkimaReproducesAStraightLineInsideAndOutside) {
  const std::vector<float> x = {0, 1, 2.5f, 4, 7};
  std::vector<float> y;
  for (float v : x) y.push_back(2 * v + 1);
  // -1 and 9 lie outside the points 0 to 7, where the end pieces continue the line to -1 and 19;
  // 0, 2.5 and 7 are nodes.
  const std::vector<float> targets = {-1, 0, 0.5f, 2.5f, 3, 6.5f, 7, 9};
  const auto out = resample(akima, x, y, targets);
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_FLOAT_EQ(out[k], 2 * targets[k] + 1) << k;
  EXPECT_TRUE(log.lines().empty());
}

// y = 0, 0, 0, 1, 2, 3 (x - 2 from x = 2 on): node slopes 0, 0, 0.5, 1, 1, 1. Interval 1 has the
// cubic -0.5 h^2 + 0.5 h^3, interval 2 has 0.5 h + h^2 - 0.5 h^3.
TEST_F(ResampleTest, AkimaWhereAConstantRunMeetsALinearRun) {
  const std::vector<float> targets = {0.5f, 1, 1.5f, 2, 2.5f, 3.5f, 4.5f, 5};
  // At 1.5, h is 0.5 in interval 1: -0.5 * 0.25 + 0.5 * 0.125 = -0.0625. At 2.5, h is 0.5 in
  // interval 2: 0.25 + 0.25 - 0.0625 = 0.4375.
  const std::vector<float> expected = {0, 0, -0.0625f, 0, 0.4375f, 1.5f, 2.5f, 3};
  const auto out = resample(akima, kRunX, kRunY, targets);
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_FLOAT_EQ(out[k], expected[k]) << targets[k];
}

TEST_F(ResampleTest, AkimaCoefficientsAndEvaluationAnywhere) {
  // The caller's arrays have four spare places.
  std::vector<double> x(10), y(10), a(5), b(5), c(5), d(5);
  for (int k = 0; k < 6; ++k) {
    x[k] = kRunX[k];
    y[k] = kRunY[k];
  }
  // Six points give five intervals, hence five places in each coefficient array.
  akima_su(x.data(), y.data(), 6, a.data(), b.data(), c.data(), d.data());
  const std::vector<double> slopes = {0, 0, 0.5, 1, 1};
  // Interval k starts at node k: a is the value there and b the slope, while c and d multiply the
  // square and the cube of h = xq - x[k]. The evaluation reads x again, so the set-up must leave
  // the nodes as they were.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(x[k], kRunX[k]);
    EXPECT_EQ(y[k], kRunY[k]);
    EXPECT_EQ(a[k], kRunY[k]);
    EXPECT_DOUBLE_EQ(b[k], slopes[k]) << k;
  }
  // With h = 1 each piece has to reach the next node: 0 - 0.5 + 0.5 = 0 for interval 1 and 0.5 + 1
  // - 0.5 = 1 for interval 2.
  EXPECT_DOUBLE_EQ(c[1], -0.5);
  EXPECT_DOUBLE_EQ(d[1], 0.5);
  EXPECT_DOUBLE_EQ(c[2], 1.0);
  EXPECT_DOUBLE_EQ(d[2], -0.5);
  // Targets in any order; a node starts its interval; beyond the ends the
  // end pieces continue.
  struct Case {
    double xq, expected;
  };
  // 6.0 continues the last piece, which starts at 4 with value 2 and slope 1: 2 + 2 * 1 = 4. -1.0
  // continues the first, which is zero throughout.
  for (const Case t : {Case{4.5, 2.5}, Case{1.5, -0.0625}, Case{2.0, 0.0}, Case{6.0, 4.0},
                       Case{-1.0, 0.0}, Case{2.5, 0.4375}}) {
    // No case expects 99, so an evaluation that writes nothing is noticed.
    double r = 99.0;
    akima_po(6, x.data(), a.data(), b.data(), c.data(), d.data(), t.xq, r);
    EXPECT_DOUBLE_EQ(r, t.expected) << t.xq;
  }
}

TEST_F(ResampleTest, AkimaWalkGivesWhatTheSearchGivesForTargetsInAnyOrder) {
  std::vector<double> x(10), y(10), a(5), b(5), c(5), d(5);
  for (int k = 0; k < 6; ++k) {
    x[k] = kRunX[k];
    y[k] = kRunY[k];
  }
  akima_su(x.data(), y.data(), 6, a.data(), b.data(), c.data(), d.data());
  // The values worked out for the search above, in the same order.
  const std::vector<float> xq = {kUntouched, 4.5f, 1.5f, 2.0f, 6.0f, -1.0f, 2.5f, kUntouched};
  std::vector<float> yq(xq.size(), kUntouched);
  // The targets jump back, for example from 4.5 to 1.5, so the walk has to find intervals in both
  // directions, unlike fit_grid_akima. Places 0 and 7 lie outside the range 1..6 and must keep
  // their sentinel.
  ASSERT_TRUE(akima_po_along(6, x.data(), a.data(), b.data(), c.data(), d.data(), xq.data(),
                             yq.data(), 1, 6));
  EXPECT_EQ(
      yq, (std::vector<float>{kUntouched, 2.5f, -0.0625f, 0.0f, 4.0f, 0.0f, 0.4375f, kUntouched}));
}

TEST_F(ResampleTest, AkimaWalkMatchesTheSearchBitForBit) {
  // Nodes that do not descend (one pair equal, as the pads of a curve can
  // be), and targets in random order: at and between the nodes, beyond both
  // ends, infinite and not a number.
  std::vector<double> x = {-3.0, 0.0, 0.5, 0.5, 2.0, 7.0, 7.25, 30.0, 0, 0, 0, 0};
  std::vector<double> y = {1.0, 1.0, 0.2, 0.9, -0.4, 3.0, 2.5, 2.5, 0, 0, 0, 0};
  const int n = 8;
  std::vector<double> a(n), b(n), c(n), d(n);
  akima_su(x.data(), y.data(), n, a.data(), b.data(), c.data(), d.data());
  std::mt19937 random(5);
  std::uniform_real_distribution<float> anywhere(-10.0f, 40.0f);
  std::vector<float> xq;
  // These nodes are exact in single precision, so the targets hit them exactly, including the
  // equal pair at 0.5.
  for (int k = 0; k < n; ++k) xq.push_back(static_cast<float>(x[k]));
  for (int k = 0; k < 2000; ++k) xq.push_back(anywhere(random));
  xq.push_back(std::numeric_limits<float>::infinity());
  xq.push_back(-std::numeric_limits<float>::infinity());
  xq.push_back(std::numeric_limits<float>::quiet_NaN());
  std::shuffle(xq.begin(), xq.end(), random);
  std::vector<float> walked(xq.size(), kUntouched);
  ASSERT_TRUE(akima_po_along(n, x.data(), a.data(), b.data(), c.data(), d.data(), xq.data(),
                             walked.data(), 0, static_cast<int>(xq.size()) - 1));
  for (size_t j = 0; j < xq.size(); ++j) {
    double searched = 0.0;
    akima_po(n, x.data(), a.data(), b.data(), c.data(), d.data(), xq[j], searched);
    // The search gives a double and the walk stores a float, so the searched value is rounded to
    // float before the two are compared.
    const float expected = static_cast<float>(searched);
    // Bytes are compared because a NaN does not equal itself, and because == would let 0 pass for
    // -0.
    ASSERT_EQ(std::memcmp(&walked[j], &expected, sizeof expected), 0)
        << "target " << xq[j] << ": " << walked[j] << " instead of " << expected;
  }
}

TEST_F(ResampleTest, AkimaWalkRefusesNodesItCannotWalk) {
  // Only the places the search looks at (1..n-2) count: an end node out of
  // order is walked; a descent or a NaN inside, or no interval, is refused
  // with the targets untouched.
  struct Case {
    const char* what;
    std::vector<double> x;
    bool walked;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With five points the places that count are 1 to 3. The fourth case has 1, 3, 2 there and is
  // refused; the second has 1, 2, 3 there, so its first node of 1.5 does no harm.
  const Case cases[] = {
      {"ascending", {0, 1, 2, 3, 4}, true},
      {"first node above the second", {1.5, 1, 2, 3, 4}, true},
      {"last node below the one before", {0, 1, 2, 3, 2.5}, true},
      {"a descent inside", {0, 1, 3, 2, 4}, false},
      {"a NaN inside", {0, 1, nan, 3, 4}, false},
      {"one point", {0}, false},
  };
  // With all coefficients at 1 the result is 1 + h + h^2 + h^3 and depends only on the interval
  // chosen. On the nodes 0 to 4, target 1.5 has h = 0.5 and gives 1.875.
  const std::vector<double> coefficient(5, 1.0);
  for (const Case& t : cases) {
    const int n = static_cast<int>(t.x.size());
    const std::vector<float> xq = {0.5f, 3.5f, 1.5f};
    std::vector<float> yq(3, kUntouched);
    EXPECT_EQ(akima_po_along(n, t.x.data(), coefficient.data(), coefficient.data(),
                             coefficient.data(), coefficient.data(), xq.data(), yq.data(), 0, 2),
              t.walked)
        << t.what;
    // A refusal is all or nothing: no target may be written before the nodes have been checked, so
    // that the search can still be used for all of them.
    if (!t.walked) {
      EXPECT_EQ(yq, std::vector<float>(3, kUntouched)) << t.what;
      continue;
    }
    for (size_t j = 0; j < xq.size(); ++j) {
      double searched = 0.0;
      akima_po(n, t.x.data(), coefficient.data(), coefficient.data(), coefficient.data(),
               coefficient.data(), xq[j], searched);
      EXPECT_EQ(yq[j], static_cast<float>(searched)) << t.what << ", target " << xq[j];
    }
  }
}

TEST_F(ResampleTest, AkimaTwiceIsTwoResamplings) {
  // Two ascending target sets over the same points, as the error of a
  // correlation shift resamples it: what two resamplings give, bit for bit.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> step(0.5f, 1.5f), value(-1.0f, 1.0f);
  std::vector<float> x(200), y(200), xq1(300), xq2(300);
  float at = -20.0f;
  for (size_t k = 0; k < x.size(); ++k) {
    // Each step is at least 0.5, so the points ascend strictly.
    at += step(random);
    x[k] = at;
    y[k] = value(random);
  }
  for (size_t j = 0; j < xq1.size(); ++j) {
    // Both target sets rise steadily, because the Akima resampling does not move back to an
    // earlier interval. The first set starts below the first point, which is -19.5 or higher, so
    // the continued end piece is covered too.
    xq1[j] = -30.0f + 0.6f * static_cast<float>(j);
    xq2[j] = -10.0f + 0.5f * static_cast<float>(j);
  }
  std::vector<float> once1(300, kUntouched), once2(300, kUntouched);
  std::vector<float> twice1(300, kUntouched), twice2(300, kUntouched);
  // The range 1..298 leaves out the first and last of the 300 places. The comparisons below cover
  // all 300, so they also catch a write outside the range.
  fit_grid_akima(x.data(), y.data(), 200, xq1.data(), once1.data(), 1, 298);
  fit_grid_akima(x.data(), y.data(), 200, xq2.data(), once2.data(), 1, 298);
  fit_grid_akima_twice(x.data(), y.data(), 200, xq1.data(), twice1.data(), xq2.data(),
                       twice2.data(), 1, 298);
  EXPECT_EQ(std::memcmp(once1.data(), twice1.data(), 300 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(once2.data(), twice2.data(), 300 * sizeof(float)), 0);
  EXPECT_EQ(twice1.front(), kUntouched);
  EXPECT_EQ(twice2.back(), kUntouched);
  // A count it refuses is refused twice, as by two resamplings.
  fit_grid_akima_twice(x.data(), y.data(), 2, xq1.data(), twice1.data(), xq2.data(), twice2.data(),
                       1, 298);
  // The results of the accepted call are still in place, so the refused call has written nothing.
  EXPECT_EQ(std::memcmp(once1.data(), twice1.data(), 300 * sizeof(float)), 0);
  const LogLine refused = {kSystem,
                           "fit_grid_akima",
                           "3.1_56",
                           "ERROR",
                           kInvalidPrefix + "number of points: 2 (at least 3 needed)",
                           ""};
  EXPECT_EQ(log.lines(), (std::vector<LogLine>{refused, refused}));
}

TEST_F(ResampleTest, AkimaEvaluationWithoutAnIntervalLeavesTheResult) {
  // One point has no interval, so its coefficient arrays have no places.
  const std::vector<double> x = {1.0};
  // The pointer to a zero-length array is not null, so only the count can tell the evaluation that
  // there is nothing to read.
  const auto none = std::make_unique<double[]>(0);
  for (int n : {1, 0}) {
    double r = 99.0;
    akima_po(n, x.data(), none.get(), none.get(), none.get(), none.get(), 0.5, r);
    EXPECT_EQ(r, 99.0) << n;
  }
}

// The search for a target starts at the interval of the one before it. Targets must therefore
// ascend if each is to be taken from its own interval; given first, the same 0.5 yields 0.
TEST_F(ResampleTest, AkimaSearchNeverMovesBack) {
  // After 3.5 (interval 3 to 4, the line 1 + h) the smaller 0.5 is
  // evaluated on the same interval: 1 + (0.5 - 3) = -1.5.
  const auto out = resample(akima, kRunX, kRunY, {3.5f, 0.5f});
  EXPECT_FLOAT_EQ(out[0], 1.5f);
  EXPECT_FLOAT_EQ(out[1], -1.5f);
}

TEST_F(ResampleTest, AkimaWritesOnlyTheInclusiveRange) {
  std::vector<float> xq = {0.5f, 1.5f, 2.5f, 3.5f};
  std::vector<float> yq(4, kUntouched);
  fit_grid_akima(kRunX.data(), kRunY.data(), 6, xq.data(), yq.data(), 1, 2);
  EXPECT_EQ(yq[0], kUntouched);
  EXPECT_FLOAT_EQ(yq[1], -0.0625f);
  EXPECT_FLOAT_EQ(yq[2], 0.4375f);
  EXPECT_EQ(yq[3], kUntouched);
  // With the upper end below the lower one the range is empty, and place 3 keeps its sentinel.
  fit_grid_akima(kRunX.data(), kRunY.data(), 6, xq.data(), yq.data(), 3, 2);
  EXPECT_EQ(yq[3], kUntouched);
}

TEST_F(ResampleTest, AkimaWithFewerThanThreePointsLeavesTheTargets) {
  // Two points would define a line, but the routine refuses them and does not fall back to linear
  // interpolation.
  const auto out = resample(akima, {0, 1}, {5, 6}, {0.5f});
  EXPECT_EQ(out[0], kUntouched);
  const std::vector<LogLine> expected = {
      {kSystem, "fit_grid_akima", "3.1_56", "ERROR",
       kInvalidPrefix + "number of points: 2 (at least 3 needed)", ""}};
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(ResampleTest, AkimaTakesMorePointsThanItsInitialWorkArrays) {
  const int n = 5000;
  std::vector<float> x(n), y(n);
  for (int k = 0; k < n; ++k) {
    x[k] = 0.5f * k;
    y[k] = 2 * x[k] + 1;
  }
  const std::vector<float> targets = {1.25f, 1200.75f, 2499.25f, 2500.0f};
  const auto out = resample(akima, x, y, targets);
  // Results reach 5001, where neighbouring floats are about 0.0005 apart, so the tolerance allows
  // about two such steps.
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_NEAR(out[k], 2 * targets[k] + 1, 1e-3);
  // A short call afterwards is unaffected.
  const auto again = resample(akima, kRunX, kRunY, {1.5f});
  EXPECT_FLOAT_EQ(again[0], -0.0625f);
}

TEST_F(ResampleTest, LinearInterpolationOfTwoPoints) {
  EXPECT_FLOAT_EQ(LinearInterpolation(1.5f, 1, 2, 10, 20), 15.0f);
  // Outside the pair the line is continued: 10 + (4 - 1) * 10 = 40.
  EXPECT_FLOAT_EQ(LinearInterpolation(4.0f, 1, 2, 10, 20), 40.0f);
  EXPECT_FLOAT_EQ(LinearInterpolation(0.0f, 1, 2, 10, 20), 0.0f);
  // A degenerate pair gives y1.
  EXPECT_EQ(LinearInterpolation(5.0f, 2, 2, 10, 20), 20.0f);
  // A descending pair counts as degenerate too; continuing its line would have given 10 + (5 - 3)
  // * -10 = -10.
  EXPECT_EQ(LinearInterpolation(5.0f, 3, 2, 10, 20), 20.0f);
}

TEST_F(ResampleTest, LinearResamplingOfThreePointsOntoFiveTargets) {
  const auto out = resample(fit_grid_linear, {1, 2, 3}, {10, 20, 40}, {0, 1, 2, 2.5f, 4});
  // 0 and 4 lie outside and continue the end segments: 10 - 10 = 0 and 40 + 20 = 60. 2.5 is
  // halfway between 20 and 40.
  const std::vector<float> expected = {0, 10, 20, 30, 60};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(out[k], expected[k]) << k;
}

TEST_F(ResampleTest, LinearReproducesAStraightLineAndNeverMovesBack) {
  const auto line = resample(fit_grid_linear, {0, 1, 2.5f, 4}, {1, 3, 6, 9}, {-2, 0.5f, 3, 6});
  const std::vector<float> expected = {-3, 2, 7, 13};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(line[k], expected[k]) << k;
  // 0 after 2.5 is taken on the segment from 2 to 3: 20 + (0 - 2) * 20.
  const auto back = resample(fit_grid_linear, {1, 2, 3}, {10, 20, 40}, {2.5f, 0});
  EXPECT_FLOAT_EQ(back[1], -20.0f);
}

TEST_F(ResampleTest, LinearWithOnePointLeavesTheTargets) {
  const auto out = resample(fit_grid_linear, {1}, {10}, {0.5f, 2});
  EXPECT_EQ(out[0], kUntouched);
  EXPECT_EQ(out[1], kUntouched);
  const std::vector<LogLine> expected = {
      {kSystem, "fit_grid_linear", "3.1_57", "ERROR",
       kInvalidPrefix + "number of points: 1 (at least 2 needed)", ""}};
  EXPECT_EQ(log.lines(), expected);
}

namespace {
// 12 x^2 - 2 x^3 has zero slope at 0 and at 4, so the spline with zero end
// slopes through its values is this cubic itself.
double flatEndedCubic(double x) { return 12 * x * x - 2 * x * x * x; }
}  // namespace

TEST_F(ResampleTest, SplineReproducesACubicWithFlatEnds) {
  const std::vector<float> x = {0, 0.5f, 1.5f, 2, 3, 4};
  std::vector<float> y;
  for (float v : x) y.push_back(static_cast<float>(flatEndedCubic(v)));
  // Targets in any order, beyond both ends included.
  const std::vector<float> targets = {2.75f, 0.25f, 4, 1, 3.5f, 1.75f, 5, -1, 0};
  const auto out = resample(fit_grid_spline, x, y, targets);
  for (size_t k = 0; k < targets.size(); ++k)
    EXPECT_NEAR(out[k], flatEndedCubic(targets[k]), 1e-4) << targets[k];
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResampleTest, SplineResamplingIsSplintAtEveryTarget) {
  // Uneven ascending points and targets in random order (at the points,
  // between them and beyond both ends): each value is splint1's on the
  // clamped spline with flat ends, bit for bit.
  std::mt19937 random(9);
  std::uniform_real_distribution<float> step(0.1f, 0.3f), value(0.0f, 2.0f);
  std::vector<float> x(50), y(50);
  float at = 300.0f;
  for (size_t k = 0; k < x.size(); ++k) {
    // Steps of at least 0.1 are far above the spacing of floats near 300, about 0.00003, so the
    // rounded points stay strictly ascending, as the routine demands.
    at += step(random);
    x[k] = at;
    y[k] = value(random);
  }
  std::vector<float> targets(x.begin(), x.end());
  // After the loop above, at is the last point, so the targets reach up to 1 beyond both ends.
  std::uniform_real_distribution<float> anywhere(299.0f, at + 1.0f);
  for (int j = 0; j < 500; ++j) targets.push_back(anywhere(random));
  std::shuffle(targets.begin(), targets.end(), random);
  const auto out = resample(fit_grid_spline, x, y, targets);
  // Widening a float to double is exact, so the reference works on the same points as the routine.
  const std::vector<double> xd(x.begin(), x.end()), yd(y.begin(), y.end());
  std::vector<double> y2(x.size());
  // The two zeros are the slopes at the first and last point.
  spline1(xd.data(), yd.data(), 50, 0.0, 0.0, y2.data());
  for (size_t j = 0; j < targets.size(); ++j) {
    double r = 0.0;
    // INFO is neither of the outcomes expected from splint1, so a status that was never set is
    // noticed.
    FunctionStatus status = INFO;
    splint1(xd.data(), yd.data(), y2.data(), 50, targets[j], r, status);
    ASSERT_EQ(status, SUCCESS);
    const float expected = static_cast<float>(r);
    ASSERT_EQ(std::memcmp(&out[j], &expected, sizeof expected), 0) << "target " << targets[j];
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResampleTest, SplineReturnsTheNodeValuesAndKeepsAConstant) {
  const std::vector<float> x = {0, 1, 2.5f, 4, 7};
  // The values lie on 2x + 1, but zero slopes at the ends bend the spline away from that line, so
  // only the values at the nodes themselves can be predicted from it.
  const auto nodes = resample(fit_grid_spline, x, {1, 3, 6, 9, 15}, x);
  const std::vector<float> y = {1, 3, 6, 9, 15};
  for (size_t k = 0; k < x.size(); ++k) EXPECT_FLOAT_EQ(nodes[k], y[k]);
  // A constant already has flat ends, so the spline is the constant itself, beyond the ends as
  // well.
  const auto flat = resample(fit_grid_spline, x, {2, 2, 2, 2, 2}, {-1, 0.3f, 5.5f, 8});
  for (float v : flat) EXPECT_FLOAT_EQ(v, 2.0f);
}

TEST_F(ResampleTest, SplineRefusesAbscissaeThatAreNotStrictlyAscending) {
  struct Case {
    std::vector<float> x;
    const char* description;
  };
  // Points are counted from 0 and the first offending pair is named: 3, 2, 1, 0 descends three
  // times, but the line names points 0 and 1. Equal neighbours are refused like descending ones.
  const std::vector<Case> cases = {
      {{0, 1, 1, 2}, "abscissae: not strictly ascending from point 1 to point 2"},
      {{0, 2, 1, 3}, "abscissae: not strictly ascending from point 1 to point 2"},
      {{3, 2, 1, 0}, "abscissae: not strictly ascending from point 0 to point 1"},
  };
  std::vector<LogLine> expected;
  for (const auto& c : cases) {
    const auto out = resample(fit_grid_spline, c.x, {0, 1, 2, 3}, {0.5f, 1, 1.5f});
    for (float v : out) EXPECT_EQ(v, kUntouched);
    expected.push_back(
        {kSystem, "fit_grid_spline", "3.1_59", "ERROR", kInvalidPrefix + c.description, ""});
  }
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(ResampleTest, SplineRefusesPointCountsOutsideItsRange) {
  {
    const auto out = resample(fit_grid_spline, {1}, {1}, {1});
    EXPECT_EQ(out[0], kUntouched);
  }
  // One more than a signed 16-bit count can hold. The size has to be checked as an int, since
  // narrowed first it would turn into -32768.
  const int n = 32768;
  std::vector<float> x(n), y(n, 1.0f);
  for (int k = 0; k < n; ++k) x[k] = static_cast<float>(k);
  const auto out = resample(fit_grid_spline, x, y, {10.5f});
  EXPECT_EQ(out[0], kUntouched);
  // Too few and too many points share the number 3.1_58; only the text tells them apart.
  const std::vector<LogLine> expected = {
      {kSystem, "fit_grid_spline", "3.1_58", "ERROR",
       kInvalidPrefix + "number of points: 1 (at least 2 needed)", ""},
      {kSystem, "fit_grid_spline", "3.1_58", "ERROR",
       kInvalidPrefix + "number of points: 32768 (at most 32767)", ""},
  };
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(ResampleTest, SplineTakesMorePointsThanItsInitialWorkArrays) {
  const int n = 2000;
  std::vector<float> x(n), y(n);
  for (int k = 0; k < n; ++k) {
    x[k] = static_cast<float>(k);
    y[k] = 3.0f;
  }
  const auto out = resample(fit_grid_spline, x, y, {0.5f, 1500.5f, 1998.5f});
  for (float v : out) EXPECT_FLOAT_EQ(v, 3.0f);
}

TEST_F(ResampleTest, ClampedSplineWithTheTrueEndSlopesReproducesAnyCubic) {
  // x^3 - 2x + 1, slope 3x^2 - 2.
  auto p = [](double x) { return x * x * x - 2 * x + 1; };
  const std::vector<double> x = {-1, 0, 0.5, 2, 3};
  std::vector<double> y, y2(x.size());
  for (double v : x) y.push_back(p(v));
  // The slopes at the ends x = -1 and x = 3 are 3 - 2 = 1 and 27 - 2 = 25. With these the spline
  // has no freedom left to differ from the cubic.
  spline1(x.data(), y.data(), 5, 3 * 1 - 2, 3 * 9 - 2, y2.data());
  for (double t : {-1.5, -0.25, 0.7, 1.9, 2.5, 3.2}) {
    double r = 0;
    FunctionStatus status = INFO;
    splint1(x.data(), y.data(), y2.data(), 5, t, r, status);
    EXPECT_EQ(status, SUCCESS);
    EXPECT_NEAR(r, p(t), 1e-12) << t;
  }
  // Natural ends have zero second derivative.
  spline1(x.data(), y.data(), 5, 1e31, 1e31, y2.data());
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_EQ(y2[4], 0.0);
}

TEST_F(ResampleTest, SplineEvaluationBetweenEqualAbscissaeFailsSilently) {
  // A target below the repeated pair is bracketed by it.
  const double x[] = {1, 1, 2}, y[] = {0, 1, 2}, y2[] = {0, 0, 0};
  double r = 77.0;
  FunctionStatus status = INFO;
  // The first two abscissae are both 1, so the interval has no width to divide by. Nothing is
  // logged and the result stays as it was, so a caller learns of the failure from the status
  // alone.
  splint1(x, y, y2, 3, 0.5, r, status);
  EXPECT_EQ(status, ERROR);
  EXPECT_EQ(r, 77.0);
  EXPECT_TRUE(log.lines().empty());
}

// Arrays of exactly n places, so that a read or write beyond them shows
// under the address sanitizer.
TEST_F(ResampleTest, SplineOfOnePointOrNoneStaysInsideItsArrays) {
  std::vector<double> x = {2.0}, y = {5.0}, y2 = {77.0};
  // The 77 must be replaced: a single point gets the second derivative 0.
  spline1(x.data(), y.data(), 1, 0.0, 0.0, y2.data());
  EXPECT_EQ(y2[0], 0.0);
  spline1(x.data(), y.data(), 0, 0.0, 0.0, y2.data());
  EXPECT_EQ(y2[0], 0.0);
  // One point brackets nothing but itself: zero width, as with equal
  // abscissae; no points bracket nothing at all.
  for (int16_t n : {1, 0, -5}) {
    double r = 99.0;
    FunctionStatus status = INFO;
    splint1(x.data(), y.data(), y2.data(), n, 2.5, r, status);
    EXPECT_EQ(status, ERROR) << n;
    EXPECT_EQ(r, 99.0) << n;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResampleTest, PolynomialFitGivesTheCoefficientsConstantFirst) {
  // 2 - 3x + 0.5x^2, exact in single precision at these points.
  const std::vector<float> x = {-2, -1, 0, 1, 2, 4};
  std::vector<float> y;
  for (float v : x) y.push_back(2 - 3 * v + 0.5f * v * v);
  double coef[3] = {};
  // Six points for three coefficients would normally leave residuals, but these lie on the
  // polynomial itself, so the least-squares fit has to return it.
  CalculatePolynome(x.data(), y.data(), 6, coef, 3);
  EXPECT_NEAR(coef[0], 2.0, 1e-9);
  EXPECT_NEAR(coef[1], -3.0, 1e-9);
  EXPECT_NEAR(coef[2], 0.5, 1e-9);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResampleTest, FailedPolynomialFitGivesZeroCoefficients) {
  const std::vector<float> x = {0, 1}, y = {5, 6};
  // Two points cannot determine three coefficients. The 7s show that the zeros are really written
  // and were not there before.
  double coef[3] = {7, 7, 7};
  CalculatePolynome(x.data(), y.data(), 2, coef, 3);
  for (double c : coef) EXPECT_EQ(c, 0.0);
  const auto lines = log.lines();
  // One failed fit writes two lines, and their order is part of the check.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].messageId, "5.1_65");
  EXPECT_EQ(lines[1].messageId, "5.1_69");
}

namespace {

// The coefficients svdfit itself gives for the points with equal sigmas, as
// the polynomial fit sets it up.
std::vector<double> svdfitCoefficients(const std::vector<float>& x, const std::vector<float>& y,
                                       int16_t ma) {
  const int16_t n = static_cast<int16_t>(x.size());
  Vector xv = vector__new(1, n), yv = vector__new(1, n), sig = vector__new(1, n);
  Vector a = vector__new(1, ma), w = vector__new(1, ma);
  Matrix u = matrix__new(1, n, 1, ma), v = matrix__new(1, ma, 1, ma);
  // The points count from 0 and the numerical vectors from 1, hence the shift by one.
  for (int i = 1; i <= n; ++i) {
    xv[i] = x[static_cast<size_t>(i - 1)];
    yv[i] = y[static_cast<size_t>(i - 1)];
    // Equal sigmas weight the points alike, but their size still affects the rounding. The results
    // are compared bit for bit, so this has to be the very value the polynomial fit uses, a float
    // constant widened to double.
    sig[i] = 1e-10f;
  }
  double chisq = 0.0;
  FunctionStatus status = FATAL;
  // The fitted coefficients arrive in a; u, v and w take up the decomposition, which is not looked
  // at here.
  svdfit(xv, yv, sig, n, a, ma, u, v, w, chisq, CalculatePolynome1, status);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
  // to return one.
  EXPECT_EQ(status, SUCCESS);
  std::vector<double> c;
  for (int k = 1; k <= ma; ++k) c.push_back(a[k]);
  matrix__delete(v, 1, ma, 1, ma);
  matrix__delete(u, 1, n, 1, ma);
  vector__delete(w, 1, ma);
  vector__delete(a, 1, ma);
  vector__delete(sig, 1, n);
  vector__delete(yv, 1, n);
  vector__delete(xv, 1, n);
  return c;
}

}  // namespace

TEST_F(ResampleTest, PolynomialFitOfOneSetAfterAnotherGivesWhatSvdfitGives) {
  // Windows of 700 samples 0.01 nm apart, as the continuum removal fits
  // them: value sets one after the other on one grid, then on another and
  // back. Each fit, whether it decomposes or takes the kept decomposition,
  // gives svdfit's coefficients bit for bit.
  std::vector<float> grid1, grid2;
  for (int i = 0; i < 700; ++i) {
    grid1.push_back(512.37f + 0.01f * static_cast<float>(i));
    grid2.push_back(398.2f + 0.01f * static_cast<float>(i));
  }
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  auto values = [&](double a0, double a1) {
    std::vector<float> y;
    for (int i = 0; i < 700; ++i)
      y.push_back(static_cast<float>(a0 + a1 * i * 0.01) + noise(random));
    return y;
  };
  struct Step {
    const std::vector<float>* grid;
    std::vector<float> y;
  };
  // Steps two and three repeat the grid before them, step four changes it and step five changes it
  // back, so a decomposition kept for the wrong grid would show. Braced initialisers are evaluated
  // from left to right, which fixes the order in which the noise is drawn.
  const Step steps[] = {{&grid1, values(1.0, 0.1)},
                        {&grid1, values(0.5, -0.2)},
                        {&grid1, values(2.0, 0.0)},
                        {&grid2, values(0.9, 0.3)},
                        {&grid1, values(1.5, -0.1)}};
  // One object serves all the steps, so that a later fit can meet what an earlier one kept.
  PolynomialFit fit;
  for (const Step& step : steps) {
    double coef[3] = {};
    fit.fit(step.grid->data(), step.y.data(), 700, coef, 3);
    const std::vector<double> expected = svdfitCoefficients(*step.grid, step.y, 3);
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(std::memcmp(&coef[k], &expected[static_cast<size_t>(k)], sizeof coef[k]), 0)
          << "coefficient " << k << ": " << coef[k] << " instead of "
          << expected[static_cast<size_t>(k)];
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResampleTest, FailedPolynomialFitKeepsNothing) {
  // Every fit that fails logs its lines and gives zeros, however often it
  // comes; a good fit afterwards is not disturbed.
  PolynomialFit fit;
  const std::vector<float> x = {0, 1}, y = {5, 6};
  // The second round repeats the same points. If the first failure had been kept as a usable
  // decomposition, this round would not log its two lines again.
  for (int round = 0; round < 2; ++round) {
    double coef[3] = {7, 7, 7};
    fit.fit(x.data(), y.data(), 2, coef, 3);
    for (double c : coef) EXPECT_EQ(c, 0.0);
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  // Each round adds a pair of lines, so the even places hold 5.1_65 and the odd ones 5.1_69.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].messageId, i % 2 == 0 ? "5.1_65" : "5.1_69");
  const std::vector<float> x3 = {-2, -1, 0, 1, 2, 4};
  std::vector<float> y3;
  for (float v : x3) y3.push_back(2 - 3 * v + 0.5f * v * v);
  double coef[3] = {};
  fit.fit(x3.data(), y3.data(), 6, coef, 3);
  EXPECT_NEAR(coef[0], 2.0, 1e-9);
  EXPECT_NEAR(coef[1], -3.0, 1e-9);
  EXPECT_NEAR(coef[2], 0.5, 1e-9);
}

TEST_F(ResampleTest, PolynomialResamplingWithOneCoefficientGivesTheMean) {
  // The least-squares constant is the mean of the values, (1 + 2 + 3 + 6) / 4 = 3, wherever the
  // points and the targets lie.
  const auto out = resample(polyn<1>, {300, 500, 900, 1200}, {1, 2, 3, 6}, {0, 700, 5000});
  for (float v : out) EXPECT_FLOAT_EQ(v, 3.0f);
}

TEST_F(ResampleTest, PolynomialResamplingReproducesAQuadratic) {
  // 3 + 2u - u^2 with u = (x - 500) / 5000.
  auto q = [](double x) {
    const double u = (x - 500) / 5000;
    return 3 + 2 * u - u * u;
  };
  const std::vector<float> x = {250, 400, 600, 750, 900};
  std::vector<float> y;
  for (float v : x) y.push_back(static_cast<float>(q(v)));
  // 1000 lies beyond the last point, 900, and the fitted polynomial simply continues: u = 0.1
  // gives 3 + 0.2 - 0.01 = 3.19.
  const std::vector<float> targets = {300, 500, 800, 1000};
  const auto out = resample(polyn<3>, x, y, targets);
  for (size_t k = 0; k < targets.size(); ++k) EXPECT_NEAR(out[k], q(targets[k]), 1e-5) << k;
}

TEST_F(ResampleTest, PolynomialResamplingRefusesCountsBelowOne) {
  // -40000 would wrap to the 16-bit count 25536.
  const std::vector<float> data = {1, 2, 3};
  std::vector<LogLine> expected;
  // The wrapped count would be positive and pass a test for at least one point, so the check must
  // see the int before it is narrowed; the log also shows the original number.
  for (int n : {0, -1, -40000}) {
    std::vector<float> xq = {0, 700, 0}, yq(3, kUntouched);
    polyn<2>(data.data(), data.data(), n, xq.data(), yq.data(), 1, 1);
    for (float v : yq) EXPECT_EQ(v, kUntouched) << n;
    expected.push_back(
        {kSystem, "fit_grid_polyn", "3.1_60", "ERROR",
         kInvalidPrefix + "number of points: " + std::to_string(n) + " (at least 1 needed)", ""});
  }
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(ResampleTest, PolynomialResamplingRefusesMorePointsThanItsFitTakes) {
  const int n = 32768;
  std::vector<float> x(n), y(n, 1.0f);
  for (int k = 0; k < n; ++k) x[k] = static_cast<float>(k);
  const auto out = resample(polyn<2>, x, y, {10.5f});
  EXPECT_EQ(out[0], kUntouched);
  // The number is the one used for too few points; the text in brackets names the limit that was
  // broken.
  const std::vector<LogLine> expected = {
      {kSystem, "fit_grid_polyn", "3.1_60", "ERROR",
       kInvalidPrefix + "number of points: 32768 (at most 32767)", ""}};
  EXPECT_EQ(log.lines(), expected);
}
