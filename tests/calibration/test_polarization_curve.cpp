// The fractional polarisation q of a band from a polarisation record, and the
// band-1a substitute record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/polarization.h"
#include "tests/calibration/polarization_test.h"
#include "tests/common/log_capture.h"

using namespace polarization_test;

namespace {

const char* const DATE = "05-JAN-2004 13:45:10.500";

DetectorRow gridFrom(float start) {
  DetectorRow row{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) row[p] = start + 0.5f * static_cast<float>(p);
  return row;
}

// q over pixels 100..899 of a row that holds SENTINEL elsewhere.
DetectorRow curveOf(const PolarizationC& record, const DetectorRow& grid,
                    BandView band = bandView(100, 899)) {
  DetectorRow q = filledRow(SENTINEL);
  PolarizationC__Compute(record, grid, q, band, DATE);
  return q;
}

void expectOutsideUntouched(const DetectorRow& q, BandView band) {
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p)
    if (p < band.first || p > band.last) {
      ASSERT_EQ(q[p], SENTINEL) << "pixel " << p;
    }
}

// The analytic curve from the seventh point to PMD 1, worked in double from
// the slope s at PMD 1, with its own bisection for the steepness.
struct AnalyticJoin {
  double x7, y7, x1, y1;
  bool parabola = false;
  double a = 0, b = 0, c = 0, X = 0, Y = 0, S = 0, r = 0, amp = 0, off = 0;

  AnalyticJoin(double x7_, double y7_, double x1_, double y1_, double s)
      : x7(x7_), y7(y7_), x1(x1_), y1(y1_) {
    const double d = 4.0 * (y7 - y1) / s;
    if (d < 0) {
      X = x1;
      Y = y1;
      S = s;
    } else {
      parabola = true;
      const double v = (x1 + 325.0) / 2.0;
      a = 0.5 * s / (x1 - v);
      b = -2.0 * a * v;
      c = y1 - b * x1 - a * x1 * x1;
      X = v - 0.5;
      Y = a * X * X + b * X + c;
      S = 2.0 * a * X + b;
    }
    const double xd = X - x7, k = 4.0 * (y7 - Y) / S;
    // The curve's slope at X equals S where r*E*k + 1 - E^2 = 0.
    auto f = [&](double rr) {
      const double E = std::exp(-rr * xd);
      return rr * E * k + (1.0 - E) * (1.0 + E);
    };
    double lo = 1e-5, hi = 100.0;
    EXPECT_LT(f(lo) * f(hi), 0.0) << "the fixture needs a root";
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      ((f(mid) < 0) == (f(lo) < 0) ? lo : hi) = mid;
    }
    r = 0.5 * (lo + hi);
    const double E = std::exp(-r * xd);
    amp = (y7 - Y) / (0.25 - E / ((1 + E) * (1 + E)));
    off = y7 - 0.25 * amp;
  }

  bool covers(double lambda) const { return x7 < lambda && lambda <= x1; }
  double at(double lambda) const {
    if (parabola && lambda > X) return a * lambda * lambda + b * lambda + c;
    const double e = std::exp(-(lambda - x7) * r);
    return off + amp * e / ((1 + e) * (1 + e));
  }
};

// The slope the curve takes at PMD 1: a forward difference of 0.01 nm in
// single precision on the Akima curve.
float slopeAt(const ReferenceCurve& curve, float x1, float y1) {
  const float step = 0.01f;
  return (static_cast<float>(curve(x1 + step)) - y1) / step;
}

}  // namespace

TEST(PolarisationCurve, ConstantCasesFromTheValidValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> valid;  // index, coefficient (wavelength 300 + 50*index)
    float q;
  };
  const Case cases[] = {
      {"no valid value", {}, 0.5f},
      {"only the band-1a mean", {{7, 0.3f}}, 0.3f},
      {"one value, a PMD", {{0, 0.45f}}, 0.45f},
      {"one value, index 4 (never a node), beside the band-1a mean", {{4, 0.2f}, {7, 0.9f}}, 0.2f},
      {"one value, the seventh point", {{6, 0.125f}}, 0.125f},
      {"seventh point and index 4: five nodes of one ordinate", {{6, 0.25f}, {4, 0.8f}}, 0.25f},
      {"PMD 3 and index 5: five nodes of one ordinate", {{2, 0.625f}, {5, 0.1f}}, 0.625f},
      // Only indices 3 to 5: no node at all; the first valid value is taken.
      {"indices 3 and 5 only", {{3, 0.6f}, {5, 0.7f}}, 0.6f},
      {"indices 3, 4 and 5 only", {{5, 0.7f}, {4, 0.1f}, {3, 0.35f}}, 0.35f},
      {"bounds are valid", {{1, 1.0f}}, 1.0f},
      {"zero is valid", {{2, 0.0f}}, 0.0f},
  };
  const DetectorRow grid = pixelGrid();
  for (const Case& c : cases) {
    PolarizationC record = emptyRecord();
    // Invalid neighbours of every kind: above 1, below 0, the marker.
    record.Coefficient[3] = 1.5f;
    record.Coefficient[4] = -0.25f;
    record.Coefficient[5] = POLARIZATION_INVALID;
    for (const auto& [i, y] : c.valid) set(record, i, y, 300.0f + 50.0f * static_cast<float>(i));
    const DetectorRow q = curveOf(record, grid);
    for (int p = 100; p <= 899; ++p) ASSERT_EQ(q[p], c.q) << c.what << ", pixel " << p;
    expectOutsideUntouched(q, bandView(100, 899));
  }
}

TEST(PolarisationCurve, AValueWithoutAFiniteWavelengthIsInvalid) {
  // Such a value counts for nothing, wherever it stands: q is the curve of
  // the remaining valid values (nodes given, pads included), or a constant.
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<std::tuple<int, float, float>> values;  // index, coefficient, wavelength
    float constant;                                     // NaN: the curve of the nodes
    std::vector<std::pair<double, double>> nodes;
  };
  const Case cases[] = {
      {"PMD 1: the seventh point, PMD 2 and 3, no analytic part",
       {{6, 0.3f, 330.0f}, {0, 0.9f, NaN}, {1, 0.6f, 480.0f}, {2, 0.4f, 650.0f}},
       NaN,
       {{270, 0.3f}, {290, 0.3f}, {330, 0.3f}, {480, 0.6f}, {650, 0.4f}, {670, 0.4f}, {710, 0.4f}}},
      {"the seventh point: the three PMDs, no analytic part",
       {{6, 0.8f, INF}, {0, 0.2f, 350.0f}, {1, 0.5f, 480.0f}, {2, 0.45f, 700.0f}},
       NaN,
       {{290, 0.2f},
        {310, 0.2f},
        {350, 0.2f},
        {480, 0.5f},
        {700, 0.45f},
        {720, 0.45f},
        {760, 0.45f}}},
      {"PMD 3: two PMDs left",
       {{0, 0.2f, 350.0f}, {1, 0.5f, 480.0f}, {2, 0.9f, -INF}},
       NaN,
       {{290, 0.2f}, {310, 0.2f}, {350, 0.2f}, {480, 0.5f}, {500, 0.5f}, {540, 0.5f}}},
      {"PMD 1 beside PMD 2: one value left", {{0, 0.4f, NaN}, {1, 0.7f, 500.0f}}, 0.7f, {}},
      {"index 4 beside the band-1a mean: the mean",
       {{4, 0.1f, NaN}, {7, 0.625f, 650.0f}},
       0.625f,
       {}},
      {"PMD 1 beside the band-1a mean: the mean", {{0, 0.4f, NaN}, {7, 0.3f, 650.0f}}, 0.3f, {}},
      {"the band-1a mean alone: no correction", {{7, 0.3f, NaN}}, 0.5f, {}},
      {"every value",
       {{0, 0.2f, NaN},
        {1, 0.2f, INF},
        {2, 0.2f, -INF},
        {3, 0.2f, NaN},
        {4, 0.2f, NaN},
        {5, 0.2f, NaN},
        {6, 0.2f, NaN},
        {7, 0.2f, INF}},
       0.5f,
       {}},
  };
  const DetectorRow grid = pixelGrid();
  for (const Case& c : cases) {
    PolarizationC record = emptyRecord();
    for (const auto& [i, y, x] : c.values) set(record, i, y, x);
    const DetectorRow q = curveOf(record, grid, bandView(0, 1023));
    const ReferenceCurve curve(c.nodes.empty() ? std::vector<std::pair<double, double>>{{0, 0}}
                                               : c.nodes);
    int wrong = 0, firstWrong = -1;
    for (int p = 0; p <= 1023; ++p) {
      const float expected = std::isnan(c.constant)
                                 ? std::clamp(static_cast<float>(curve(grid[p])), 0.0f, 1.0f)
                                 : c.constant;
      if (q[p] == expected) continue;
      if (wrong++ == 0) firstWrong = p;
    }
    EXPECT_EQ(wrong, 0) << c.what << ", first at pixel " << firstWrong;
  }
}

TEST(PolarisationCurve, AkimaCurveThroughTheNodesInTheirOrderWithPads) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::pair<float, float>>>
        values;  // index, (wavelength, coefficient)
    ReferenceCurve curve;
  };
  const Case cases[] = {
      {"seventh point, PMD 2 and 3 (no PMD 1: no analytic part)",
       {{6, {330.0f, 0.3f}}, {1, {480.0f, 0.6f}}, {2, {650.0f, 0.4f}}, {4, {500.0f, 0.9f}}},
       ReferenceCurve{{270, 0.3f},
                      {290, 0.3f},
                      {330, 0.3f},
                      {480, 0.6f},
                      {650, 0.4f},
                      {670, 0.4f},
                      {710, 0.4f}}},
      {"the three PMDs",
       {{0, {350.0f, 0.2f}}, {1, {480.0f, 0.5f}}, {2, {700.0f, 0.45f}}},
       ReferenceCurve{{290, 0.2f},
                      {310, 0.2f},
                      {350, 0.2f},
                      {480, 0.5f},
                      {700, 0.45f},
                      {720, 0.45f},
                      {760, 0.45f}}},
      {"two PMDs",
       {{1, {420.0f, 0.7f}}, {2, {600.0f, 0.1f}}},
       ReferenceCurve{
           {360, 0.7f}, {380, 0.7f}, {420, 0.7f}, {600, 0.1f}, {620, 0.1f}, {660, 0.1f}}},
      // Unsorted: the seventh point first although PMD 2 lies below it.
      {"seventh point above PMD 2, kept first",
       {{6, {520.0f, 0.25f}}, {1, {450.0f, 0.75f}}, {2, {700.0f, 0.5f}}},
       ReferenceCurve{{460, 0.25f},
                      {480, 0.25f},
                      {520, 0.25f},
                      {450, 0.75f},
                      {700, 0.5f},
                      {720, 0.5f},
                      {760, 0.5f}}},
  };
  const DetectorRow grid = pixelGrid();
  for (const Case& c : cases) {
    PolarizationC record = emptyRecord();
    for (const auto& [i, v] : c.values) set(record, i, v.second, v.first);
    const DetectorRow q = curveOf(record, grid);
    for (int p = 100; p <= 899; ++p) {
      const float expected = std::clamp(static_cast<float>(c.curve(grid[p])), 0.0f, 1.0f);
      ASSERT_EQ(q[p], expected) << c.what << ", pixel " << p;
    }
    expectOutsideUntouched(q, bandView(100, 899));
  }
}

TEST(PolarisationCurve, AnalyticJoinBetweenSeventhPointAndPmd1) {
  struct Case {
    const char* what;
    float start;       // of the pixel grid
    float x[4], y[4];  // seventh point, PMD 1, 2, 3
    bool parabola;
  };
  const Case cases[] = {
      {"direct join (d < 0)", 300.0f, {340, 400, 460, 520}, {0.5f, 0.35f, 0.2f, 0.05f}, false},
      {"parabola above v - 0.5 (d > 0)",
       300.0f,
       {340, 400, 460, 520},
       {0.5f, 0.3f, 0.4f, 0.5f},
       true},
      // v - 0.5 = 312 lies beyond PMD 1 at 300: the analytic curve covers (280, 300].
      {"PMD 1 below 324 nm", 250.0f, {280, 300, 310, 320}, {0.35f, 0.3f, 0.5f, 0.7f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DetectorRow grid = gridFrom(c.start);
    PolarizationC record = emptyRecord();
    set(record, 6, c.y[0], c.x[0]);
    for (int k = 0; k < 3; ++k) set(record, k, c.y[k + 1], c.x[k + 1]);
    const ReferenceCurve curve{{c.x[0] - 60.0, c.y[0]}, {c.x[0] - 40.0, c.y[0]}, {c.x[0], c.y[0]},
                               {c.x[1], c.y[1]},        {c.x[2], c.y[2]},        {c.x[3], c.y[3]},
                               {c.x[3] + 20.0, c.y[3]}, {c.x[3] + 60.0, c.y[3]}};
    const AnalyticJoin join(c.x[0], c.y[0], c.x[1], c.y[1], slopeAt(curve, c.x[1], c.y[1]));
    ASSERT_EQ(join.parabola, c.parabola);
    const BandView band = bandView(0, 1023);
    const DetectorRow q = curveOf(record, grid, band);
    // The parabola's coefficients in single precision cancel to about 1e-5.
    const double tolerance = join.parabola ? 5e-5 : 1e-5;
    int analytic = 0, parabolic = 0;
    for (int p = 0; p <= 1023; ++p) {
      const double lambda = grid[p];
      if (join.covers(lambda)) {
        ++analytic;
        if (join.parabola && lambda > join.X) ++parabolic;
        ASSERT_NEAR(q[p], std::clamp(join.at(lambda), 0.0, 1.0), tolerance) << "pixel " << p;
      } else {
        ASSERT_EQ(q[p], std::clamp(static_cast<float>(curve(lambda)), 0.0f, 1.0f)) << "pixel " << p;
      }
    }
    EXPECT_GT(analytic, 0);
    EXPECT_EQ(parabolic > 0, c.parabola && join.X < c.x[1]);
    // Where the join point is not beyond PMD 1, the curve meets PMD 1.
    if (join.X <= c.x[1]) {
      const int atPmd1 = static_cast<int>((c.x[1] - c.start) / 0.5f);
      EXPECT_NEAR(q[atPmd1], c.y[1], 1e-5);
    }
  }
}

TEST(PolarisationCurve, NoAnalyticPartWhenItCannotBeBuilt) {
  struct Case {
    const char* what;
    float x[4], y[4];  // seventh point, PMD 1, 2, 3; NaN leaves the value out
  };
  const Case cases[] = {
      {"seventh point equal to PMD 1 (d = 0)", {340, 400, 460, 520}, {0.35f, 0.35f, 0.2f, 0.05f}},
      {"flat at PMD 1 (s = 0)", {340, 400, 460, 520}, {0.5f, 0.35f, 0.35f, 0.35f}},
      {"PMD 1 invalid", {340, 400, 460, 520}, {0.5f, NaN, 0.2f, 0.05f}},
      // The vertex of the parabola would lie at PMD 1.
      {"PMD 1 at 325 nm with d > 0", {300, 325, 335, 345}, {0.5f, 0.3f, 0.4f, 0.5f}},
      // (x7, x1] is empty: nothing to replace.
      {"seventh point above PMD 1", {420, 400, 460, 520}, {0.5f, 0.35f, 0.2f, 0.05f}},
      {"seventh point at PMD 1", {400, 400, 460, 520}, {0.5f, 0.35f, 0.2f, 0.05f}},
      // d < 0 but too shallow for a root over the bracket: the bisection fails.
      {"no root of the join", {340, 400, 460, 520}, {0.3f, 0.35f, 0.5f, 0.65f}},
  };
  const DetectorRow grid = pixelGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolarizationC record = emptyRecord();
    set(record, 6, c.y[0], c.x[0]);
    for (int k = 0; k < 3; ++k) set(record, k, c.y[k + 1], c.x[k + 1]);
    std::vector<std::pair<double, double>> nodes;
    for (int j = 0; j < 4; ++j)
      if (!std::isnan(c.y[j])) nodes.push_back({c.x[j], c.y[j]});
    const auto [xf, yf] = nodes.front();
    const auto [xl, yl] = nodes.back();
    nodes.insert(nodes.begin(), {{xf - 60, yf}, {xf - 40, yf}});
    nodes.push_back({xl + 20, yl});
    nodes.push_back({xl + 60, yl});
    const ReferenceCurve curve(nodes);
    const DetectorRow q = curveOf(record, grid, bandView(0, 1023));
    for (int p = 0; p <= 1023; ++p)
      ASSERT_EQ(q[p], std::clamp(static_cast<float>(curve(grid[p])), 0.0f, 1.0f)) << "pixel " << p;
  }
}

TEST(PolarisationCurve, OvershootIsClampedToTheUnitInterval) {
  // A rise to 1 and a drop to 0 right after it: the Akima curve leaves the
  // unit interval between PMD 2 and PMD 3.
  const DetectorRow grid = pixelGrid();
  PolarizationC record = emptyRecord();
  set(record, 6, 0.0f, 400.0f);
  set(record, 0, 0.5f, 410.0f);
  set(record, 1, 1.0f, 420.0f);
  set(record, 2, 0.0f, 430.0f);
  const ReferenceCurve curve{{340, 0.0}, {360, 0.0}, {400, 0.0}, {410, 0.5},
                             {420, 1.0}, {430, 0.0}, {450, 0.0}, {490, 0.0}};
  const AnalyticJoin join(400, 0.0, 410, 0.5, slopeAt(curve, 410.0f, 0.5f));
  const DetectorRow q = curveOf(record, grid, bandView(0, 1023));
  int clamped = 0;
  for (int p = 0; p <= 1023; ++p) {
    const double lambda = grid[p];
    ASSERT_GE(q[p], 0.0f);
    ASSERT_LE(q[p], 1.0f);
    if (join.covers(lambda)) {
      ASSERT_NEAR(q[p], std::clamp(join.at(lambda), 0.0, 1.0), 1e-5) << "pixel " << p;
    } else {
      const double akima = curve(lambda);
      if (akima > 1.0 || akima < 0.0) ++clamped;
      ASSERT_EQ(q[p], std::clamp(static_cast<float>(akima), 0.0f, 1.0f)) << "pixel " << p;
    }
  }
  EXPECT_GT(clamped, 0) << "the fixture needs an overshoot";
  // Just above PMD 2 the curve overshoots 1.
  EXPECT_EQ(q[241], 1.0f);
}

TEST(PolarisationCurve, TheCurveLogsNothing) {
  // Every message of the curve is a warning, which the log drops.
  LogCapture log;
  const DetectorRow grid = pixelGrid();
  PolarizationC none = emptyRecord();
  curveOf(none, grid);
  PolarizationC equal = emptyRecord();
  set(equal, 6, 0.35f, 340);
  set(equal, 0, 0.35f, 400);
  set(equal, 1, 0.2f, 460);
  curveOf(equal, grid);
  EXPECT_TRUE(log.lines().empty());
}

TEST(PolarisationCurve, RootFunctionReadsOnlyItsOwnParameters) {
  // r*E*k1 + (1 - E)*(1 + E) with E = exp(-r*xd1), E = 0 beyond r*xd1 = 700.
  const GdfParameters join{-240.0, 60.0}, other{375.0, 22.0};
  const double E = std::exp(-0.6);
  EXPECT_DOUBLE_EQ(gdf_function(join, 0.01), 0.01 * E * -240.0 + (1 - E) * (1 + E));
  EXPECT_DOUBLE_EQ(gdf_function(other, 0.01),
                   0.01 * std::exp(-0.22) * 375.0 + (1 - std::exp(-0.22)) * (1 + std::exp(-0.22)));
  // Interleaved: each context keeps its own values.
  EXPECT_DOUBLE_EQ(gdf_function(join, 0.01), 0.01 * E * -240.0 + (1 - E) * (1 + E));
  EXPECT_EQ(gdf_function(join, 11.7), 1.0);  // r*xd1 = 702
  EXPECT_LT(gdf_function(join, 1e-5), 0.0);
}

// ---- Band-1a substitute record ----------------------------------------------

namespace {

PixelPar parameterRecord(float p7, float wavelength, float error, float chi) {
  PixelPar par{};
  par.UTC = UTC{19723, 49510500};
  par.PolarizationC = emptyRecord();
  for (int i = 0; i < 7; ++i) set(par.PolarizationC, i, 0.4f, 300.0f + 40.0f * i, 0.01f);
  set(par.PolarizationC, 7, p7, wavelength, error);
  par.PolarizationC.Chi = chi;
  return par;
}

}  // namespace

TEST(Band1aSubstitute, IntegrationTimeGivesTheNumberOfGroundPixels) {
  // N = trunc((t - 0.09375) / 1.5) + 1, t' below 0 taken as 0; N - 1 history
  // entries are needed. Integration times are multiples of 0.09375 s.
  const struct {
    float t;
    int N;
  } cases[] = {{0.0f, 1}, {0.05f, 1},    {1.5f, 1}, {1.55f, 1}, {1.59375f, 2},
               {3.0f, 2}, {3.09375f, 3}, {3.1f, 3}, {6.0f, 4},  {12.0f, 8}};
  const PixelPar own = parameterRecord(0.25f, 320.0f, 0.01f, 5.0f);
  const std::vector<PixelPar> history(8, parameterRecord(0.25f, 320.0f, 0.01f, 5.0f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    PolarizationC result{};
    const std::span<const PixelPar> entries(history);
    EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, entries, c.N - 1, c.t), SUCCESS);
    if (c.N >= 2) {
      EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, entries, c.N - 2, c.t), WARNING);
    }
  }
}

TEST(Band1aSubstitute, MeanOfTheSeventhPointOverTheLastHistoryEntries) {
  PixelPar own = parameterRecord(0.75f, 320.0f, 0.375f, 60.0f);
  own.PolarizationC.Wavelength[2] = 444.0f;
  // Oldest first; t = 3.1 s covers the last two and the pixel itself. The
  // first two would spoil the mean if they were read.
  std::vector<PixelPar> history = {
      parameterRecord(POLARIZATION_INVALID, 0.0f, 0.0f, 0.0f),
      parameterRecord(POLARIZATION_INVALID, 0.0f, 0.0f, 0.0f),
      parameterRecord(0.25f, 300.0f, 0.125f, 10.0f),
      parameterRecord(0.5f, 310.0f, 0.25f, 20.0f),
  };
  PolarizationC result = emptyRecord();
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, history, 4, 3.1f), SUCCESS);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(result.Coefficient[i], POLARIZATION_INVALID) << i;
    EXPECT_EQ(result.Error[i], 0.0f) << i;
    EXPECT_EQ(result.Wavelength[i], own.PolarizationC.Wavelength[i]) << i;
  }
  EXPECT_EQ(result.Coefficient[7], 0.5f);
  EXPECT_EQ(result.Wavelength[7], 310.0f);
  EXPECT_EQ(result.Error[7], 0.25f);
  EXPECT_EQ(result.Chi, 30.0f);

  // N = 1 reads no history at all: the pixel's own values.
  PolarizationC single{};
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(single, own, {}, 0, 1.55f), SUCCESS);
  EXPECT_EQ(single.Coefficient[7], 0.75f);
  EXPECT_EQ(single.Wavelength[7], 320.0f);
  EXPECT_EQ(single.Error[7], 0.375f);
  EXPECT_EQ(single.Chi, 60.0f);
  EXPECT_EQ(single.Coefficient[0], POLARIZATION_INVALID);

  // The substitute makes q the mean everywhere in the band.
  const DetectorRow q = curveOf(result, pixelGrid());
  for (int p = 100; p <= 899; ++p) ASSERT_EQ(q[p], 0.5f);
}

TEST(Band1aSubstitute, TooShortAHistoryMarksEveryCoefficient) {
  const PixelPar own = parameterRecord(0.75f, 320.0f, 0.375f, 60.0f);
  const std::vector<PixelPar> history(2, parameterRecord(0.25f, 300.0f, 0.125f, 10.0f));
  PolarizationC result = emptyRecord();
  for (int i = 0; i < POLARIZATION_POINTS; ++i) set(result, i, 0.1f, 200.0f + i, 0.05f);
  result.Chi = 7.0f;
  // 3.1 s needs two filled entries; one is filled.
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, history, 1, 3.1f), WARNING);
  for (int i = 0; i < POLARIZATION_POINTS; ++i) {
    EXPECT_EQ(result.Coefficient[i], POLARIZATION_INVALID) << i;
    EXPECT_EQ(result.Error[i], 0.0f) << i;
    EXPECT_EQ(result.Wavelength[i], 200.0f + i) << i;  // left as they were
  }
  EXPECT_EQ(result.Chi, 7.0f);
  // A used count beyond the array reads only what the array holds.
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, history, 5, 6.0f), WARNING);
}

TEST(Band1aSubstitute, MarkerInAnyRecordGivesNoMean) {
  const PixelPar own = parameterRecord(0.75f, 320.0f, 0.375f, 60.0f);
  const std::vector<PixelPar> history = {
      parameterRecord(0.25f, 300.0f, 0.125f, 10.0f),
      parameterRecord(POLARIZATION_INVALID, 310.0f, 0.25f, 20.0f)};
  PolarizationC result{};
  // The warning of the mean is not passed on.
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, history, 2, 3.1f), SUCCESS);
  for (int i = 0; i < POLARIZATION_POINTS; ++i) {
    EXPECT_EQ(result.Coefficient[i], POLARIZATION_INVALID) << i;
    EXPECT_EQ(result.Error[i], 0.0f) << i;
  }
  // The own record's wavelength and chi stay.
  EXPECT_EQ(result.Wavelength[7], 320.0f);
  EXPECT_EQ(result.Chi, 60.0f);
  // Such a record leaves the band uncorrected.
  const DetectorRow q = curveOf(result, pixelGrid());
  for (int p = 100; p <= 899; ++p) ASSERT_EQ(q[p], 0.5f);

  // The mean itself reports the marker.
  const PolarizationC records[] = {own.PolarizationC, history[1].PolarizationC};
  PolarizationC mean = own.PolarizationC;
  EXPECT_EQ(PolarizationC__Calculate_p7_mean(mean, records, DATE), WARNING);
  EXPECT_EQ(mean.Coefficient[7], POLARIZATION_INVALID);
  EXPECT_EQ(mean.Error[7], 0.0f);
}

TEST(Band1aSubstitute, ARecordWithoutASeventhPointWavelengthLeavesTheBandUncorrected) {
  // The mean 0.375 of 0.75, 0.25 and 0.125 lies at no finite wavelength, so
  // the substitute has no valid value: q = 0.5.
  const PixelPar own = parameterRecord(0.75f, 320.0f, 0.375f, 60.0f);
  const std::vector<PixelPar> history = {parameterRecord(0.25f, NaN, 0.125f, 10.0f),
                                         parameterRecord(0.125f, 310.0f, 0.25f, 20.0f)};
  PolarizationC result{};
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, own, history, 2, 3.1f), SUCCESS);
  EXPECT_EQ(result.Coefficient[7], 0.375f);
  const DetectorRow q = curveOf(result, pixelGrid());
  for (int p = 100; p <= 899; ++p) ASSERT_EQ(q[p], 0.5f);
}

TEST(Band1aSubstitute, MeanSumsInSinglePrecision) {
  // The sum and the division by N in float.
  PolarizationC r{};
  set(r, 7, 0.1f, 301.0f, 0.02f);
  r.Chi = 1.0f;
  const PolarizationC records[] = {r, r, r};
  PolarizationC mean{};
  EXPECT_EQ(PolarizationC__Calculate_p7_mean(mean, records, DATE), SUCCESS);
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) sum += 0.1f;
  EXPECT_EQ(mean.Coefficient[7], sum / 3.0f);
  EXPECT_EQ(mean.Wavelength[7], 301.0f);
  EXPECT_EQ(mean.Chi, 1.0f);
}
