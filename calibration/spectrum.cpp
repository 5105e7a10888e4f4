/*
 * Holds the operations on a sampled spectrum and the chain that finds the wavelength shift of a
 * measured window against a reference template. A spectrum keeps its real part, optional imaginary
 * part and optional wavelength grid in separate arrays, where an empty array stands for an absent
 * one. Most of the work is done in place, so the order of calls matters: the chain cuts,
 * resamples, scales, removes the continuum and tapers before it transforms and correlates. The
 * Fourier steps need the constant sampling flag set to 1, and the shift search also needs a grid
 * to turn samples into wavelength. Spectrum__wavelengthCalibrateWindow runs the whole chain and
 * stops at the first step that reports a failure.
 */
#include "calibration/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <vector>

#include "calibration/complex_transform.h"
#include "numeric/resample.h"
#include "numeric/smooth.h"
#include "support/log.h"
#include "support/single_precision.h"

namespace {

constexpr LogSite SKARV_LOG{LOG_EXTRACT_DATA, "skarv"};

// Capacities of the numerical routines behind the operations: the spline
// keeps its work arrays for 1024 source samples, the Akima resampling
// for 4096, and both take their counts as 16-bit numbers.
constexpr int kMaxSplineSamples = 1024;
constexpr int kMaxAkimaSamples = 4096;
constexpr int kMinAkimaSamples = 3;

bool hasIm(const Spectrum* s) { return !s->im.empty(); }

// A negative count is read as 0, so loops over the values and array sizes never see it wrapped to
// a huge unsigned number.
size_t count(const Spectrum* s) {
  return s->numberOfValues > 0 ? static_cast<size_t>(s->numberOfValues) : 0;
}

// Both the flag and the length must agree before the grid is indexed alongside the values. A
// spectrum of no values with the flag set passes with an empty grid, so code that takes the first
// or last wavelength has to check for that itself.
bool hasUsableGrid(const Spectrum* s) { return s->hasGrid == 1 && s->grid.size() == count(s); }

std::vector<float> slice(const std::vector<float>& from, size_t first, size_t n) {
  return std::vector<float>(from.begin() + static_cast<std::ptrdiff_t>(first),
                            from.begin() + static_cast<std::ptrdiff_t>(first + n));
}

// Value i of an array, or 0 when the spectrum has no such array.
float valueOr0(const std::vector<float>& a, size_t i) { return a.empty() ? 0.0f : a[i]; }

}  // namespace

Spectrum Spectrum__(int32_t n) {
  Spectrum s = Spectrum__re(n);
  s.im.assign(count(&s), 0.0f);
  return s;
}

// A negative count gives an empty spectrum. The sampling flag starts at 1 although there is no
// grid, so the result can go straight to the Fourier operations.
Spectrum Spectrum__re(int32_t n) {
  Spectrum s;
  s.numberOfValues = std::max<int32_t>(n, 0);
  s.re.assign(count(&s), 0.0f);
  s.constantSamplingInterval = 1;
  return s;
}

FunctionStatus Spectrum__destructor(Spectrum* s) {
  s->re = {};
  s->im = {};
  s->numberOfValues = 0;
  if (s->hasGrid == 1) {
    s->grid = {};
    s->hasGrid = 0;
    s->constantSamplingInterval = 1;
  }
  return SUCCESS;
}

FunctionStatus Spectrum__readGridRe(Spectrum* s, FILE* stream, int32_t constantSamplingInterval) {
  // One pass: the pairs before the first text that does not read as two
  // numbers, so that the stream need not be seekable.
  std::vector<float> grid, re;
  float wavelength = 0.0f, value = 0.0f;
  // The limit on the size keeps the later conversion to a 32-bit count exact. A last line with a
  // single number ends the loop and that number is dropped.
  while (grid.size() < static_cast<size_t>(INT32_MAX) &&
         fscanf(stream, "%f%f", &wavelength, &value) == 2) {
    grid.push_back(wavelength);
    re.push_back(value);
  }
  // Two samples are the least that define a spacing. The spectrum is untouched up to here, so a
  // stream that fails leaves its old contents in place.
  if (grid.size() < 2) return FATAL;
  s->numberOfValues = static_cast<int32_t>(grid.size());
  s->grid = std::move(grid);
  s->re = std::move(re);
  s->im = {};
  s->hasGrid = 1;
  s->constantSamplingInterval = constantSamplingInterval;
  return SUCCESS;
}

FunctionStatus Spectrum__readGridReFromFile(Spectrum* s, const char* path,
                                            int32_t constantSamplingInterval) {
  FILE* stream = fopen(path, "r");
  if (stream == nullptr) return ERROR;
  Spectrum__readGridRe(s, stream, constantSamplingInterval);
  fclose(stream);
  return SUCCESS;
}

FunctionStatus Spectrum__write(const Spectrum* s, FILE* stream) {
  const bool withGrid = hasUsableGrid(s);
  for (size_t i = 0; i < count(s); ++i) {
    const double wavelength = withGrid ? s->grid[i] : 0.0;
    if (fprintf(stream, "%f\t%f\t%f\n", wavelength, static_cast<double>(valueOr0(s->re, i)),
                static_cast<double>(valueOr0(s->im, i))) < 0)
      return ERROR;
  }
  return ferror(stream) ? ERROR : SUCCESS;
}

int32_t Spectrum__getNumberOfValues(const Spectrum* s) { return s->numberOfValues; }
// These pointers go into the spectrum's own vectors, so operations that replace the arrays, such
// as cutting or resampling, leave earlier pointers dangling. Fetch them again after such a call.
float* Spectrum__getRePtr(Spectrum* s) { return s->re.empty() ? nullptr : s->re.data(); }
float* Spectrum__getImPtr(Spectrum* s) { return hasIm(s) ? s->im.data() : nullptr; }
float* Spectrum__getGridPtr(Spectrum* s) {
  return (s->hasGrid == 1 && !s->grid.empty()) ? s->grid.data() : nullptr;
}
int32_t Spectrum__hasGrid(const Spectrum* s) { return s->hasGrid; }
int32_t Spectrum__hasConstantSamplingInterval(const Spectrum* s) {
  return s->constantSamplingInterval;
}
float Spectrum__getSamplingInterval(const Spectrum* s) {
  return s->grid.size() >= 2 ? s->grid[1] - s->grid[0] : 0.0f;
}

// The window is half-open: start 10 and end 15 copy the five values 10 to 14. The cut is built in
// a local spectrum and moved at the end, so the target may be the source itself and stays
// unchanged on FATAL.
FunctionStatus Spectrum__cutWindow(const Spectrum* source, int start, int end, Spectrum* target) {
  if (start < 0 || end <= start || static_cast<size_t>(end) > count(source)) return FATAL;
  const size_t first = static_cast<size_t>(start), n = static_cast<size_t>(end - start);
  Spectrum cut;
  cut.numberOfValues = end - start;
  if (!source->re.empty()) cut.re = slice(source->re, first, n);
  if (hasIm(source)) cut.im = slice(source->im, first, n);
  // A source without a grid has no wavelengths to hand on.
  if (hasUsableGrid(source)) {
    cut.grid = slice(source->grid, first, n);
    cut.hasGrid = 1;
  }
  cut.constantSamplingInterval = source->constantSamplingInterval;
  *target = std::move(cut);
  return SUCCESS;
}

FunctionStatus Spectrum__cutEdges(Spectrum* s, int k) {
  const long n = s->numberOfValues;
  // At least two samples must remain, so that the grid still has a spacing. With 10 values, k = 4
  // keeps samples 4 and 5, while k = 5 is refused.
  if (k < 0 || 2L * k > n - 2 || !hasUsableGrid(s)) return FATAL;
  const size_t first = static_cast<size_t>(k), kept = static_cast<size_t>(n - 2L * k);
  s->grid = slice(s->grid, first, kept);
  if (!s->re.empty()) s->re = slice(s->re, first, kept);
  if (hasIm(s)) s->im = slice(s->im, first, kept);
  s->numberOfValues = static_cast<int32_t>(kept);
  return SUCCESS;
}

// Measures how many of the spectrum's own samples the target range is worth, counting the parts of
// a spacing at both ends. For a grid 0, 1, 2, 3, 4 and a range of 0.5 to 3.25, three samples lie
// inside, 0.5 of a spacing precedes them and 0.25 follows, so F is 3.75. The grid must ascend for
// the walk to be right.
FunctionStatus Spectrum__fractionalNumberOfPoints(const Spectrum* s, const float* targetGrid, int m,
                                                  float* F) {
  if (!hasUsableGrid(s) || m < 1) return FATAL;
  const std::vector<float>& g = s->grid;
  const size_t n = g.size();
  if (n < 2) return FATAL;
  const float t0 = targetGrid[0], t1 = targetGrid[m - 1];
  // Own samples inside [t0, t1] and below t0, walking up to t1.
  size_t K = 0, i = 0;
  for (size_t j = 0; j < n && g[j] <= t1; ++j) {
    if (g[j] >= t0)
      ++K;
    else
      ++i;
  }
  // No own sample at or above t0, or none at or below t1: the range lies
  // beyond the grid and no spacing brackets its ends.
  if (i >= n || !(g[0] <= t1)) return FATAL;
  // jl becomes the last own sample at or below t1. When t1 lies beyond the grid it stays at the
  // final sample, and the last spacing is used to measure the overhang.
  size_t jl = n - 1;
  if (!(t1 > g[n - 1])) {
    while (jl > 0 && !(g[jl] <= t1)) --jl;
  }
  // The spacing is the one that contains the end of the range, so an uneven grid is measured
  // locally. If t0 lies before the first sample, the first spacing stands in for it.
  const float dl = (i == 0) ? g[1] - g[0] : g[i] - g[i - 1];
  const float dh = (jl == n - 1) ? g[n - 1] - g[n - 2] : g[jl + 1] - g[jl];
  if (!(dl > 0.0f) || !(dh > 0.0f)) return FATAL;
  *F = static_cast<float>(K) + (g[i] - t0) / dl + (t1 - g[jl]) / dh;
  return SUCCESS;
}

FunctionStatus Spectrum__resampleSpline(Spectrum* s, const float* targetGrid, int m,
                                        int32_t constantSamplingInterval, float* F) {
  if (!hasUsableGrid(s) || m <= 1) return FATAL;
  // F describes the original sampling, so it has to be computed before the grid is replaced below.
  // It may already be written when a later check returns FATAL.
  if (Spectrum__fractionalNumberOfPoints(s, targetGrid, m, F) != SUCCESS) {
    SKARV_LOG.fatal("1.4__591", KIND_NONE, "error while calculate fractional_number_of_values");
    return FATAL;
  }
  const std::vector<float>& g = s->grid;
  const int n = s->numberOfValues;
  if (n > kMaxSplineSamples) return FATAL;
  // The spline needs strictly ascending positions. The negated comparison also refuses a
  // wavelength that is not a number, as well as duplicates.
  for (int k = 1; k < n; ++k)
    if (!(g[static_cast<size_t>(k)] > g[static_cast<size_t>(k - 1)])) return FATAL;
  std::vector<float> grid(targetGrid, targetGrid + m);
  std::vector<float> re(static_cast<size_t>(m), 0.0f);
  if (!s->re.empty()) fit_grid_spline(g.data(), s->re.data(), n, grid.data(), re.data(), 0, m - 1);
  std::vector<float> im;
  if (hasIm(s)) {
    im.assign(static_cast<size_t>(m), 0.0f);
    fit_grid_spline(g.data(), s->im.data(), n, grid.data(), im.data(), 0, m - 1);
  }
  s->grid = std::move(grid);
  s->re = std::move(re);
  s->im = std::move(im);
  s->numberOfValues = m;
  s->constantSamplingInterval = constantSamplingInterval;
  return SUCCESS;
}

float Spectrum__maxRe(const Spectrum* s) {
  if (s->re.empty()) return 0.0f;
  return *std::max_element(s->re.begin(), s->re.end());
}

// Divides by x rather than multiplying. Zero is refused, which also stops a window whose maximum
// came back as 0 from Spectrum__maxRe because it has no real values.
FunctionStatus Spectrum__scale(Spectrum* s, float x) {
  if (x == 0.0f) return FATAL;
  for (float& v : s->re) v = v / x;
  for (float& v : s->im) v = v / x;
  return SUCCESS;
}

namespace {

// lambda^k as std::pow gives it. A wavelength is a single-precision value,
// so its square is exact in double precision and pow, which is off by less
// than one unit in the last place, returns that very square; so the first
// three powers of a finite wavelength are formed by multiplication.
double power(double lambda, int k) {
  if (k > 2 || !std::isfinite(lambda)) return std::pow(lambda, k);
  if (k == 2) return lambda * lambda;
  return k == 1 ? lambda : 1.0;
}

// The continuum removal with the fit given; fit may keep the decomposition
// of the grid for the next spectrum on the same grid.
FunctionStatus continuumCorrection(Spectrum* s, int degree, PolynomialFit& fit) {
  // The fit takes its counts as 16-bit numbers, so both the number of values and degree + 1 must
  // fit. A degree of 2 gives three coefficients, for the powers 0, 1 and 2 of the wavelength.
  if (degree < 0 || degree >= INT16_MAX || !hasUsableGrid(s) || s->re.empty() ||
      s->numberOfValues > INT16_MAX)
    return FATAL;
  const int16_t ma = static_cast<int16_t>(degree + 1);
  std::vector<double> c(static_cast<size_t>(ma), 0.0);
  // The caller owns the fit object so that a second spectrum can reuse the decomposition. That
  // holds only while both spectra have the same grid and the same degree.
  fit.fit(s->grid.data(), s->re.data(), static_cast<int16_t>(s->numberOfValues), c.data(), ma);
  for (size_t i = 0; i < count(s); ++i) {
    const double lambda = s->grid[i];
    float continuum = 0.0f;
    for (int k = 0; k < ma; ++k)
      continuum = continuum + to_single(c[static_cast<size_t>(k)] * power(lambda, k));
    s->re[i] = s->re[i] - continuum;
    if (hasIm(s)) s->im[i] = s->im[i] - continuum;
  }
  return SUCCESS;
}

}  // namespace

FunctionStatus Spectrum__continuumCorrectionPolyfit(Spectrum* s, int degree) {
  PolynomialFit fit;
  return continuumCorrection(s, degree, fit);
}

FunctionStatus Spectrum__apodise(Spectrum* s, float fraction) {
  const int n = s->numberOfValues;
  int k = static_cast<int>(std::trunc(static_cast<float>(n) * fraction));
  // Limiting k to half the length keeps the two tapers from overlapping, so no sample is weighted
  // twice. The next check then keeps k - 1, the divisor in the weight, above zero.
  k = std::min(k, n / 2);
  if (k <= 1) return ERROR;
  const size_t last = static_cast<size_t>(n) - 1;
  for (int i = 0; i < k; ++i) {
    const float w = to_single((1.0 - std::cos(i * M_PI / (k - 1))) * 0.5);
    const size_t lo = static_cast<size_t>(i), hi = last - lo;
    if (!s->re.empty()) {
      s->re[lo] = s->re[lo] * w;
      s->re[hi] = s->re[hi] * w;
    }
    if (hasIm(s)) {
      s->im[lo] = s->im[lo] * w;
      s->im[hi] = s->im[hi] * w;
    }
  }
  return SUCCESS;
}

// Transforms in place, with -1 for forward and 1 for backward. The result is divided by the number
// of values in both directions, so a caller combining the two has to account for that factor, as
// Spectrum__crossCorrelate does with its multiplication by n.
FunctionStatus Spectrum__fft(Spectrum* s, int direction, TransformPlans* plans) {
  if (s->constantSamplingInterval != 1 || (direction != -1 && direction != 1)) return FATAL;
  const size_t n = count(s);
  if (n == 0) return FATAL;
  // Without plans the transform keeps its own for this call alone.
  std::optional<TransformPlans> own;
  if (plans == nullptr) plans = &own.emplace();
  const TransformPlans::Arrays arrays = plans->arrays(n);
  const std::span<std::complex<double>> in = arrays.in, out = arrays.out;
  for (size_t i = 0; i < n; ++i) in[i] = {valueOr0(s->re, i), valueOr0(s->im, i)};
  if (!ComplexTransform(direction == -1 ? TRANSFORM_FORWARD : TRANSFORM_BACKWARD, in, out, plans))
    return FATAL;
  // Both parts have n values afterwards, even if the spectrum was purely real before.
  // Spectrum__conjugate relies on this, because it refuses a spectrum without an imaginary part.
  s->re.resize(n);
  s->im.resize(n);
  const double divisor = static_cast<double>(n);
  for (size_t i = 0; i < n; ++i) {
    s->re[i] = to_single(out[i].real() / divisor);
    s->im[i] = to_single(out[i].imag() / divisor);
  }
  return SUCCESS;
}

FunctionStatus Spectrum__fourierTransform(Spectrum* s, TransformPlans* plans) {
  if (s->constantSamplingInterval != 1) return FATAL;
  Spectrum__fft(s, -1, plans);
  return SUCCESS;
}

FunctionStatus Spectrum__inverseFourierTransform(Spectrum* s, TransformPlans* plans) {
  if (s->constantSamplingInterval != 1) return FATAL;
  Spectrum__fft(s, 1, plans);
  return SUCCESS;
}

FunctionStatus Spectrum__conjugate(Spectrum* s) {
  if (!hasIm(s)) return FATAL;
  for (float& v : s->im) v = -v;
  return SUCCESS;
}

namespace {

// c = a * b over n values, absent arrays counting as zeros; c may be a.
void multiply(const Spectrum* a, const Spectrum* b, Spectrum* c) {
  const size_t n = count(a);
  const bool withIm = hasIm(a) || hasIm(b);
  // The products go to new arrays because c may be a, whose values are still being read. As an
  // example, 1 + 2i times 3 + 4i gives -5 + 10i. The grid of c is left alone, which is how the
  // wavelength spacing survives to the shift search.
  std::vector<float> re(n), im(withIm ? n : 0);
  for (size_t i = 0; i < n; ++i) {
    const float ar = valueOr0(a->re, i), ai = valueOr0(a->im, i);
    const float br = valueOr0(b->re, i), bi = valueOr0(b->im, i);
    re[i] = ar * br - bi * ai;
    if (withIm) im[i] = ar * bi + ai * br;
  }
  c->re = std::move(re);
  c->im = std::move(im);
  c->numberOfValues = static_cast<int32_t>(n);
}

bool hasAnyValues(const Spectrum* s) { return !s->re.empty() || hasIm(s); }

}  // namespace

FunctionStatus Spectrum__complexMultiply(Spectrum* a, const Spectrum* b) {
  if (a->numberOfValues != b->numberOfValues || (!hasAnyValues(a) && !hasAnyValues(b)))
    return FATAL;
  multiply(a, b, a);
  return SUCCESS;
}

FunctionStatus Spectrum__complexMultiplication(const Spectrum* a, const Spectrum* b, Spectrum* c) {
  if (b->numberOfValues != a->numberOfValues || c->numberOfValues != a->numberOfValues ||
      (!hasAnyValues(a) && !hasAnyValues(b) && !hasAnyValues(c)))
    return FATAL;
  multiply(a, b, c);
  c->constantSamplingInterval = 1;
  return SUCCESS;
}

// Expects both arguments as transforms, with b already conjugated, and leaves the correlation over
// lag in a. The counts must match, since the product is formed value by value.
FunctionStatus Spectrum__crossCorrelate(Spectrum* a, const Spectrum* b, float norm,
                                        TransformPlans* plans) {
  if ((a->constantSamplingInterval != 1 && b->constantSamplingInterval != 1) ||
      a->numberOfValues != b->numberOfValues || (!hasAnyValues(a) && !hasAnyValues(b)))
    return FATAL;
  // A norm of zero or one that is not a number would only spread NaNs.
  if (!(std::isfinite(norm) && norm > 0.0f)) return FATAL;
  if (Spectrum__complexMultiply(a, b) != SUCCESS || Spectrum__fft(a, 1, plans) != SUCCESS)
    return FATAL;
  const int n = a->numberOfValues;
  const float factor = static_cast<float>(n) / norm;
  for (float& v : a->re) v = v * factor;
  for (float& v : a->im) v = v * factor;
  // Lag 0 moves from index 0 to index n / 2.
  const std::ptrdiff_t middle = n - n / 2;
  // For n = 7 the left rotation by 4 gives the order 4, 5, 6, 0, 1, 2, 3, which puts lag 0 at
  // index 3 with the negative lags before it. Both parts must turn by the same amount to stay
  // paired.
  std::rotate(a->re.begin(), a->re.begin() + middle, a->re.end());
  std::rotate(a->im.begin(), a->im.begin() + middle, a->im.end());
  return SUCCESS;
}

// Refines the highest sample to a fraction of a sample by taking a centroid around it, then
// converts the distance from lag 0 into wavelength. With n = 100, a maximum at 53, a centroid of
// 53.2 and a spacing of 0.01, the shift is (3 + 0.2) * 0.01 = 0.032. The peak returned is the raw
// maximum.
FunctionStatus Spectrum__findShiftAndPeak(const Spectrum* s, float* shift, float* peak) {
  const int n = s->numberOfValues;
  if (s->constantSamplingInterval != 1 || n < 2 || !hasUsableGrid(s) || s->re.empty()) return FATAL;
  const std::vector<float>& re = s->re;
  const auto top = std::max_element(re.begin(), re.end());
  const int b = static_cast<int>(top - re.begin());
  const float p = *top;
  if (!(std::isfinite(p) && p > 0.0f)) return FATAL;
  const int w = std::max(n / 10, 10);
  // The range reaches at least 10 samples to each side and is clipped at the ends of the array, so
  // a peak near an edge is averaged over a lopsided range.
  const int lo = std::max(b - w, 0), hi = std::min(b + w, n - 1);
  float base = re[static_cast<size_t>(lo)];
  for (int i = lo; i <= hi; ++i) base = std::min(base, re[static_cast<size_t>(i)]);
  // Adding the size of the minimum lifts a negative one to exactly 0, so no weight in the centroid
  // is negative.
  base = std::fabs(base);
  float sumq = 0.0f, sumiq = 0.0f;
  for (int i = lo; i <= hi; ++i) {
    const float q = (re[static_cast<size_t>(i)] + base) / p;
    sumq = sumq + q;
    sumiq = sumiq + static_cast<float>(i) * q;
  }
  if (!(sumq > 0.0f)) return FATAL;
  const float c = sumiq / sumq;
  *peak = p;
  *shift =
      (static_cast<float>(b - n / 2) + (c - static_cast<float>(b))) * (s->grid[1] - s->grid[0]);
  return SUCCESS;
}

// Judges the shift by how symmetric the correlation is about it: the curve is sampled at equal
// distances on both sides and the differences form an rms. A higher peak over that rms lowers the
// error. With F = 50, a peak of 1 and an rms of 0.1, the error is 50 / ((7.07 + 1) * 80), about
// 0.077.
FunctionStatus Spectrum__crossCorrelationError(const Spectrum* s, float shift, float peak, float F,
                                               float* error) {
  const int n = s->numberOfValues;
  if (!hasUsableGrid(s) || s->constantSamplingInterval != 1 || n <= 1 || s->re.empty())
    return FATAL;
  // The upper limit also guarantees that the conversion to a 16-bit count further down loses
  // nothing.
  if (n < kMinAkimaSamples || n > kMaxAkimaSamples) return FATAL;
  const size_t size = static_cast<size_t>(n);
  const float delta = s->grid[1] - s->grid[0];
  std::vector<float> x(size), plus(size), minus(size), cPlus(size), cMinus(size);
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(i - n / 2) * delta;
  // Both target sets ascending: shift + x_i, and shift - x_i from the last i.
  for (size_t i = 0; i < size; ++i) {
    plus[i] = x[i] + shift;
    minus[i] = shift - x[size - 1 - i];
  }
  const int16_t points = static_cast<int16_t>(n);
  fit_grid_akima_twice(x.data(), s->re.data(), points, plus.data(), cPlus.data(), minus.data(),
                       cMinus.data(), 0, n - 1);
  float sum = 0.0f;
  for (size_t i = 0; i < size; ++i) {
    // The second set was stored in reverse to keep it ascending, so it is read from its end to
    // pair shift + x with shift - x for the same x.
    const float d = cPlus[i] - cMinus[size - 1 - i];
    sum = sum + d * d;
  }
  const float rms = std::sqrt(sum / static_cast<float>(2 * n));
  *error = F / ((peak / (std::sqrt(2.0f) * rms) + 1.0f) * 80.0f);
  return SUCCESS;
}

// Smooths with a Gaussian whose full width at half maximum is w samples, since the exponent gives
// one half at a distance of w / 2. The weights reach 1.5 w to each side of the centre.
FunctionStatus Spectrum__convoluteNormalizedGaussian(Spectrum* s, int w) {
  if (s->constantSamplingInterval != 1) return FATAL;
  // The kernel's half-width and the range are 16-bit in the smoothing.
  const long taps = 3L * w + 1;
  if (w < 1 || (taps + 1) / 2 > INT16_MAX || s->numberOfValues > INT16_MAX + 1L) return FATAL;
  // For w = 2 there are 7 weights and h is 3, which fits exactly. For w = 3 there are 10 weights
  // and h is 5, so the kernel has 11 places and the last one keeps its 0.
  const int16_t h = static_cast<int16_t>(taps / 2);
  // 2h + 1 places: with an odd width the half-width asks for one tap more
  // than the 3w + 1 weights; that tap stays 0.
  std::vector<float> kernel(static_cast<size_t>(2 * h + 1), 0.0f);
  const double a = static_cast<double>(w) * w;
  const double b = 1.0 / std::sqrt(a * M_PI);
  for (long k = 0; k < taps; ++k) {
    const double d = static_cast<double>(k) - 1.5 * w;
    kernel[static_cast<size_t>(k)] = to_single(b * std::exp(-4.0 * std::log(2.0) * d * d / a));
  }
  const int n = s->numberOfValues;
  // An empty spectrum has to leave here, because the last index would otherwise be -1.
  if (n == 0) return SUCCESS;
  const int16_t last = static_cast<int16_t>(n - 1);
  auto smooth = [&](std::vector<float>& values) {
    std::vector<float> out(values.size(), 0.0f);
    convol(values.data(), out.data(), 0, last, kernel.data(), h);
    values = std::move(out);
  };
  if (!s->re.empty()) smooth(s->re);
  if (hasIm(s)) smooth(s->im);
  return SUCCESS;
}

// S is the measured window and T the template, and both are used up: on success S holds the
// correlation and T its conjugated transform. T's sampling flag must be 1, because S takes it over
// when resampled. A positive shift means that the features of S lie at longer wavelengths than
// those of T.
FunctionStatus Spectrum__wavelengthCalibrateWindow(Spectrum* S, Spectrum* T, int additionalPixels,
                                                   int degree, float* shift, float* error,
                                                   float* centre, TransformPlans* plans) {
  if (!hasUsableGrid(S) || !hasUsableGrid(T) || S->grid.empty()) return FATAL;
  const float first = S->grid.front(), last = S->grid.back();
  // The centre is taken from the measured grid, which the resampling below replaces. A window from
  // 300 to 310 gives 305.
  const float windowCentre = (last - first) / 2.0f + first;

  // The template is trimmed first because its remaining grid becomes the grid of S. The integer
  // division rounds down, so 5 additional pixels remove 7 samples from each end.
  FunctionStatus status = Spectrum__cutEdges(T, additionalPixels * 3 / 2);
  if (status != SUCCESS) {
    SKARV_LOG.message("1.4__2193", status, KIND_NONE, "Cannot cut additional Pixel");
    return status;
  }
  float F = 0.0f;
  status = Spectrum__resampleSpline(S, T->grid.data(), T->numberOfValues,
                                    T->constantSamplingInterval, &F);
  if (status != SUCCESS) {
    SKARV_LOG.message("1.4__2220", status, KIND_NONE, "Cannot Resample Sun Spectrum");
    return status;
  }
  if ((status = Spectrum__scale(S, Spectrum__maxRe(S))) != SUCCESS) {
    SKARV_LOG.message("1.4__2228", status, KIND_NONE, "Cannot scale Sun Spectrum");
    return status;
  }
  if ((status = Spectrum__scale(T, Spectrum__maxRe(T))) != SUCCESS) {
    SKARV_LOG.message("1.4__2236", status, KIND_NONE, "Cannot scale Template Pixel");
    return status;
  }
  // Both windows are on the template's grid: one decomposition fits both.
  PolynomialFit continuumFit;
  if ((status = continuumCorrection(S, degree, continuumFit)) != SUCCESS) {
    SKARV_LOG.message("1.4__2249", status, KIND_NONE,
                      "Cannot make Continuum Correction for Sun Spectrum");
    return status;
  }
  if ((status = continuumCorrection(T, degree, continuumFit)) != SUCCESS) {
    SKARV_LOG.message("1.4__2263", status, KIND_NONE,
                      "Cannot make Continuum Correction for Template Spectrum");
    return status;
  }
  // The discrete transform treats the window as periodic, so a jump between its two ends would
  // leak into the correlation. Tapering after the continuum is removed brings both ends to 0.
  if ((status = Spectrum__apodise(S, 0.25f)) != SUCCESS) {
    SKARV_LOG.message("1.4__2278", status, KIND_NONE, "Cannot apodise Sun Spectrum");
    return status;
  }
  if ((status = Spectrum__apodise(T, 0.25f)) != SUCCESS) {
    SKARV_LOG.message("1.4__2294", status, KIND_NONE, "Cannot apodise Template Spectrum");
    return status;
  }
  // Both windows now have the template's grid and length.
  float sumS = 0.0f, sumT = 0.0f;
  // The sums must be taken after the last change to the windows and before the transforms
  // overwrite them. Sums of 4 and 9 give a norm of 6.
  for (size_t i = 0; i < count(S); ++i) {
    sumS = sumS + S->re[i] * S->re[i];
    sumT = sumT + T->re[i] * T->re[i];
  }
  const float norm = std::sqrt(sumS * sumT);
  if ((status = Spectrum__fourierTransform(S, plans)) != SUCCESS) {
    SKARV_LOG.message("1.4__2323", status, KIND_NONE, "Cannot Fourier Transform Sun Spectrum");
    return status;
  }
  if ((status = Spectrum__fourierTransform(T, plans)) != SUCCESS) {
    SKARV_LOG.message("1.4__2338", status, KIND_NONE, "Cannot Fourier Transform Template Spectrum");
    return status;
  }
  // Without the conjugate, the product would transform back to a convolution, whose peak does not
  // mark the shift between the windows.
  if ((status = Spectrum__conjugate(T)) != SUCCESS) {
    SKARV_LOG.message("1.4__2352", status, KIND_NONE, "Cannot conjugate Template Spectrum");
    return status;
  }
  if ((status = Spectrum__crossCorrelate(S, T, norm, plans)) != SUCCESS) {
    SKARV_LOG.message("1.4__2370", status, KIND_NONE, "Cross Correlation failed");
    return status;
  }
  // Shift and error are held in locals so that the caller's three outputs are written together,
  // once nothing can fail any more.
  float windowShift = 0.0f, peak = 0.0f;
  if ((status = Spectrum__findShiftAndPeak(S, &windowShift, &peak)) != SUCCESS) {
    SKARV_LOG.message("1.4__2378", status, KIND_NONE, "Cannot find Shift and Peaks");
    return status;
  }
  float windowError = 0.0f;
  if ((status = Spectrum__crossCorrelationError(S, windowShift, peak, F, &windowError)) !=
      SUCCESS) {
    SKARV_LOG.message("1.4__2389", status, KIND_NONE, "Cannot calculate Cross Correlation Error");
    return status;
  }
  *shift = windowShift;
  *error = windowError;
  *centre = windowCentre;
  return SUCCESS;
}
