/*
 * Checks the spline pair spline and splint and the transforms four1, realft, twofft and convlv
 * against exact polynomials, hand-worked values and a slow transform written straight from the
 * definition. For the splines, spline first fills y2 with second derivatives, which splint then
 * needs together with the same x and y. Complex data lie as pairs in vectors counted from 1, with
 * the real part of element k at 2k+1 and the imaginary part at 2k+2. No inverse transform is
 * scaled, so going forth and back multiplies the data by a factor that the tests expect. Failures
 * are seen through the status and the captured log.
 */
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/fft.h"
#include "numeric/spline.h"
#include "tests/numeric/numeric_test.h"

namespace {

class SplineFftTest : public ::testing::Test {
 protected:
  LogCapture log;
};

using Complex = std::complex<double>;

// The transform by its definition, H(k) = sum h(j) exp(2 pi i j k / N).
std::vector<Complex> directDft(const std::vector<Complex>& h) {
  const size_t n = h.size();
  // The elements start at zero, which the summing below relies on.
  std::vector<Complex> out(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j)
      out[k] += h[j] * std::polar(1.0, 2 * M_PI * double(j * k) / double(n));
  return out;
}

}  // namespace

TEST_F(SplineFftTest, ClampedSplineReproducesACubic) {
  auto p = [](double x) { return x * x * x - 2 * x + 1; };
  TestVector x{-1, 0, 0.5, 2, 3}, y(5), y2(5);
  for (int i = 1; i <= 5; ++i) y[i] = p(x[i]);
  // The last two numbers before y2 are the slopes at the ends. Here p'(x) = 3x^2 - 2 gives 1 at -1
  // and 25 at 3; with the true slopes the spline is the cubic itself, so the match holds to
  // rounding.
  spline(x.v, y.v, 5, 1.0, 25.0, y2.v);
  for (double t : {-1.0, -0.25, 0.7, 1.9, 3.0}) {
    double r = 0;
    FunctionStatus status = FATAL;
    splint(x.v, y.v, y2.v, 5, t, r, status);
    EXPECT_NEAR(r, p(t), 1e-12) << t;
    // Success does not touch the status.
    EXPECT_EQ(status, FATAL);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SplineFftTest, SplineEndConditions) {
  // 12 x^2 - 2 x^3 has horizontal ends at 0 and 4.
  auto p = [](double x) { return 12 * x * x - 2 * x * x * x; };
  TestVector x{0, 1, 1.5, 3, 4}, y(5), y2(5);
  for (int i = 1; i <= 5; ++i) y[i] = p(x[i]);
  spline(x.v, y.v, 5, 0.0, 0.0, y2.v);
  double r = 0;
  FunctionStatus status = SUCCESS;
  splint(x.v, y.v, y2.v, 5, 2.2, r, status);
  EXPECT_NEAR(r, p(2.2), 1e-12);
  // Slopes this large ask for natural ends, with second derivative 0. The cubic itself has 24 and
  // -24 there, so the zeros come from the end condition and not from the data.
  spline(x.v, y.v, 5, 1e31, 2e30, y2.v);
  EXPECT_EQ(y2[1], 0.0);
  EXPECT_EQ(y2[5], 0.0);
}

TEST_F(SplineFftTest, SplineEvaluationBetweenEqualAbscissaeLogsEveryCall) {
  TestVector x{1, 1, 2}, y{0, 1, 2}, y2(3);
  double r = 77.0;
  FunctionStatus status = SUCCESS;
  // 0.5 falls to the first interval, from 1 to 1, whose width of 0 cannot be divided by. The
  // result r keeps its old value.
  splint(x.v, y.v, y2.v, 3, 0.5, r, status);
  EXPECT_EQ(status, ERROR);
  EXPECT_EQ(r, 77.0);
  splint(x.v, y.v, y2.v, 3, 0.25, r, status);
  const LogLine bad = {
      kSystem, "splint", "5.1_55", "ERROR", kNumericalPrefix + "Bad XA input", kNumericalAction};
  EXPECT_EQ(log.lines(), (std::vector<LogLine>{bad, bad}));
}

TEST_F(SplineFftTest, SplineOfOnePointOrNoneStaysInsideItsVectors) {
  TestVector x{2.0}, y{5.0}, y2{77.0};
  // No work vector of n - 1 places is needed, for no count at all.
  for (int16_t n : {1, 0, -32768}) {
    // Set again on every pass, since n = 1 writes a 0 here that would hide whether the later
    // counts leave the place alone.
    y2[1] = 77.0;
    spline(x.v, y.v, n, 0.0, 0.0, y2.v);
    EXPECT_EQ(y2[1], n == 1 ? 0.0 : 77.0) << n;
  }
  double r = 99.0;
  FunctionStatus status = SUCCESS;
  // With fewer than two points there is no interval to evaluate in, and splint reports this in the
  // same way as equal abscissae.
  for (int16_t n : {1, 0}) {
    splint(x.v, y.v, y2.v, n, 2.5, r, status);
    EXPECT_EQ(status, ERROR);
    EXPECT_EQ(r, 99.0);
  }
  const LogLine bad = {
      kSystem, "splint", "5.1_55", "ERROR", kNumericalPrefix + "Bad XA input", kNumericalAction};
  EXPECT_EQ(log.lines(), (std::vector<LogLine>{bad, bad}));
}

// 1, 2, 3, 4: H = 10, -2 - 2i, -2, -2 + 2i by hand.
TEST_F(SplineFftTest, ComplexTransformOfFourPointsAndBack) {
  TestVector data{1, 0, 2, 0, 3, 0, 4, 0};
  four1(data.v, 4, 1);
  const std::vector<double> expected = {10, 0, -2, -2, -2, 0, -2, 2};
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(data[i], expected[i - 1], 1e-12) << i;
  four1(data.v, 4, -1);
  // The input times 4, the number of points, as neither direction divides by it.
  const std::vector<double> back = {4, 0, 8, 0, 12, 0, 16, 0};
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(data[i], back[i - 1], 1e-12) << i;
}

TEST_F(SplineFftTest, ComplexTransformMatchesTheDefinition) {
  const int n = 16;
  std::vector<Complex> h(n);
  TestVector data(2 * n);
  for (int j = 0; j < n; ++j) {
    // Real and imaginary parts differ and neither is symmetric in j, so swapped parts or a wrong
    // sign in the exponent would show.
    h[j] = Complex(std::sin(0.3 * j) + j, std::cos(1.7 * j) - 0.5 * j);
    data[2 * j + 1] = h[j].real();
    data[2 * j + 2] = h[j].imag();
  }
  const auto H = directDft(h);
  four1(data.v, n, 1);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(data[2 * k + 1], H[k].real(), 1e-10) << k;
    EXPECT_NEAR(data[2 * k + 2], H[k].imag(), 1e-10) << k;
  }
  four1(data.v, n, -1);
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(data[2 * j + 1], n * h[j].real(), 1e-10);
    EXPECT_NEAR(data[2 * j + 2], n * h[j].imag(), 1e-10);
  }
}

TEST_F(SplineFftTest, RealTransformPacksTheHalfSpectrum) {
  // 2n = 8 real values: H(0) and H(4) are real and share the first pair.
  const std::vector<double> values = {1, 2, 0, -1, 3, 5, -2, 4};
  std::vector<Complex> h(values.begin(), values.end());
  const auto H = directDft(h);
  TestVector data(8);
  for (int j = 0; j < 8; ++j) data[j + 1] = values[j];
  // The count is of pairs, so 4 stands for 8 real values. By hand H(0) = 12 and H(4) = -8, which
  // land in data[1] and data[2].
  realft(data.v, 4, 1);
  EXPECT_NEAR(data[1], H[0].real(), 1e-12);
  EXPECT_NEAR(data[2], H[4].real(), 1e-12);
  // H(5) to H(7) are not stored: for real input they are the conjugates of H(3) to H(1).
  for (int k = 1; k < 4; ++k) {
    EXPECT_NEAR(data[2 * k + 1], H[k].real(), 1e-12) << k;
    EXPECT_NEAR(data[2 * k + 2], H[k].imag(), 1e-12) << k;
  }
  realft(data.v, 4, -1);
  // The factor is 4, the count passed, and not the 8 real values.
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(data[j + 1], 4 * values[j], 1e-12) << j;
}

TEST_F(SplineFftTest, TwoRealTransformsAtOnce) {
  const int n = 8;
  std::vector<Complex> h1(n), h2(n);
  TestVector d1(n), d2(n), f1(2 * n), f2(2 * n);
  for (int j = 0; j < n; ++j) {
    h1[j] = d1[j + 1] = j * j - 3.0;
    h2[j] = d2[j + 1] = std::cos(0.9 * j);
  }
  const auto H1 = directDft(h1), H2 = directDft(h2);
  twofft(d1.v, d2.v, f1.v, f2.v, n);
  // Unlike realft, twofft gives the full spectrum of each input, so all n pairs are compared and
  // f1 and f2 need 2n places.
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(f1[2 * k + 1], H1[k].real(), 1e-12) << k;
    EXPECT_NEAR(f1[2 * k + 2], H1[k].imag(), 1e-12) << k;
    EXPECT_NEAR(f2[2 * k + 1], H2[k].real(), 1e-12) << k;
    EXPECT_NEAR(f2[2 * k + 2], H2[k].imag(), 1e-12) << k;
  }
}

namespace {
// Circular convolution with a response of lags 0, +1 and -1.
std::vector<double> circularConvolution(const std::vector<double>& s, double r0, double rPlus,
                                        double rMinus) {
  const int n = static_cast<int>(s.size());
  std::vector<double> out(n);
  // Adding n before the remainder keeps the index from going negative: for j = 0 and n = 8 the
  // left neighbour is (0 - 1 + 8) % 8 = 7.
  for (int j = 0; j < n; ++j)
    out[j] = r0 * s[j] + rPlus * s[(j - 1 + n) % n] + rMinus * s[(j + 1) % n];
  return out;
}
}  // namespace

TEST_F(SplineFftTest, ConvolutionOfADeltaPlacesTheResponse) {
  // The response 1, 2, 3 in wrap-around order: lag 0, lag +1, lag -1.
  TestVector data{0, 0, 0, 1, 0, 0, 0, 0}, respns{1, 2, 3, 0, 0, 0, 0, 0}, ans(16);
  FunctionStatus status = INFO;
  convlv(data.v, 8, respns.v, 3, 1, ans.v, status);
  EXPECT_EQ(status, SUCCESS);
  // The delta sits at place 4, so lag 0 puts the 1 there, lag +1 puts the 2 at place 5 and lag -1
  // puts the 3 at place 3.
  const std::vector<double> expected = {0, 0, 3, 1, 2, 0, 0, 0};
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(ans[i], expected[i - 1], 1e-12) << i;
}

TEST_F(SplineFftTest, ConvolutionAndDeconvolutionOfARamp) {
  const std::vector<double> s = {1, 2, 3, 4, 5, 6, 7, 8};
  // The first value is 1*1 + 2*8 + 3*2 = 23, where the 8 comes round from the far end of the ramp.
  const auto expected = circularConvolution(s, 1, 2, 3);
  TestVector data(8), respns(8), ans(16);
  for (int i = 1; i <= 8; ++i) data[i] = s[i - 1];
  respns[1] = 1;
  respns[2] = 2;
  respns[3] = 3;
  FunctionStatus status = INFO;
  convlv(data.v, 8, respns.v, 3, 1, ans.v, status);
  ASSERT_EQ(status, SUCCESS);
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(ans[i], expected[i - 1], 1e-12) << i;
  // The response 1 + 2 e(-w) + 3 e(w) never vanishes, so deconvolving
  // the result gives the ramp back.
  TestVector convolved(8), respns2(8), back(16);
  for (int i = 1; i <= 8; ++i) convolved[i] = ans[i];
  // The response is built afresh, so the second call does not depend on what the first left in
  // respns.
  respns2[1] = 1;
  respns2[2] = 2;
  respns2[3] = 3;
  convlv(convolved.v, 8, respns2.v, 3, -1, back.v, status);
  ASSERT_EQ(status, SUCCESS);
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(back[i], s[i - 1], 1e-12) << i;
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SplineFftTest, DeconvolutionAtAResponseZeroFails) {
  TestVector data{1, 2, 3, 4}, respns(4), ans(8);
  FunctionStatus status = INFO;
  // A response of zeros has a zero spectrum, so the division fails at once and a single line is
  // logged.
  convlv(data.v, 4, respns.v, 1, -1, ans.v, status);
  EXPECT_EQ(status, ERROR);
  const std::vector<LogLine> expected = {{kSystem, "convlv", "5.1_69", "ERROR",
                                          kNumericalPrefix + "Deconvolving at response zero",
                                          kNumericalAction}};
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(SplineFftTest, ConvolutionWithAMeaninglessSignFails) {
  TestVector data{1, 2, 3, 4}, respns{1, 0, 0, 0}, ans(8);
  FunctionStatus status = INFO;
  // The sign 1 convolves and -1 deconvolves; 0 is neither. The response is a plain delta, so
  // nothing else can cause the ERROR.
  convlv(data.v, 4, respns.v, 1, 0, ans.v, status);
  EXPECT_EQ(status, ERROR);
  const std::vector<LogLine> expected = {{kSystem, "convlv", "5.1_76", "ERROR",
                                          kNumericalPrefix + "No meaning for ISIGN",
                                          kNumericalAction}};
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(SplineFftTest, ConvolutionLongerThanItsWorkVectorCanHoldIsRefused) {
  TestVector data(16384), respns(16384), ans(4);
  FunctionStatus status = INFO;
  // ans has only 4 places here, so the length has to be refused before anything is written to it.
  convlv(data.v, 16384, respns.v, 1, 1, ans.v, status);
  EXPECT_EQ(status, ERROR);
  const std::vector<LogLine> expected = {
      {kSystem, "convlv", "5.1_77", "ERROR",
       kInvalidPrefix + "number of points: 16384 (at most 16383)", ""}};
  EXPECT_EQ(log.lines(), expected);
}
