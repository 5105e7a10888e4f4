// One-dimensional root finding (bisection, Brent) and minimisation (Brent).
#pragma once

#include "support/status.h"

// The function solved or minimised; a caller that needs parameters keeps
// them where the function can read them.
using RealFunction = double (*)(double);

// Root between x1 and x2 to accuracy xacc; -1.0 with status ERROR when the
// root is not bracketed (a root exactly at an end included).
double rtbis(RealFunction f, double x1, double x2, double xacc, FunctionStatus& status);
// Root between x1 and x2 to tolerance tol; -1.0 with status ERROR when f has
// the same sign at both ends.
double zbrent(RealFunction f, double x1, double x2, double tol, FunctionStatus& status);
// f(xmin) at the minimum bracketed by ax, bx, cx (f(bx) below f(ax), f(cx)).
double brent(double ax, double bx, double cx, RealFunction f, double tol, double& xmin,
             FunctionStatus& status);
