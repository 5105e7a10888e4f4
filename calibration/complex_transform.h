// The one door to the Fourier-transform library: a complex transform of n
// double values, out of place, unnormalised. The correlation code uses only
// this, so the library can be replaced here alone.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

enum TransformDirection : int {
  TRANSFORM_FORWARD = -1,  // out[k] = sum over j of in[j] * exp(-2 pi i j k / n)
  TRANSFORM_BACKWARD = 1,  // out[k] = sum over j of in[j] * exp(+2 pi i j k / n)
};

// The library's plans of the transforms made while it lives, one per length
// and direction, each made at its first use and destroyed with the object.
// A plan made with the estimate flag for a length and direction always
// takes the same steps, so a kept plan computes what a new one would; only
// the planning (and its trigonometric tables) is saved. Not copyable.
class TransformPlans {
 public:
  TransformPlans();
  ~TransformPlans();
  TransformPlans(const TransformPlans&) = delete;
  TransformPlans& operator=(const TransformPlans&) = delete;

  // The number of plans held.
  size_t size() const;

  // Two arrays of n values for a caller's input and output of one
  // transform, kept here (and grown) so that a run of transforms allocates
  // nothing per transform; their values are the caller's, and they stay
  // valid until the next call.
  struct Arrays {
    std::span<std::complex<double>> in, out;
  };
  Arrays arrays(size_t n);

 private:
  friend bool ComplexTransform(TransformDirection, std::span<const std::complex<double>>,
                               std::span<std::complex<double>>, TransformPlans*);
  struct Held;
  std::unique_ptr<Held> held_;
};

// False (out untouched) when the sizes differ, n is 0 or the library cannot
// plan the transform. Without plans a plan is made for the call alone, with
// the estimate flag, so that no measuring runs; with plans the plan of that
// length and direction is taken from them (made and kept there at its first
// use).
bool ComplexTransform(TransformDirection direction, std::span<const std::complex<double>> in,
                      std::span<std::complex<double>> out, TransformPlans* plans = nullptr);
