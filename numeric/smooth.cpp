#include "numeric/smooth.h"

namespace {

// Kernels hold at most this many taps.
constexpr int kMaxTaps = 100;

}  // namespace

void triangle(const float* in, float* out, int16_t h, int16_t lo, int16_t hi) {
  // The weights divide by h: a width of 0 or less has no kernel, and
  // smoothing over it means leaving the data as they are.
  if (h <= 0) {
    for (int i = lo; i <= hi; ++i) out[i] = in[i];
    return;
  }
  float kernel[kMaxTaps] = {};
  for (int s = -h; s <= h && h + s < kMaxTaps; ++s) {
    const int distance = s < 0 ? -s : s;
    kernel[h + s] = static_cast<float>(h - distance) / static_cast<float>(h);
  }
  convol(in, out, lo, hi, kernel, h);
}

void convol(const float* in, float* out, int16_t lo, int16_t hi, const float* kernel, int16_t h) {
  for (int i = lo; i <= hi; ++i) {
    float sumw = 0.0f;
    float sumv = 0.0f;
    for (int j = -h; j <= h && h + j < kMaxTaps; ++j) {
      const int pixel = i + j;
      if (pixel >= lo && pixel <= hi) {
        sumw = sumw + kernel[h + j];
        sumv = sumv + kernel[h + j] * in[pixel];
      }
    }
    out[i] = (sumw != 0.0f) ? sumv / sumw : 0.0f;
  }
}
