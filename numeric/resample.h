// Resampling of float arrays onto a target grid (Akima, linear, clamped cubic
// spline, least-squares polynomial) and the routines beneath them.
//
// The fit_grid_<kind>(x, y, n, xq, yq, lo, hi) convention: x[0..n-1] strictly
// ascending with values y; for every k in lo..hi (inclusive) yq[k] is
// computed from xq[k]. Nothing outside yq[lo..hi] is written and the inputs
// are never changed. Targets outside [x[0], x[n-1]] are extrapolated with the
// nearest end piece.
#pragma once

#include <cstdint>

#include "numeric/matrix.h"
#include "support/status.h"

// Akima resampling; targets in ascending order (the search only moves
// forward). Not reentrant: it works in process-wide arrays.
void fit_grid_akima(const float* x, const float* y, int16_t n, const float* xq, float* yq, int lo,
                    int hi);
// fit_grid_akima onto xq1 into yq1, then onto xq2 into yq2, with one
// set-up of the curve.
void fit_grid_akima_twice(const float* x, const float* y, int16_t n, const float* xq1, float* yq1,
                          const float* xq2, float* yq2, int lo, int hi);
// Piecewise-linear resampling; targets in ascending order.
void fit_grid_linear(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                     int hi);
// Cubic spline with zero slope at both ends; targets in any order.
void fit_grid_spline(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                     int hi);
// Least-squares polynomial of ma coefficients in (x - 500) / 5000.
void fit_grid_polyn(const float* x, const float* y, int n, const float* xq, float* yq, int lo,
                    int hi, int16_t ma);

// Value at x of the line through (x0, y0) and (x1, y1); y1 when x0 >= x1.
float LinearInterpolation(float x, float x0, float x1, float y0, float y1);

// Akima end extension: x and y hold n points at 0..n-1 and have n + 4
// places; m (n + 3 places) receives the interval slopes.
void akima_ex(int n, double* x, double* y, double* m);
// Akima coefficients of the n - 1 intervals into a, b, c, d; x and y need
// n + 4 places and hold the data again on return. Not reentrant.
void akima_su(double* x, double* y, int n, double* a, double* b, double* c, double* d);
// Value at xq of the Akima interpolant, found by bisection; with fewer than
// two points (no interval) result is not written.
void akima_po(int n, const double* x, const double* a, const double* b, const double* c,
              const double* d, double xq, double& result);
// akima_po at every xq[lo..hi], each value taken in single precision into
// yq[lo..hi], in one walk over the intervals instead of a search per
// target: the same intervals and values, for targets in any order. False,
// yq untouched, when there is no interval or the nodes the search looks at
// (x[1..n-2]) descend somewhere or include a NaN; akima_po per target then
// gives what the search finds there.
bool akima_po_along(int n, const double* x, const double* a, const double* b, const double* c,
                    const double* d, const float* xq, float* yq, int lo, int hi);

// Second derivatives y2[0..n-1] of the cubic spline through n points,
// clamped to the end slopes d0 and dn (natural at an end whose slope
// exceeds 0.99e30); a single point gets a zero second derivative.
void spline1(const double* x, const double* y, int16_t n, double d0, double dn, double* y2);
// Spline value at xq; status ERROR (result not written) when the bracketing
// abscissae are equal or there are no points.
void splint1(const double* x, const double* y, const double* y2, int16_t n, double xq,
             double& result, FunctionStatus& status);

// Least-squares polynomial through n points, ma coefficients with the
// constant term first; all zero when the fit fails.
void CalculatePolynome(const float* x, const float* y, int16_t n, double* coef, int16_t ma);

// CalculatePolynome of one set of values after another: the decomposition
// of the fit, which depends on the abscissae and the coefficient count
// alone, is kept from a successful fit for the next one over the same
// abscissae, which then only solves for its values. Every fit gives the
// coefficients (and any failure logs the lines) CalculatePolynome gives.
class PolynomialFit {
 public:
  PolynomialFit() = default;
  ~PolynomialFit();
  PolynomialFit(const PolynomialFit&) = delete;
  PolynomialFit& operator=(const PolynomialFit&) = delete;

  void fit(const float* x, const float* y, int16_t n, double* coef, int16_t ma);

 private:
  bool keeps(const float* x, int16_t n, int16_t ma) const;
  void release();

  // The kept decomposition of n_ abscissae x_ and ma_ coefficients, none
  // while n_ is 0.
  int16_t n_ = 0, ma_ = 0;
  Vector x_, w_;
  Matrix u_, v_;
};
// Power basis for svdfit: p[1] = 1, p[i] = p[i-1] * x.
void CalculatePolynome1(double x, Vector p, int np);
