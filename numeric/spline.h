// Cubic splines on 1-based double vectors.
#pragma once

#include <cstdint>

#include "numeric/matrix.h"
#include "support/status.h"

// Second derivatives y2[1..n] of the cubic spline through (x[i], y[i]),
// clamped to the first derivatives yp1 at x[1] and ypn at x[n]; an end
// derivative above 0.99e30 makes that end natural. A single point gets a
// zero second derivative.
void spline(Vector x, Vector y, int16_t n, double yp1, double ypn, Vector y2);

// Spline value at xq into result. Equal bracketing abscissae (or no points):
// logged, status ERROR, result not written. On success status is not touched.
void splint(Vector xa, Vector ya, Vector y2a, int16_t n, double xq, double& result,
            FunctionStatus& status);
