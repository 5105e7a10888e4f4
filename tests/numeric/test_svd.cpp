#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/resample.h"
#include "numeric/svd.h"
#include "tests/numeric/numeric_test.h"

namespace {

class SvdTest : public ::testing::Test {
 protected:
  LogCapture log;
};

// The fit of ndata points with ma coefficients and everything it needs.
struct Fit {
  int16_t ndata, ma;
  TestVector x, y, sig, a, w;
  TestMatrix u, v;
  double chisq = -1.0;
  FunctionStatus status = INFO;
  Fit(const std::vector<double>& xs, const std::vector<double>& ys, double sigma,
      int16_t coefficients)
      : ndata(static_cast<int16_t>(xs.size())),
        ma(coefficients),
        x(ndata),
        y(ndata),
        sig(ndata),
        a(ma),
        w(ma),
        u(ndata, ma),
        v(ma, ma) {
    for (int i = 1; i <= ndata; ++i) {
      x[i] = xs[i - 1];
      y[i] = ys[i - 1];
      sig[i] = sigma;
    }
  }
  void run(BasisFunction basis) {
    svdfit(x.v, y.v, sig.v, ndata, a.v, ma, u.m, v.m, w.v, chisq, basis, status);
  }
};

}  // namespace

TEST_F(SvdTest, FitRecoversAnExactCubic) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 10; ++i) {
    const double x = i;
    xs.push_back(x);
    ys.push_back(1.0 + 2.0 * x + 3.0 * x * x - 0.5 * x * x * x);
  }
  Fit fit(xs, ys, 1.0, 4);
  fit.run(CalculatePolynome1);
  EXPECT_EQ(fit.status, SUCCESS);
  EXPECT_NEAR(fit.a[1], 1.0, 1e-9);
  EXPECT_NEAR(fit.a[2], 2.0, 1e-9);
  EXPECT_NEAR(fit.a[3], 3.0, 1e-9);
  EXPECT_NEAR(fit.a[4], -0.5, 1e-10);
  EXPECT_NEAR(fit.chisq, 0.0, 1e-12);
  for (int j = 1; j <= 4; ++j) EXPECT_GE(fit.w[j], 0.0);
  EXPECT_TRUE(log.lines().empty());
}

// Straight line through x = 0..3, y = 1, 2, 2, 4 with sigma 2. Normal
// equations: S = 1, Sx = 1.5, Sxx = 3.5, Delta = 1.25, so the line is
// 0.9 + 0.9 x, var(a) = 2.8, var(b) = 0.8, cov(a, b) = -1.2, and the
// residuals 0.1, 0.2, -0.7, 0.4 give chi-square 0.7 / 4.
TEST_F(SvdTest, StraightLineCoefficientsAndCovariance) {
  Fit fit({0, 1, 2, 3}, {1, 2, 2, 4}, 2.0, 2);
  fit.run(CalculatePolynome1);
  ASSERT_EQ(fit.status, SUCCESS);
  EXPECT_NEAR(fit.a[1], 0.9, 1e-12);
  EXPECT_NEAR(fit.a[2], 0.9, 1e-12);
  EXPECT_NEAR(fit.chisq, 0.175, 1e-12);
  TestMatrix cvm(2, 2);
  svdvar(fit.v.m, 2, fit.w.v, cvm.m);
  EXPECT_NEAR(cvm[1][1], 2.8, 1e-12);
  EXPECT_NEAR(cvm[2][2], 0.8, 1e-12);
  EXPECT_NEAR(cvm[1][2], -1.2, 1e-12);
  EXPECT_EQ(cvm[1][2], cvm[2][1]);
}

TEST_F(SvdTest, EqualSigmasGiveTheUnweightedFitWhateverTheirValue) {
  for (double sigma : {1e-10, 1.0, 7.0}) {
    Fit fit({0, 1, 2, 3}, {1, 2, 2, 4}, sigma, 2);
    fit.run(CalculatePolynome1);
    EXPECT_NEAR(fit.a[1], 0.9, 1e-12) << sigma;
    EXPECT_NEAR(fit.a[2], 0.9, 1e-12) << sigma;
  }
}

TEST_F(SvdTest, AsManyPointsAsCoefficientsInterpolates) {
  // 1 + x^2 through three points.
  Fit fit({-1, 0, 2}, {2, 1, 5}, 1.0, 3);
  fit.run(CalculatePolynome1);
  ASSERT_EQ(fit.status, SUCCESS);
  EXPECT_NEAR(fit.a[1], 1.0, 1e-12);
  EXPECT_NEAR(fit.a[2], 0.0, 1e-12);
  EXPECT_NEAR(fit.a[3], 1.0, 1e-12);
  EXPECT_NEAR(fit.chisq, 0.0, 1e-20);
}

namespace {
void lineAndZeroBasis(double x, Vector p, int) {
  p[1] = 1.0;
  p[2] = x;
  p[3] = 0.0;
}
}  // namespace

// A basis function that vanishes everywhere gives a singular value of
// exactly 0: its coefficient is 0 and it adds nothing to the covariance.
TEST_F(SvdTest, BasisFunctionZeroEverywhereDropsOut) {
  Fit fit({0, 1, 2, 3}, {1, 2, 2, 4}, 1.0, 3);
  fit.run(lineAndZeroBasis);
  ASSERT_EQ(fit.status, SUCCESS);
  int zeros = 0;
  for (int j = 1; j <= 3; ++j) zeros += (fit.w[j] == 0.0);
  EXPECT_EQ(zeros, 1);
  EXPECT_NEAR(fit.a[1], 0.9, 1e-12);
  EXPECT_NEAR(fit.a[2], 0.9, 1e-12);
  EXPECT_EQ(fit.a[3], 0.0);
  TestMatrix cvm(3, 3);
  svdvar(fit.v.m, 3, fit.w.v, cvm.m);
  EXPECT_NEAR(cvm[1][1], 0.7, 1e-12);
  EXPECT_NEAR(cvm[2][2], 0.2, 1e-12);
  EXPECT_NEAR(cvm[1][2], -0.3, 1e-12);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(cvm[3][j], 0.0);
    EXPECT_EQ(cvm[j][3], 0.0);
  }
}

namespace {
double gSecondScale = 1.0;
// Two points and two basis functions, one per point: the design matrix is
// diag(1, gSecondScale), whose singular values are exactly 1 and the scale.
void pointBasis(double x, Vector p, int) {
  p[1] = (x == 1.0) ? 1.0 : 0.0;
  p[2] = (x == 2.0) ? gSecondScale : 0.0;
}
}  // namespace

TEST_F(SvdTest, SingularValueAtTheCutOffStaysAndOneBelowIsDropped) {
  struct Case {
    double scale;
    bool kept;
  };
  const double cutoff = 1e-20;
  for (const Case c : {Case{cutoff, true}, Case{std::nextafter(cutoff, 0.0), false}}) {
    gSecondScale = c.scale;
    Fit fit({1, 2}, {3, 5}, 1.0, 2);
    fit.run(pointBasis);
    ASSERT_EQ(fit.status, SUCCESS);
    EXPECT_NEAR(fit.a[1], 3.0, 1e-15);
    if (c.kept) {
      EXPECT_DOUBLE_EQ(fit.a[2], 5.0 / c.scale);
      EXPECT_NEAR(fit.chisq, 0.0, 1e-20);
    } else {
      EXPECT_EQ(fit.a[2], 0.0);
      // The second point is then left unexplained.
      EXPECT_NEAR(fit.chisq, 25.0, 1e-12);
    }
  }
  gSecondScale = 1.0;
}

TEST_F(SvdTest, FewerPointsThanCoefficientsFailsAndLeavesTheResult) {
  Fit fit({0, 1}, {1, 2}, 1.0, 3);
  for (int j = 1; j <= 3; ++j) fit.a[j] = 42.0;
  fit.run(CalculatePolynome1);
  EXPECT_EQ(fit.status, ERROR);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(fit.a[j], 42.0);
  EXPECT_EQ(fit.chisq, -1.0);
  const std::vector<LogLine> expected = {
      {kSystem, "svdcmp", "5.1_65", "ERROR",
       kNumericalPrefix + "You must augment A with extra zero rows", kNumericalAction},
      {kSystem, "svdfit", "5.1_69", "ERROR",
       kNumericalPrefix + "Can't compute a singular value descomposition", kNumericalAction},
  };
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(SvdTest, DecompositionThatNeverConvergesFailsTheFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Fit fit({0, 1, nan, 3}, {1, 2, 2, 4}, 1.0, 2);
  fit.a[1] = fit.a[2] = 42.0;
  fit.run(CalculatePolynome1);
  EXPECT_EQ(fit.status, ERROR);
  EXPECT_EQ(fit.a[1], 42.0);
  EXPECT_EQ(fit.a[2], 42.0);
  const std::vector<LogLine> expected = {
      {kSystem, "svdcmp", "5.1_197", "ERROR",
       kNumericalPrefix + "Maximum number of iterations exceeded and no convergence",
       kNumericalAction},
      {kSystem, "svdfit", "5.1_69", "ERROR",
       kNumericalPrefix + "Can't compute a singular value descomposition", kNumericalAction},
  };
  EXPECT_EQ(log.lines(), expected);
}

namespace {

// Decomposes the rows of A and checks the routine's contract: U * diag(w) *
// V-transposed gives A back to rounding, w is non-negative, V is orthogonal
// and the columns of U that belong to non-zero singular values are
// orthonormal. Returns the singular values.
std::vector<double> expectDecompositionReproduces(const std::vector<std::vector<double>>& A) {
  const int16_t m = static_cast<int16_t>(A.size()), n = static_cast<int16_t>(A[0].size());
  TestMatrix a(m, n), v(n, n);
  TestVector w(n);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = A[i - 1][j - 1];
  FunctionStatus status = INFO;
  svdcmp(a.m, m, n, w.v, v.m, status);
  EXPECT_EQ(status, SUCCESS);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += a[i][k] * w[k] * v[j][k];
      EXPECT_NEAR(s, A[i - 1][j - 1], 1e-12) << i << "," << j;
    }
  for (int p = 1; p <= n; ++p) {
    EXPECT_GE(w[p], 0.0) << p;
    for (int q = 1; q <= n; ++q) {
      double vv = 0.0;
      for (int i = 1; i <= n; ++i) vv += v[i][p] * v[i][q];
      EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12) << p << "," << q;
      if (w[p] == 0.0 || w[q] == 0.0) continue;
      double uu = 0.0;
      for (int i = 1; i <= m; ++i) uu += a[i][p] * a[i][q];
      EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12) << p << "," << q;
    }
  }
  std::vector<double> values;
  for (int j = 1; j <= n; ++j) values.push_back(w[j]);
  return values;
}

// The rows (0, 1, x, x^2) at x = 0, 0.1, ..., 0.7: the first column is zero.
std::vector<std::vector<double>> zeroThenQuadraticRows() {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 8; ++i) {
    const double x = i / 10.0;
    rows.push_back({0.0, 1.0, x, x * x});
  }
  return rows;
}

void zeroThenQuadratic(double x, Vector p, int) {
  p[1] = 0.0;
  p[2] = 1.0;
  p[3] = x;
  p[4] = x * x;
}

}  // namespace

// A = [[3, 2], [2, 3], [2, -2]]: A^T A = [[17, 8], [8, 17]] with eigenvalues
// 25 and 9, so the singular values are 5 and 3.
TEST_F(SvdTest, DecompositionReproducesTheMatrix) {
  const std::vector<double> w = expectDecompositionReproduces({{3, 2}, {2, 3}, {2, -2}});
  EXPECT_NEAR(std::max(w[0], w[1]), 5.0, 1e-12);
  EXPECT_NEAR(std::min(w[0], w[1]), 3.0, 1e-12);
}

// A zero first column leaves a zero on the diagonal of the bidiagonal form
// with more of the superdiagonal after it, which the decomposition must
// rotate away without losing the rest of the matrix.
TEST_F(SvdTest, DecompositionWithAZeroFirstColumnReproducesTheMatrix) {
  const std::vector<double> w = expectDecompositionReproduces(zeroThenQuadraticRows());
  EXPECT_EQ(std::count(w.begin(), w.end(), 0.0), 1);
}

// 1 + 2x + 3x^2 at x = 0, 0.1, ..., 0.7 with the basis (0, 1, x, x^2): the
// zero basis function gets 0 and the others the polynomial's coefficients.
TEST_F(SvdTest, FitWithAZeroFirstBasisFunctionGivesTheOtherCoefficients) {
  std::vector<double> xs, ys;
  for (const auto& row : zeroThenQuadraticRows()) {
    xs.push_back(row[2]);
    ys.push_back(1.0 + 2.0 * row[2] + 3.0 * row[3]);
  }
  Fit fit(xs, ys, 1.0, 4);
  fit.run(zeroThenQuadratic);
  ASSERT_EQ(fit.status, SUCCESS);
  EXPECT_EQ(fit.a[1], 0.0);
  EXPECT_NEAR(fit.a[2], 1.0, 1e-12);
  EXPECT_NEAR(fit.a[3], 2.0, 1e-11);
  EXPECT_NEAR(fit.a[4], 3.0, 1e-11);
  EXPECT_NEAR(fit.chisq, 0.0, 1e-20);
}

TEST_F(SvdTest, DecompositionOfAWideMatrixIsRefusedUntouched) {
  TestMatrix a(2, 3), v(3, 3);
  TestVector w(3);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) a[i][j] = i + j;
  w[1] = w[2] = w[3] = 9.0;
  FunctionStatus status = INFO;
  svdcmp(a.m, 2, 3, w.v, v.m, status);
  EXPECT_EQ(status, ERROR);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(a[i][j], i + j);
  EXPECT_EQ(w[1], 9.0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].messageId, "5.1_65");
}

TEST_F(SvdTest, BackSubstitutionSkipsZeroSingularValues) {
  // U = I, V = I, w = (2, 0): x = (b1 / 2, 0).
  TestMatrix u(2, 2), v(2, 2);
  u[1][1] = u[2][2] = v[1][1] = v[2][2] = 1.0;
  TestVector w{2.0, 0.0}, b{6.0, 5.0}, x(2);
  svbksb(u.m, w.v, v.m, 2, 2, b.v, x.v);
  EXPECT_EQ(x[1], 3.0);
  EXPECT_EQ(x[2], 0.0);
}
