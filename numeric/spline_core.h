// Pieces shared by the 0-based and the 1-based cubic splines and the Akima
// evaluation: the tridiagonal sweep, the bisection search of an interval and
// the value of a spline on it.
#pragma once

// Narrows lo..hi to the neighbouring places whose ascending abscissae
// bracket xq. hi moves down while x[mid] > xq, so a target at a node opens
// the interval that starts there, a target beyond the data gets the first
// or the last interval, and a NaN target the last.
template <typename In>
void bracketByBisection(const In& x, double xq, int& lo, int& hi) {
  while (hi - lo > 1) {
    const int mid = (hi + lo) / 2;
    if (x[mid] > xq)
      hi = mid;
    else
      lo = mid;
  }
}

// The interval bracketByBisection finds for xq over all n places, found by
// stepping from lo (a previous result, or 0) instead: the same interval
// whenever x[1..n-2] do not descend, for targets in any order. Then the
// test x[i] > xq is false up to some place and true beyond it (never true
// for a NaN target), and the bisection ends on the last place before that
// boundary, or 0; stepping towards the boundary ends there too. n >= 2.
template <typename In>
int walkToInterval(const In& x, int n, double xq, int lo) {
  while (lo + 1 <= n - 2 && !(x[lo + 1] > xq)) ++lo;
  while (lo >= 1 && x[lo] > xq) --lo;
  return lo;
}

// Value of the Akima cubic of interval lo with coefficients a, b, c, d at
// the distance h from the interval's start.
inline double akimaValue(const double* a, const double* b, const double* c, const double* d, int lo,
                         double h) {
  return b[lo] * h + a[lo] + c[lo] * h * h + d[lo] * h * h * h;
}

// Second derivatives y2[b..b+n-1] of the cubic spline through the points
// x[b..b+n-1], y[b..b+n-1]; an end slope above 0.99e30 makes that end
// natural. u is work space indexed like the points.
template <typename In, typename Out, typename Work>
void splineSecondDerivatives(const In& x, const In& y, int b, int n, double d0, double dn, Out& y2,
                             Work& u) {
  const int last = b + n - 1;
  if (d0 > 0.99e30) {
    y2[b] = u[b] = 0.0;
  } else {
    y2[b] = -0.5;
    u[b] = (3.0 / (x[b + 1] - x[b])) * ((y[b + 1] - y[b]) / (x[b + 1] - x[b]) - d0);
  }
  for (int i = b + 1; i <= last - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn = 0.0, un = 0.0;
  if (dn <= 0.99e30) {
    qn = 0.5;
    un = (3.0 / (x[last] - x[last - 1])) * (dn - (y[last] - y[last - 1]) / (x[last] - x[last - 1]));
  }
  y2[last] = (un - qn * u[last - 1]) / (qn * y2[last - 1] + 1.0);
  for (int k = last - 1; k >= b; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Value at xq of the spline with second derivatives y2 on the interval from
// x[lo] to x[hi], whose width h = x[hi] - x[lo] is not 0.
template <typename In>
double splineValue(const In& x, const In& y, const In& y2, int lo, int hi, double h, double xq) {
  const double a = (x[hi] - xq) / h;
  const double b = (xq - x[lo]) / h;
  return a * y[lo] + b * y[hi] +
         ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0;
}
