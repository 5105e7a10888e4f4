#include "numeric/smooth.h"

#include <algorithm>

namespace {

// Kernels hold at most this many taps.
constexpr int kMaxTaps = 100;

// Weighted mean at pixel i over the taps first..last whose pixels lie in
// lo..hi, the taps added in ascending order.
float meanOverRange(const float* in, int i, int lo, int hi, const float* kernel, int h, int first,
                    int last) {
  float sumw = 0.0f;
  float sumv = 0.0f;
  const int jHi = std::min(last, hi - i);
  for (int j = std::max(first, lo - i); j <= jHi; ++j) {
    sumw = sumw + kernel[h + j];
    sumv = sumv + kernel[h + j] * in[i + j];
  }
  return (sumw != 0.0f) ? sumv / sumw : 0.0f;
}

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
  // Taps -h..last take part: kernel places from kMaxTaps on are never read.
  const int first = -h;
  const int last = std::min(int{h}, kMaxTaps - 1 - h);
  // Pixels whose taps all lie inside the range share one weight sum, and
  // their value sums are built tap by tap across all of them, so that the
  // sum of one pixel does not wait on that of the last. Every pixel still
  // adds its taps in ascending order, as the pixels near the ends do.
  const int innerLo = std::max(int{lo}, lo - first);
  const int innerHi = std::min(int{hi}, hi - last);
  if (innerLo > innerHi) {
    for (int i = lo; i <= hi; ++i) out[i] = meanOverRange(in, i, lo, hi, kernel, h, first, last);
    return;
  }
  for (int i = lo; i < innerLo; ++i) out[i] = meanOverRange(in, i, lo, hi, kernel, h, first, last);
  for (int i = innerHi + 1; i <= hi; ++i)
    out[i] = meanOverRange(in, i, lo, hi, kernel, h, first, last);

  float sumw = 0.0f;
  for (int j = first; j <= last; ++j) sumw = sumw + kernel[h + j];
  for (int i = innerLo; i <= innerHi; ++i) out[i] = 0.0f;
  for (int j = first; j <= last; ++j) {
    const float w = kernel[h + j];
    for (int i = innerLo; i <= innerHi; ++i) out[i] = out[i] + w * in[i + j];
  }
  for (int i = innerLo; i <= innerHi; ++i) out[i] = (sumw != 0.0f) ? out[i] / sumw : 0.0f;
}
