/*
 * Fits linear models by least squares through a singular value decomposition on 1-based arrays.
 * svdfit builds the weighted design matrix in u, svdcmp replaces it by the decomposition,
 * negligible singular values are set to zero and svbksb solves for the coefficients. svdvar then
 * needs the v and the edited w that svdfit leaves behind. svbksb does not change the
 * decomposition, so one svdcmp can serve several right-hand sides.
 */
#include "numeric/svd.h"

#include <cmath>

#include "support/log.h"

namespace {

// Each routine writes its lines under its own name.
constexpr LogSite SVDCMP_LOG{LOG_LEVEL_0_TO_1, "svdcmp"};
constexpr LogSite SVDFIT_LOG{LOG_LEVEL_0_TO_1, "svdfit"};

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double pythag(double a, double b) {
  // The larger magnitude is factored out, so the squared ratio is at most 1. For 3e200 and 4e200
  // the result is 4e200 * sqrt(1 + 0.75 * 0.75) = 5e200, where the plain squares would overflow.
  const double at = std::fabs(a);
  const double bt = std::fabs(b);
  if (at > bt) {
    const double ct = bt / at;
    return at * std::sqrt(1.0 + ct * ct);
  }
  if (bt != 0.0) {
    const double ct = at / bt;
    return bt * std::sqrt(1.0 + ct * ct);
  }
  return 0.0;
}

// A zero b counts as plus here, whereas the helper of the same name in numeric/roots.cpp gives
// minus; the two are not interchangeable.
double withSignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

void svdcmp(Matrix a, int16_t m, int16_t n, Vector w, Matrix v, FunctionStatus& status) {
  status = SUCCESS;
  if (m < n) {
    SVDCMP_LOG.error("5.1_65", KIND_NUMERICAL, "You must augment A with extra zero rows");
    status = ERROR;
    return;
  }
  // Allocated after the size check, so that the early return has nothing to free; both later exits
  // free it.
  Vector rv1 = vector__new(1, n);
  int l = 0;
  double g = 0.0, scale = 0.0, anorm = 0.0;

  // Householder reduction to bidiagonal form.
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    // g and scale still come from the row step of the previous pass, so rv1[i] is the element that
    // couples columns i - 1 and i. Both are 0 in the first pass.
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0.0) {
        for (int k = i; k <= m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        double f = a[i][i];
        // g takes the sign opposite to f, so f - g cannot cancel and h is negative. A column (3,
        // 4) has scale 7 and g = -5/7, which gives w = -5 and turns the column into (-5, 0).
        g = -withSignOf(std::sqrt(s), f);
        const double h = f * g - s;
        a[i][i] = f - g;
        if (i != n) {
          for (int j = l; j <= n; ++j) {
            s = 0.0;
            for (int k = i; k <= m; ++k) s += a[k][i] * a[k][j];
            f = s / h;
            for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
          }
        }
        for (int k = i; k <= m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        const double f = a[i][l];
        g = -withSignOf(std::sqrt(s), f);
        const double h = f * g - s;
        a[i][l] = f - g;
        // rv1[l..n] is scratch space here; each later pass stores its own rv1[i] before the value
        // is needed.
        for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
        if (i != m) {
          for (int j = l; j <= m; ++j) {
            s = 0.0;
            for (int k = l; k <= n; ++k) s += a[j][k] * a[i][k];
            for (int k = l; k <= n; ++k) a[j][k] += s * rv1[k];
          }
        }
        for (int k = l; k <= n; ++k) a[i][k] *= scale;
      }
    }
    // anorm becomes the yardstick for the diagonalisation: an element that does not change it when
    // added counts as zero.
    const double size = std::fabs(w[i]) + std::fabs(rv1[i]);
    anorm = (anorm > size) ? anorm : size;
  }

  // Accumulation of the right-hand transformations.
  for (int i = n; i >= 1; --i) {
    // g and l carry rv1[i + 1] and i + 1 over from the previous turn of this downward loop, which
    // is why they are set at its end and not read when i is n.
    if (i < n) {
      if (g != 0.0) {
        // Double division to avoid a possible underflow.
        for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j <= n; ++j) {
          double s = 0.0;
          for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
          for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
        }
      }
      for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0.0;
    }
    v[i][i] = 1.0;
    g = rv1[i];
    l = i;
  }

  // Accumulation of the left-hand transformations.
  for (int i = n; i >= 1; --i) {
    l = i + 1;
    g = w[i];
    // This wipes the row vectors from which v was built, so the right-hand accumulation has to
    // come first.
    if (i < n)
      for (int j = l; j <= n; ++j) a[i][j] = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      if (i != n) {
        for (int j = l; j <= n; ++j) {
          double s = 0.0;
          for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
          const double f = (s / a[i][i]) * g;
          for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
        }
      }
      for (int j = i; j <= m; ++j) a[j][i] *= g;
    } else {
      // Without a singular value there is no column to scale; the zeros and the 1.0 added below
      // leave unit vector i.
      for (int j = i; j <= m; ++j) a[j][i] = 0.0;
    }
    a[i][i] += 1.0;
  }

  // Diagonalisation of the bidiagonal form.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= 30; ++its) {
      // The search runs upwards from k for the start l of a block that can be treated alone. A
      // negligible rv1[l] splits the matrix there at once; a negligible w[l - 1] splits it only
      // after rv1[l] has been rotated away.
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1[1] is always zero, so the split is certain at l == 1; testing
        // it explicitly keeps a NaN in the data from reaching w[0].
        if (l == 1 || std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (cancel) {
        // w[nm] is negligible, so rv1[l] is rotated away from the left: each
        // rotation of rows nm and i keeps c * rv1[i] on the superdiagonal and
        // carries f = s * rv1[i] on along row nm (the first, with c = 0, moves
        // rv1[l] there whole). Once f is negligible the rest stays as it is.
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[i];
          double h = pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= m; ++j) {
            const double y = a[j][nm];
            const double z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        // Convergence: make the singular value non-negative.
        if (z < 0.0) {
          // Column k of v changes sign together with w[k], so the product U * diag(w) *
          // V-transposed stays the same.
          w[k] = -z;
          for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      // Convergence is tested before this limit, so a value gets at most 29 QR sweeps. On this
      // exit a, w and v hold an unfinished decomposition.
      if (its == 30) {
        SVDCMP_LOG.error("5.1_197", KIND_NUMERICAL,
                         "Maximum number of iterations exceeded and no convergence");
        status = ERROR;
        vector__delete(rv1, 1, n);
        return;
      }
      // Shift from the bottom 2-by-2 minor.
      double x = w[l];
      // l is below k here, so nm is at least l and the block has at least two columns.
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
      // Next QR transformation.
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        // x has to be used up before the loop over v, which takes x and z as scratch. In the same
        // way y is used before the loop over a overwrites it.
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        for (int jj = 1; jj <= n; ++jj) {
          x = v[jj][j];
          z = v[jj][i];
          v[jj][j] = x * c + z * s;
          v[jj][i] = z * c - x * s;
        }
        z = pythag(f, h);
        w[j] = z;
        // Rotation can be arbitrary if z is zero.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= m; ++jj) {
          y = a[jj][j];
          z = a[jj][i];
          a[jj][j] = y * c + z * s;
          a[jj][i] = z * c - y * s;
        }
      }
      // The first turn of the sweep wrote into rv1[l], which lies outside the block and has to be
      // zero again. What the sweep still carries in f and x belongs to the last column.
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  vector__delete(rv1, 1, n);
}

void svbksb(Matrix u, Vector w, Matrix v, int16_t m, int16_t n, Vector b, Vector x) {
  Vector tmp = vector__new(1, n);
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    // Skipping the division leaves a zero component instead of an infinite one. With w = (2, 0)
    // and U-transposed * b = (6, 5), tmp is (3, 0).
    if (w[j] != 0.0) {
      for (int i = 1; i <= m; ++i) s += u[i][j] * b[i];
      s /= w[j];
    }
    tmp[j] = s;
  }
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    for (int jj = 1; jj <= n; ++jj) s += v[j][jj] * tmp[jj];
    x[j] = s;
  }
  vector__delete(tmp, 1, n);
}

void svdfit(Vector x, Vector y, Vector sig, int16_t ndata, Vector a, int16_t ma, Matrix u, Matrix v,
            Vector w, double& chisq, BasisFunction funcs, FunctionStatus& status) {
  status = SUCCESS;
  Vector b = vector__new(1, ndata);
  Vector afunc = vector__new(1, ma);
  for (int i = 1; i <= ndata; ++i) {
    funcs(x[i], afunc, ma);
    // Dividing row and value by sig makes the plain least-squares solution minimise chi-square: a
    // point with sig 0.5 counts with doubled residual. sig[i] must not be 0.
    const double tmp = 1.0 / sig[i];
    for (int j = 1; j <= ma; ++j) u[i][j] = afunc[j] * tmp;
    b[i] = y[i] * tmp;
  }
  // The design matrix in u is overwritten here, so the basis functions are evaluated a second time
  // for chi-square.
  svdcmp(u, ndata, ma, w, v, status);
  if (status == ERROR || status == FATAL) {
    SVDFIT_LOG.message("5.1_69", status, KIND_NUMERICAL,
                       "Can't compute a singular value descomposition");
    vector__delete(afunc, 1, ma);
    vector__delete(b, 1, ndata);
    return;
  }
  // Only singular values that are zero for practical purposes are edited
  // out; the callers fit well-conditioned polynomials.
  double wmax = 0.0;
  for (int j = 1; j <= ma; ++j)
    if (w[j] > wmax) wmax = w[j];
  // For wmax = 1000 values below 1e-17 are dropped. If every w is 0 the threshold is 0 too, and
  // svbksb returns all coefficients as 0.
  const double thresh = wmax * 1e-20;
  for (int j = 1; j <= ma; ++j)
    if (w[j] < thresh) w[j] = 0.0;
  svbksb(u, w, v, ndata, ma, b, a);
  double sum2 = 0.0;
  for (int i = 1; i <= ndata; ++i) {
    funcs(x[i], afunc, ma);
    double sum = 0.0;
    for (int j = 1; j <= ma; ++j) sum += a[j] * afunc[j];
    const double tmp = (y[i] - sum) / sig[i];
    sum2 += tmp * tmp;
  }
  chisq = sum2;
  vector__delete(afunc, 1, ma);
  vector__delete(b, 1, ndata);
}

void svdvar(Matrix v, int16_t ma, Vector w, Matrix cvm) {
  Vector wti = vector__new(1, ma);
  // Directions that the fit dropped add nothing to the covariance; a w of 2 contributes with
  // weight 0.25.
  for (int i = 1; i <= ma; ++i) wti[i] = (w[i] != 0.0) ? 1.0 / (w[i] * w[i]) : 0.0;
  for (int i = 1; i <= ma; ++i) {
    for (int j = 1; j <= i; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= ma; ++k) sum += v[i][k] * v[j][k] * wti[k];
      cvm[j][i] = cvm[i][j] = sum;
    }
  }
  vector__delete(wti, 1, ma);
}
