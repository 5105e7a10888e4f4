// One-dimensional root finding (bisection, Brent) and minimisation (Brent).
#pragma once

#include <type_traits>

#include "support/status.h"

// The function solved or minimised; a caller that needs parameters keeps
// them where the function can read them.
using RealFunction = double (*)(double);

// A function of one double borrowed together with the state it reads, for
// callers whose function has parameters of its own: call(state, x).
struct RealCallback {
  const void* state;
  double (*call)(const void* state, double x);
};

// Root between x1 and x2 to accuracy xacc; -1.0 with status ERROR when the
// root is not bracketed (a root exactly at an end included).
double rtbis(RealFunction f, double x1, double x2, double xacc, FunctionStatus& status);
double rtbis(RealCallback f, double x1, double x2, double xacc, FunctionStatus& status);
// The same bisection over any callable of one double (a lambda over the
// caller's parameters); the callable is only borrowed for the call.
template <class F>
requires std::is_invocable_r_v<double, const F&, double>
double rtbis(const F& f, double x1, double x2, double xacc, FunctionStatus& status) {
  const RealCallback callback{
      &f, [](const void* state, double x) -> double { return (*static_cast<const F*>(state))(x); }};
  return rtbis(callback, x1, x2, xacc, status);
}
// Root between x1 and x2 to tolerance tol; -1.0 with status ERROR when f has
// the same sign at both ends.
double zbrent(RealFunction f, double x1, double x2, double tol, FunctionStatus& status);
// f(xmin) at the minimum bracketed by ax, bx, cx (f(bx) below f(ax), f(cx)).
double brent(double ax, double bx, double cx, RealFunction f, double tol, double& xmin,
             FunctionStatus& status);
