#include "numeric/resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numeric/spline_core.h"
#include "numeric/svd.h"
#include "support/log.h"
#include "support/text.h"

namespace {

// Standard deviation of every point of the polynomial fit; with all sigmas
// equal its value does not change the coefficients.
const float SIG = 1e-10f;

// Process-wide Akima work storage, reused by every call. It starts at the
// size the calibration chain needs and grows when a longer input comes, so
// the common call allocates nothing.
std::vector<double> x_arr, y_arr, a_arr, b_arr, c_arr, d_arr;
// Node and interval slopes of akima_su, whatever arrays its caller passes.
std::vector<double> t, st;

// Spline work storage: the double copies and second derivatives of
// fit_grid_spline and the sweep vector of spline1.
std::vector<double> splineX, splineY, splineY2, splineU;

void reserveAtLeast(std::vector<double>& v, int places, int initial) {
  const size_t want = static_cast<size_t>(std::max(places, initial));
  if (v.size() < want) v.resize(want);
}

// Each resampling writes its lines under its own name.
constexpr LogSite FIT_GRID_AKIMA_LOG{LOG_LEVEL_0_TO_1, "fit_grid_akima"};
constexpr LogSite FIT_GRID_LINEAR_LOG{LOG_LEVEL_0_TO_1, "fit_grid_linear"};
constexpr LogSite FIT_GRID_POLYN_LOG{LOG_LEVEL_0_TO_1, "fit_grid_polyn"};
constexpr LogSite FIT_GRID_SPLINE_LOG{LOG_LEVEL_0_TO_1, "fit_grid_spline"};

// Whether n lies in least..most; a count outside is logged.
bool pointCountFits(const LogSite& site, const char* messageId, int n, int least, int most) {
  if (n < least) {
    site.error(messageId, KIND_INVALID,
               strfmt("number of points: %d (at least %d needed)", n, least));
    return false;
  }
  if (n > most) {
    site.error(messageId, KIND_INVALID, strfmt("number of points: %d (at most %d)", n, most));
    return false;
  }
  return true;
}

}  // namespace

void akima_ex(int n, double* x, double* y, double* m) {
  for (int k = n - 1; k >= 0; --k) {
    x[k + 2] = x[k];
    y[k + 2] = y[k];
  }
  x[1] = x[2] + x[3] - x[4];
  x[0] = x[2] + x[1] - x[3];
  x[n + 2] = x[n + 1] + x[n] - x[n - 1];
  x[n + 3] = x[n + 1] + x[n + 2] - x[n];

  // The test is signed: a repeated or descending abscissa gives slope 0.
  for (int i = 2; i <= n; ++i) {
    const double d = x[i + 1] - x[i];
    m[i] = (d < 1e-10) ? 0.0 : (y[i + 1] - y[i]) / d;
  }

  // The slope differences continue linearly beyond both ends.
  double d = x[2] - x[1];
  y[1] = y[2] + (m[3] - 2.0 * m[2]) * d;
  m[1] = (d < 1e-10) ? 0.0 : (y[2] - y[1]) / d;
  d = x[1] - x[0];
  y[0] = y[1] + (m[2] - 2.0 * m[1]) * d;
  m[0] = (d < 1e-10) ? 0.0 : (y[1] - y[0]) / d;

  d = x[n + 2] - x[n + 1];
  y[n + 2] = y[n + 1] + (2.0 * m[n] - m[n - 1]) * d;
  m[n + 1] = (d < 1e-10) ? 0.0 : (y[n + 2] - y[n + 1]) / d;
  d = x[n + 3] - x[n + 2];
  y[n + 3] = y[n + 2] + (2.0 * m[n + 1] - m[n]) * d;
  m[n + 2] = (d < 1e-10) ? 0.0 : (y[n + 3] - y[n + 2]) / d;
}

void akima_su(double* x, double* y, int n, double* a, double* b, double* c, double* d) {
  reserveAtLeast(st, n + 4, 4100);
  reserveAtLeast(t, n + 4, 4100);
  akima_ex(n, x, y, st.data());

  for (int i = 2; i <= n + 1; ++i) {
    const double m1 = st[i - 2], m2 = st[i - 1], m3 = st[i], m4 = st[i + 1];
    if (m1 == m2 && m3 == m4) {
      t[i] = (m2 + m3) / 2.0;
    } else {
      const double w1 = std::fabs(m4 - m3);
      const double w2 = std::fabs(m2 - m1);
      t[i] = (w1 + w2 == 0.0) ? 0.0 : (w1 * m2 + w2 * m3) / (w1 + w2);
    }
  }

  for (int k = 0; k < n; ++k) {
    x[k] = x[k + 2];
    y[k] = y[k + 2];
    t[k] = t[k + 2];
  }

  for (int k = 0; k <= n - 2; ++k) {
    const double h = x[k + 1] - x[k];
    const double mk = st[k + 2];
    a[k] = y[k];
    b[k] = t[k];
    c[k] = (h > 1e-10) ? (3.0 * mk - 2.0 * t[k] - t[k + 1]) / h : 0.0;
    d[k] = (h * h > 1e-10) ? (t[k] + t[k + 1] - 2.0 * mk) / (h * h) : 0.0;
  }
}

void akima_po(int n, const double* x, const double* a, const double* b, const double* c,
              const double* d, double xq, double& result) {
  // Fewer than two points have no interval and no coefficients to read.
  if (n < 2) return;
  int lo = 0, hi = n - 1;
  bracketByBisection(x, xq, lo, hi);
  result = akimaValue(a, b, c, d, lo, xq - x[lo]);
}

bool akima_po_along(int n, const double* x, const double* a, const double* b, const double* c,
                    const double* d, const float* xq, float* yq, int lo, int hi) {
  if (n < 2) return false;
  // The search looks at x[1..n-2] only.
  for (int i = 1; i + 1 <= n - 2; ++i)
    if (!(x[i] <= x[i + 1])) return false;
  int k = 0;
  for (int j = lo; j <= hi; ++j) {
    const double t = xq[j];
    k = walkToInterval(x, n, t, k);
    yq[j] = static_cast<float>(akimaValue(a, b, c, d, k, t - x[k]));
  }
  return true;
}

namespace {

// The Akima coefficients of the points into the work arrays; false (after
// the line) when the count is outside 3..32767.
bool akimaSetUp(const float* x, const float* y, int16_t n) {
  if (!pointCountFits(FIT_GRID_AKIMA_LOG, "3.1_56", n, 3, INT16_MAX)) return false;
  reserveAtLeast(x_arr, n + 4, 4100);
  reserveAtLeast(y_arr, n + 4, 4100);
  reserveAtLeast(a_arr, n, 4096);
  reserveAtLeast(b_arr, n, 4096);
  reserveAtLeast(c_arr, n, 4096);
  reserveAtLeast(d_arr, n, 4096);
  for (int k = 0; k < n; ++k) {
    x_arr[k] = x[k];
    y_arr[k] = y[k];
  }
  akima_su(x_arr.data(), y_arr.data(), n, a_arr.data(), b_arr.data(), c_arr.data(), d_arr.data());
  return true;
}

// The set-up curve at xq[lo..hi]: one forward pass over data and targets
// together.
void akimaEvaluate(const float* x, int16_t n, const float* xq, float* yq, int lo, int hi) {
  int i = 0, k = 0;
  for (int j = lo; j <= hi; ++j) {
    while (xq[j] > x[i] && i < n - 1) {
      ++i;
      k = i - 1;
    }
    const double h = static_cast<double>(xq[j]) - x_arr[k];
    yq[j] = static_cast<float>(
        akimaValue(a_arr.data(), b_arr.data(), c_arr.data(), d_arr.data(), k, h));
  }
}

}  // namespace

void fit_grid_akima(const float* x, const float* y, int16_t n, const float* xq, float* yq, int lo,
                    int hi) {
  if (akimaSetUp(x, y, n)) akimaEvaluate(x, n, xq, yq, lo, hi);
}

void fit_grid_akima_twice(const float* x, const float* y, int16_t n, const float* xq1, float* yq1,
                          const float* xq2, float* yq2, int lo, int hi) {
  if (!akimaSetUp(x, y, n)) {
    // The second resampling would refuse the count the same way.
    pointCountFits(FIT_GRID_AKIMA_LOG, "3.1_56", n, 3, INT16_MAX);
    return;
  }
  akimaEvaluate(x, n, xq1, yq1, lo, hi);
  akimaEvaluate(x, n, xq2, yq2, lo, hi);
}

float LinearInterpolation(float x, float x0, float x1, float y0, float y1) {
  if (x0 >= x1) return y1;
  const float s = (y0 - y1) / (x0 - x1);
  return y0 + (x - x0) * s;
}

void fit_grid_linear(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                     int hi) {
  if (!pointCountFits(FIT_GRID_LINEAR_LOG, "3.1_57", n, 2, INT_MAX)) return;
  int i = 1, k = 0;
  for (int j = lo; j <= hi; ++j) {
    while (xq[j] > x[i] && i < n - 1) {
      ++i;
      k = i - 1;
    }
    yq[j] = LinearInterpolation(xq[j], x[k], x[i], y[k], y[i]);
  }
}

void spline1(const double* x, const double* y, int16_t n, double d0, double dn, double* y2) {
  // A single point has no interval to bend over; the sweep would reach past
  // it on both sides.
  if (n < 2) {
    if (n == 1) y2[0] = 0.0;
    return;
  }
  reserveAtLeast(splineU, n, 1024);
  double* u = splineU.data();
  splineSecondDerivatives(x, y, 0, n, d0, dn, y2, u);
}

void splint1(const double* x, const double* y, const double* y2, int16_t n, double xq,
             double& result, FunctionStatus& status) {
  status = SUCCESS;
  // Without points there is no bracket, as with two equal abscissae.
  if (n < 1) {
    status = ERROR;
    return;
  }
  int lo = 0, hi = n - 1;
  bracketByBisection(x, xq, lo, hi);
  const double h = x[hi] - x[lo];
  if (h == 0.0) {
    status = ERROR;
    return;
  }
  result = splineValue(x, y, y2, lo, hi, h, xq);
}

void fit_grid_spline(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                     int hi) {
  if (!pointCountFits(FIT_GRID_SPLINE_LOG, "3.1_58", n, 2, INT16_MAX)) return;
  // Equal or descending abscissae would give infinite slopes everywhere.
  for (int k = 1; k < n; ++k) {
    if (!(x[k] > x[k - 1])) {
      FIT_GRID_SPLINE_LOG.error(
          "3.1_59", KIND_INVALID,
          strfmt("abscissae: not strictly ascending from point %d to point %d", k - 1, k));
      return;
    }
  }
  reserveAtLeast(splineX, n, 1028);
  reserveAtLeast(splineY, n, 1028);
  reserveAtLeast(splineY2, n, 1024);
  for (int k = 0; k < n; ++k) {
    splineX[k] = x[k];
    splineY[k] = y[k];
  }
  const int16_t points = static_cast<int16_t>(n);
  spline1(splineX.data(), splineY.data(), points, 0.0, 0.0, splineY2.data());

  // splint1 at every target, its search replaced by a walk over the
  // ascending abscissae (the same intervals).
  int sameCount = 0, k = 0;
  for (int j = lo; j <= hi; ++j) {
    const double t = xq[j];
    k = walkToInterval(splineX, n, t, k);
    const double h = splineX[k + 1] - splineX[k];
    if (h == 0.0)
      ++sameCount;
    else
      yq[j] = static_cast<float>(splineValue(splineX, splineY, splineY2, k, k + 1, h, t));
  }
  if (sameCount > 0)
    FIT_GRID_SPLINE_LOG.error(
        "3.1_55", KIND_NUMERICAL,
        strfmt("%d times X_high and X_low were the same in splint", sameCount));
}

void CalculatePolynome1(double x, Vector p, int np) {
  p[1] = 1.0;
  for (int i = 2; i <= np; ++i) p[i] = p[i - 1] * x;
}

void CalculatePolynome(const float* x, const float* y, int16_t n, double* coef, int16_t ma) {
  PolynomialFit fit;
  fit.fit(x, y, n, coef, ma);
}

PolynomialFit::~PolynomialFit() { release(); }

void PolynomialFit::release() {
  if (n_ == 0) return;
  matrix__delete(v_, 1, ma_, 1, ma_);
  matrix__delete(u_, 1, n_, 1, ma_);
  vector__delete(w_, 1, ma_);
  vector__delete(x_, 1, n_);
  n_ = 0;
  ma_ = 0;
}

bool PolynomialFit::keeps(const float* x, int16_t n, int16_t ma) const {
  if (n_ == 0 || n != n_ || ma != ma_) return false;
  // The decomposition read the abscissae as these doubles, bit for bit.
  for (int i = 1; i <= n; ++i) {
    const double xi = x[i - 1];
    if (std::memcmp(&xi, &x_[i], sizeof xi) != 0) return false;
  }
  return true;
}

void PolynomialFit::fit(const float* x, const float* y, int16_t n, double* coef, int16_t ma) {
  if (keeps(x, n, ma)) {
    // The right-hand side svdfit forms from the values, solved with the
    // kept decomposition (its singular values already edited).
    Vector b = vector__new(1, n);
    Vector a = vector__new(1, ma);
    for (int i = 1; i <= n; ++i) b[i] = static_cast<double>(y[i - 1]) * (1.0 / SIG);
    svbksb(u_, w_, v_, n, ma, b, a);
    for (int k = 0; k < ma; ++k) coef[k] = a[k + 1];
    vector__delete(a, 1, ma);
    vector__delete(b, 1, n);
    return;
  }
  release();
  Vector xv = vector__new(1, n);
  Vector yv = vector__new(1, n);
  Vector sig = vector__new(1, n);
  Vector a = vector__new(1, ma);
  Vector w = vector__new(1, ma);
  Matrix u = matrix__new(1, n, 1, ma);
  Matrix v = matrix__new(1, ma, 1, ma);
  for (int i = 1; i <= n; ++i) {
    sig[i] = SIG;
    xv[i] = x[i - 1];
    yv[i] = y[i - 1];
  }
  double chisq = 0.0;
  FunctionStatus status = SUCCESS;
  svdfit(xv, yv, sig, n, a, ma, u, v, w, chisq, CalculatePolynome1, status);
  // A failed fit leaves the solution uncomputed; its callers use coef
  // without a check, so they get a zero polynomial (the failure is logged).
  const bool fitted = (status == SUCCESS);
  for (int k = 0; k < ma; ++k) coef[k] = fitted ? a[k + 1] : 0.0;
  vector__delete(a, 1, ma);
  vector__delete(sig, 1, n);
  vector__delete(yv, 1, n);
  if (fitted) {
    x_ = xv;
    u_ = u;
    v_ = v;
    w_ = w;
    n_ = n;
    ma_ = ma;
    return;
  }
  matrix__delete(v, 1, ma, 1, ma);
  matrix__delete(u, 1, n, 1, ma);
  vector__delete(w, 1, ma);
  vector__delete(xv, 1, n);
}

void fit_grid_polyn(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                    int hi, int16_t ma) {
  // The fit takes a 16-bit count: a negative one could wrap to a positive
  // count past the caller's arrays, and no points give no polynomial.
  if (!pointCountFits(FIT_GRID_POLYN_LOG, "3.1_60", n, 1, INT16_MAX)) return;
  std::vector<float> u(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) u[k] = (x[k] - 500.0f) / 5000.0f;
  std::vector<double> coef(static_cast<size_t>(std::max<int>(ma, 1)), 0.0);
  CalculatePolynome(u.data(), y, static_cast<int16_t>(n), coef.data(), ma);
  for (int j = lo; j <= hi; ++j) {
    const double tq = (static_cast<double>(xq[j]) - 500.0) / 5000.0;
    yq[j] = static_cast<float>(coef[0]);
    double p = tq;
    for (int r = 1; r < ma; ++r) {
      yq[j] = static_cast<float>(yq[j] + p * coef[r]);
      p = p * tq;
    }
  }
}
