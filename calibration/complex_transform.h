// The one door to the Fourier-transform library: a complex transform of n
// double values, out of place, unnormalised. The correlation code uses only
// this, so the library can be replaced here alone.
#pragma once

#include <complex>
#include <span>

enum TransformDirection : int {
  TRANSFORM_FORWARD = -1,  // out[k] = sum over j of in[j] * exp(-2 pi i j k / n)
  TRANSFORM_BACKWARD = 1,  // out[k] = sum over j of in[j] * exp(+2 pi i j k / n)
};

// False (out untouched) when the sizes differ, n is 0 or the library cannot
// plan the transform. A plan is made for every call, with the estimate
// flag, so that no measuring runs and nothing is kept between calls.
bool ComplexTransform(TransformDirection direction, std::span<const std::complex<double>> in,
                      std::span<std::complex<double>> out);
