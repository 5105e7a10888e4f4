#include "numeric/spline.h"

#include "numeric/spline_core.h"
#include "support/log.h"

constexpr LogSite SPLINT_LOG{LOG_LEVEL_0_TO_1, "splint"};

void spline(Vector x, Vector y, int16_t n, double yp1, double ypn, Vector y2) {
  // A single point has no interval to bend over, and n - 1 places of work
  // space would be none (or wrap for the most negative count).
  if (n < 2) {
    if (n == 1) y2[1] = 0.0;
    return;
  }
  Vector u = vector__new(1, static_cast<int16_t>(n - 1));
  splineSecondDerivatives(x, y, 1, n, yp1, ypn, y2, u);
  vector__delete(u, 1, static_cast<int16_t>(n - 1));
}

void splint(Vector xa, Vector ya, Vector y2a, int16_t n, double xq, double& result,
            FunctionStatus& status) {
  int klo = 1, khi = n;
  bracketByBisection(xa, xq, klo, khi);
  // Without points there is no bracket, as with two equal abscissae.
  const double h = (n < 1) ? 0.0 : xa[khi] - xa[klo];
  if (h == 0.0) {
    SPLINT_LOG.error("5.1_55", KIND_NUMERICAL, "Bad XA input");
    status = ERROR;
    return;
  }
  result = splineValue(xa, ya, y2a, klo, khi, h, xq);
}
