// Linear least squares by singular value decomposition, 1-based.
#pragma once

#include <cstdint>

#include "numeric/matrix.h"
#include "support/status.h"

// Fills p[1..np] with the values of the np basis functions at x.
using BasisFunction = void (*)(double x, Vector p, int np);

// A[1..m][1..n] is replaced by U with A = U * diag(w) * V-transposed.
// Singular values are non-negative and not sorted.
void svdcmp(Matrix a, int16_t m, int16_t n, Vector w, Matrix v, FunctionStatus& status);

// x = V * diag(1/w) * U-transposed * b, skipping directions with w == 0.
void svbksb(Matrix u, Vector w, Matrix v, int16_t m, int16_t n, Vector b, Vector x);

// Weighted fit of a[1..ma] minimising chi-square; u, v and w receive the
// decomposition. On failure a and chisq are left as they were.
void svdfit(Vector x, Vector y, Vector sig, int16_t ndata, Vector a, int16_t ma, Matrix u, Matrix v,
            Vector w, double& chisq, BasisFunction funcs, FunctionStatus& status);

// Covariance matrix of the coefficients fitted by svdfit.
void svdvar(Matrix v, int16_t ma, Vector w, Matrix cvm);
