#include "calibration/complex_transform.h"

#include <climits>
#include <optional>
#include <vector>

#include <fftw.h>

namespace {

fftw_plan newPlan(TransformDirection direction, int n) {
  return fftw_create_plan(n, direction == TRANSFORM_FORWARD ? FFTW_FORWARD : FFTW_BACKWARD,
                          FFTW_ESTIMATE);
}

}  // namespace

struct TransformPlans::Held {
  struct Plan {
    int n;
    TransformDirection direction;
    fftw_plan plan;
  };
  std::vector<Plan> plans;
  // The library's arrays of the transforms, and the callers', grown to the
  // longest so far.
  std::vector<fftw_complex> input, output;
  std::vector<std::complex<double>> callerIn, callerOut;

  // The kept plan of n and direction, made and kept when there is none;
  // nullptr when the library cannot make it.
  fftw_plan of(TransformDirection direction, int n) {
    for (const Plan& p : plans)
      if (p.n == n && p.direction == direction) return p.plan;
    fftw_plan plan = newPlan(direction, n);
    if (plan == nullptr) return nullptr;
    try {
      plans.push_back({n, direction, plan});
    } catch (...) {
      fftw_destroy_plan(plan);
      throw;
    }
    return plan;
  }
};

TransformPlans::TransformPlans() : held_(std::make_unique<Held>()) {}

TransformPlans::~TransformPlans() {
  for (const Held::Plan& p : held_->plans) fftw_destroy_plan(p.plan);
}

size_t TransformPlans::size() const { return held_->plans.size(); }

TransformPlans::Arrays TransformPlans::arrays(size_t n) {
  if (held_->callerIn.size() < n) held_->callerIn.resize(n);
  if (held_->callerOut.size() < n) held_->callerOut.resize(n);
  return {std::span(held_->callerIn).first(n), std::span(held_->callerOut).first(n)};
}

bool ComplexTransform(TransformDirection direction, std::span<const std::complex<double>> in,
                      std::span<std::complex<double>> out, TransformPlans* plans) {
  if (in.size() != out.size() || in.empty() || in.size() > static_cast<size_t>(INT_MAX))
    return false;
  const int n = static_cast<int>(in.size());
  // Without plans the call keeps its own, and its plan goes with it.
  std::optional<TransformPlans> own;
  if (plans == nullptr) plans = &own.emplace();
  TransformPlans::Held& held = *plans->held_;
  if (held.input.size() < in.size()) held.input.resize(in.size());
  if (held.output.size() < in.size()) held.output.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    held.input[i].re = in[i].real();
    held.input[i].im = in[i].imag();
  }
  fftw_plan plan = held.of(direction, n);
  if (plan == nullptr) return false;
  fftw_one(plan, held.input.data(), held.output.data());
  for (size_t i = 0; i < out.size(); ++i) out[i] = {held.output[i].re, held.output[i].im};
  return true;
}
