/*
 * Narrows a bracket around a zero or a minimum of a function of one double, using function values
 * alone and no derivatives. The function-pointer form of rtbis wraps its argument and hands over
 * to the callback form, while zbrent and brent call the pointer directly. Each search sets status
 * to SUCCESS first and switches it to ERROR on failure, so the status has to be read before the
 * returned number. Running out of iterations is logged and still returns the best point so far; a
 * missing bracket is reported through status alone.
 */
#include "numeric/roots.h"

#include <cmath>
#include <cstdint>

#include "support/log.h"

namespace {

// Each routine writes its lines under its own name.
constexpr LogSite RTBIS_LOG{LOG_LEVEL_0_TO_1, "rtbis"};
constexpr LogSite ZBRENT_LOG{LOG_LEVEL_0_TO_1, "zbrent"};
constexpr LogSite BRENT_LOG{LOG_LEVEL_0_TO_1, "brent"};

// Plus when b is greater than 0, minus otherwise.
double withSignOf(double a, double b) { return b > 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

double rtbis(RealFunction f, double x1, double x2, double xacc, FunctionStatus& status) {
  // The state is the address of the parameter f, which lives until this function returns, so the
  // callback must not be kept beyond the call.
  const RealCallback callback{&f, [](const void* state, double x) {
                                return (*static_cast<const RealFunction*>(state))(x);
                              }};
  return rtbis(callback, x1, x2, xacc, status);
}

double rtbis(RealCallback callback, double x1, double x2, double xacc, FunctionStatus& status) {
  const auto f = [callback](double x) { return callback.call(callback.state, x); };
  status = SUCCESS;
  const double f1 = f(x1);
  const double f2 = f(x2);
  if (f1 * f2 >= 0.0) {
    status = ERROR;
    return -1.0;
  }
  // Keep the end where f is negative.
  double dx = 0.0;
  double r = 0.0;
  // dx is signed and r + dx is the other end, so the root stays between r and r + dx. For f(x) = x
  // - 3 on 0..8, r starts at 0 and the midpoints 4, 2, 3 give r = 0, 2, 3.
  if (f1 < 0.0) {
    r = x1;
    dx = x2 - x1;
  } else {
    r = x2;
    dx = x1 - x2;
  }
  // Forty halvings divide the width by about 1.1e12; a smaller xacc ends in the error below unless
  // a midpoint hits zero exactly.
  for (int j = 1; j <= 40; ++j) {
    dx = dx * 0.5;
    const double xmid = r + dx;
    const double fmid = f(xmid);
    if (fmid <= 0.0) r = xmid;
    if (std::fabs(dx) < xacc || fmid == 0.0) return r;
  }
  RTBIS_LOG.error("5.1_61", KIND_NUMERICAL, "Too many bisections");
  status = ERROR;
  return r;
}

double zbrent(RealFunction f, double x1, double x2, double tol, FunctionStatus& status) {
  status = SUCCESS;
  double a = x1, b = x2;
  double fa = f(a), fb = f(b);
  if (fa * fb > 0.0) {
    status = ERROR;
    return -1.0;
  }
  // With c equal to b the first pass resets c to a. From then on b is the best estimate, the root
  // lies between b and c, d is the latest step and e the one before.
  double c = b, fc = fb, d = 0.0, e = 0.0;
  for (int16_t iter = 1; iter <= 100; ++iter) {
    if (fb * fc > 0.0) {
      // Rename a, b, c and adjust the bracketing interval.
      c = a;
      fc = fa;
      e = d = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // The term in |b| keeps the tolerance above rounding even for tol = 0: at b = 1 it is 6e-8.
    const double tol1 = 2.0 * 3e-8 * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      // Attempt inverse quadratic interpolation (secant when a == c).
      const double s = fb / fa;
      double p = 0.0, q = 0.0;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        q = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      // As computed, p / q is minus the step, so exactly one of the two changes sign. With b = 1,
      // fb = -1, a = c = 3, fa = 3 the step becomes (2/3) / (4/3) = 0.5.
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      const double min2 = std::fabs(e * q);
      // A step away from c makes min1 negative and is refused, as is one not below half of e;
      // bisection then takes over.
      if (2.0 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    if (std::fabs(d) > tol1)
      b += d;
    else
      b += withSignOf(tol1, xm);
    fb = f(b);
  }
  ZBRENT_LOG.error("5.1_106", KIND_NUMERICAL, "Maximum number of iterations exceeded");
  status = ERROR;
  return b;
}

double brent(double ax, double bx, double cx, RealFunction f, double tol, double& xmin,
             FunctionStatus& status) {
  const double CGOLD = 0.381966;
  const double ZEPS = 1e-10;
  status = SUCCESS;
  double a = (ax < cx) ? ax : cx;
  double b = (ax > cx) ? ax : cx;
  double x = bx, w = bx, v = bx;
  double fx = f(x);
  double fw = fx, fv = fx;
  double d = 0.0, e = 0.0;
  for (int16_t iter = 1; iter <= 100; ++iter) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tol * std::fabs(x) + ZEPS;
    const double tol2 = 2.0 * tol1;
    // Holds once both a and b are within tol2 of x.
    if (std::fabs(x - xm) <= (tol2 - 0.5 * (b - a))) {
      xmin = x;
      return fx;
    }
    if (std::fabs(e) > tol1) {
      // Trial parabolic fit through x, w and v.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // When the points give no parabola q is 0, both sides of the first test are 0 and the golden
      // section is used, so p / q never divides by zero.
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
        e = (x >= xm) ? a - x : b - x;
        d = CGOLD * e;
      } else {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = withSignOf(tol1, xm - x);
      }
    } else {
      e = (x >= xm) ? a - x : b - x;
      d = CGOLD * e;
    }
    const double u = (std::fabs(d) >= tol1) ? x + d : x + withSignOf(tol1, d);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      // While w or v still coincides with a better point, u replaces it even if its value is
      // higher, so that the parabola gets three distinct points.
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  BRENT_LOG.error("5.1_109", KIND_NUMERICAL, "Too many iterations");
  status = ERROR;
  xmin = x;
  return fx;
}
