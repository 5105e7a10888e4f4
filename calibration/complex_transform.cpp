/*
 * Copies the values into FFTW's own complex type, runs a single-use plan between two local buffers
 * and copies the result back.
 */
#include "calibration/complex_transform.h"

#include <fftw.h>

#include <climits>
#include <vector>

bool ComplexTransform(TransformDirection direction, std::span<const std::complex<double>> in,
                      std::span<std::complex<double>> out) {
  // The plan takes its length as an int, so a larger size is refused before the cast below.
  if (in.size() != out.size() || in.empty() || in.size() > static_cast<size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(in.size());
  std::vector<fftw_complex> input(in.size()), output(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    input[i].re = in[i].real();
    input[i].im = in[i].imag();
  }
  fftw_plan plan = fftw_create_plan(
      n, direction == TRANSFORM_FORWARD ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
  if (plan == nullptr) return false;
  fftw_one(plan, input.data(), output.data());
  fftw_destroy_plan(plan);
  // First write to out, long after in was copied, so both spans may share memory.
  for (size_t i = 0; i < out.size(); ++i) out[i] = {output[i].re, output[i].im};
  return true;
}
