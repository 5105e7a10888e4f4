/*
 * Turns the shifts of a channel's fixed windows into a polynomial in wavelength.
 * Spectrum__wavelengthCalibration goes through the windows, cuts a measured and a wider template
 * window for each, has them correlated, and collects shift, error, centre and pixel step in
 * parallel arrays. The fit then filters those arrays and writes the channel's results, which
 * Spectrum__EvalPolynom_d evaluates with the same scaling of the wavelength. The tables are
 * indexed by channel without a range check, so callers must pass 0..3.
 */
#include "calibration/wavelength_calibration.h"

#include <cmath>

#include "numeric/matrix.h"
#include "numeric/resample.h"
#include "numeric/svd.h"
#include "product/grids.h"
#include "support/log.h"
#include "support/single_precision.h"

const int WINDOW_SIZE[NUMBER_OF_CHANNELS] = {44, 44, 50, 50};
// Must match the filled entries of the START_PIXEL row: a larger count meets a 0 and ends the
// calibration with ERROR, a smaller one ignores the last windows. It may not exceed MAX_WINDOWS,
// the length of the per-window arrays.
const int NUMBER_OF_WINDOWS[NUMBER_OF_CHANNELS] = {12, 16, 20, 16};
const int ADDITIONAL_PIXEL_TEMPLATE_WINDOW[NUMBER_OF_CHANNELS] = {18, 18, 36, 36};
// Degree d takes d + 1 coefficients, so 5 is the highest that fits MAX_SHIFT_COEFFICIENTS.
const int POLYNOM_DEGREE[NUMBER_OF_CHANNELS] = {1, 1, 3, 3};
const int TEMPLATE_BORDERS[TEMPLATE_SEGMENTS] = {348, 649, 1023};
// Windows may overlap: starts 81 and 84 with 44 samples each share 41. The largest start with its
// window, 918 + 50 = 968, stays below the last template border, 1023.
const int START_PIXEL[NUMBER_OF_CHANNELS][MAX_WINDOWS] = {
    {81, 84, 180, 183, 195, 294, 297, 300, 408, 411, 531, 534},
    {43, 70, 199, 202, 226, 253, 394, 397, 502, 505, 523, 526, 703, 706, 730, 757},
    {135, 150, 152, 155, 220, 355, 412, 436, 439, 472,
     591, 599, 658, 660, 765, 768, 824, 827, 915, 918},
    {151, 157, 234, 255, 350, 352, 378, 425, 597, 599, 755, 758, 779, 782, 902, 907},
};

namespace {

// Degree of the continuum removed from every window before the correlation.
constexpr int CONTINUUM_DEGREE = 2;
// Template segments are sampled every 0.01 nm.
constexpr double TEMPLATE_STEP_NM = 0.01;

constexpr LogSite SKARV_LOG{LOG_EXTRACT_DATA, "skarv"};

// floor((wavelength - t0) / 0.01), the quotient rounded to single precision
// first; false when the result would not be a usable sample index.
bool templateIndex(float wavelength, float t0, long* index) {
  // Rounding to float can lift a quotient such as 49.99999999 to 50 before the floor, which would
  // otherwise give 49. With t0 = 300, a wavelength of 300.5 gives 0.5 / 0.01 = 50.
  const float quotient = static_cast<float>((wavelength - t0) / TEMPLATE_STEP_NM);
  const float down = std::floor(quotient);
  // The limit keeps the cast to long defined even where long has 32 bits; NaN and infinity are
  // refused as well.
  if (!std::isfinite(down) || down < -1.0e9f || down > 1.0e9f) return false;
  *index = static_cast<long>(down);
  return true;
}

}  // namespace

// Only the start sample chooses the segment, and a border belongs to the segment above it: 347
// gives 0, 348 gives 1. The window length counts only for the range check: in channel 0, start 979
// fails because 979 + 44 reaches 1023.
FunctionStatus Spectrum__GetTemplateFileNumber(int sp, int channel, int* segment) {
  if (sp + WINDOW_SIZE[channel] >= TEMPLATE_BORDERS[2]) {
    SKARV_LOG.error("1.4__1413", KIND_NONE, "Start Pixel is out of Template Range");
    return ERROR;
  }
  if (sp < TEMPLATE_BORDERS[0])
    *segment = 0;
  else if (sp < TEMPLATE_BORDERS[1])
    *segment = 1;
  else
    *segment = 2;
  return SUCCESS;
}

int Spectrum__GetTemplateWindowSize(const Spectrum* measured, const Spectrum* segment, int sp,
                                    int k, int margin, Spectrum* window) {
  // Both sp and sp + k are read from the measured grid, so the last index must lie inside it. A
  // return of 0 means that nothing was cut.
  if (segment->grid.empty() || sp < 0 || k < 0 ||
      static_cast<size_t>(sp) + static_cast<size_t>(k) >= measured->grid.size())
    return 0;
  const float t0 = segment->grid[0];
  long lo = 0, hi = 0;
  if (!templateIndex(measured->grid[static_cast<size_t>(sp)], t0, &lo) ||
      !templateIndex(measured->grid[static_cast<size_t>(sp + k)], t0, &hi))
    return 0;
  // The end is exclusive, so the 2 takes in the sample after hi, which covers what the floor cut
  // off, plus the margin. Indices 50 and 100 with margin 27 become 23 and 129, that is 106
  // samples.
  lo = lo - margin;
  hi = hi + margin + 2;
  // A cut outside the segment leaves the window as it was (empty), and the
  // window procedure then refuses it.
  if (lo >= INT32_MIN && hi <= INT32_MAX)
    Spectrum__cutWindow(segment, static_cast<int>(lo), static_cast<int>(hi), window);
  return static_cast<int>(hi - lo);
}

FunctionStatus Spectrum__wavelengthCalibration(const Spectrum* measured, int channel,
                                               const Spectrum templates[TEMPLATE_SEGMENTS],
                                               WavelengthCalibrationResults* results,
                                               TransformPlans* plans) {
  const int ws = WINDOW_SIZE[channel];
  const int a = ADDITIONAL_PIXEL_TEMPLATE_WINDOW[channel];
  const int windows = NUMBER_OF_WINDOWS[channel];
  // Template indices are computed from a fixed step, which only holds for equidistant segments.
  for (int s = 0; s < TEMPLATE_SEGMENTS; ++s)
    if (templates[s].constantSamplingInterval != 1) return FATAL;

  float shift[MAX_WINDOWS] = {}, error[MAX_WINDOWS] = {}, centre[MAX_WINDOWS] = {},
        step[MAX_WINDOWS] = {};
  int segment = 0;
  for (int j = 0; j < windows; ++j) {
    const int sp = START_PIXEL[channel][j];
    if (sp == 0) return ERROR;
    // The whole window must lie inside the measured span before any of its
    // wavelengths is read.
    if (measured->hasGrid != 1 ||
        static_cast<size_t>(sp) + static_cast<size_t>(ws) > measured->grid.size() ||
        sp + ws > measured->numberOfValues) {
      SKARV_LOG.fatal("1.4__1625", KIND_NONE, "Cannot cut Window out of Sun Spectrum");
      return FATAL;
    }
    // One detector pixel at the window start.
    step[j] = measured->grid[static_cast<size_t>(sp) + 1] - measured->grid[static_cast<size_t>(sp)];
    Spectrum__GetTemplateFileNumber(sp, channel, &segment);
    Spectrum templateWindow, measuredWindow;
    // The distance to the window's last sample is ws - 1. The margin is one and a half times a: 27
    // samples for 18, 54 for 36.
    Spectrum__GetTemplateWindowSize(measured, &templates[segment], sp, ws - 1, a * 3 / 2,
                                    &templateWindow);
    // The cut makes new arrays, so the correlation below can consume the window while the measured
    // spectrum stays intact for the next one.
    FunctionStatus status = Spectrum__cutWindow(measured, sp, sp + ws, &measuredWindow);
    if (status != SUCCESS) {
      SKARV_LOG.message("1.4__1625", status, KIND_NONE, "Cannot cut Window out of Sun Spectrum");
      return status;
    }
    status =
        Spectrum__wavelengthCalibrateWindow(&measuredWindow, &templateWindow, a, CONTINUUM_DEGREE,
                                            &shift[j], &error[j], &centre[j], plans);
    if (status != SUCCESS) {
      SKARV_LOG.message("1.4__1636", status, KIND_NONE, "Cross Correlation failed");
      return status;
    }
    Spectrum__destructor(&measuredWindow);
    Spectrum__destructor(&templateWindow);
  }
  // Results are written only here, so a window that fails above leaves them untouched.
  const FunctionStatus status = Spectrum__fitWavelengthCalibrationResults(
      results, shift, error, centre, step, channel, windows);
  if (status != SUCCESS) {
    SKARV_LOG.message("1.4__1658", status, KIND_NONE, "Cannot calculate Polynom");
    return status;
  }
  return SUCCESS;
}

FunctionStatus Spectrum__fitWavelengthCalibrationResults(WavelengthCalibrationResults* results,
                                                         const float* shift, const float* error,
                                                         const float* centre, const float* step,
                                                         int channel, int windows) {
  const int ma = POLYNOM_DEGREE[channel] + 1;
  // A window enters the fit only with a finite shift within half a pixel
  // and a finite, positive error: anything else would poison the weights.
  float keptShift[MAX_WINDOWS], keptError[MAX_WINDOWS], keptCentre[MAX_WINDOWS];
  int m = 0;
  for (int j = 0; j < windows && j < MAX_WINDOWS; ++j) {
    const float half = step[j] / 2.0f;
    // Written as a negated range so that a NaN shift is rejected too. With a step of 0.2 nm, only
    // shifts strictly between -0.1 and 0.1 pass.
    if (!(shift[j] < half && shift[j] > -half)) continue;
    if (!std::isfinite(error[j]) || !(error[j] > 0.0f)) continue;
    keptShift[m] = shift[j];
    keptError[m] = error[j];
    keptCentre[m] = centre[j];
    ++m;
  }
  // Returns before the reset below, so the channel keeps its earlier results when no window
  // survives.
  if (m <= 0) return ERROR;

  // All six entries are cleared because the fit fills only the first ma; the rest must count as
  // zero terms.
  results->spectralError[channel] = 0.0;
  for (int k = 0; k < MAX_SHIFT_COEFFICIENTS; ++k) {
    results->coefficient[channel][k] = 0.0;
    results->coefficientError[channel][k] = 0.0;
  }
  const int16_t n = static_cast<int16_t>(m), nc = static_cast<int16_t>(ma);
  // Vectors and matrices are indexed from 1 here, while the kept arrays and the results start at
  // 0.
  Vector x = vector__new(1, n), y = vector__new(1, n), sigma = vector__new(1, n);
  Vector c = vector__new(1, nc), w = vector__new(1, nc);
  Matrix u = matrix__new(1, n, 1, nc), v = matrix__new(1, nc, 1, nc),
         covariance = matrix__new(1, nc, 1, nc);
  for (int i = 1; i <= m; ++i) {
    // Must stay the same scaling as in Spectrum__EvalPolynom_d, or the coefficients lose their
    // meaning. A centre of 400 nm becomes -0.02.
    x[i] = (static_cast<double>(keptCentre[i - 1]) - 500.0) / 5000.0;
    y[i] = keptShift[i - 1];
    sigma[i] = keptError[i - 1];
  }
  for (int k = 1; k <= ma; ++k) c[k] = 0.0;
  double chisq = 0.0;
  FunctionStatus status = SUCCESS;
  svdfit(x, y, sigma, n, c, nc, u, v, w, chisq, CalculatePolynome1, status);
  if (status == SUCCESS) {
    svdvar(v, nc, w, covariance);
    for (int k = 0; k < ma; ++k) {
      results->coefficient[channel][k] = c[k + 1];
      // The diagonal of the covariance holds the variances of the coefficients.
      results->coefficientError[channel][k] = std::sqrt(covariance[k + 1][k + 1]);
    }
    // The spread of the residuals about the fitted polynomial, in nm.
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) {
      float f = 0.0f;
      double power = 1.0;
      for (int k = 1; k <= ma; ++k) {
        // Each term is rounded to single precision before it is added, so the residuals depend on
        // this order of operations.
        f = f + to_single(c[k] * power);
        power = power * x[i];
      }
      const double residual = static_cast<double>(f) - y[i];
      sum = sum + residual * residual;
    }
    // Divides by the degrees of freedom: 12 kept windows and 2 coefficients leave 10. With none
    // left the value is 1000, above MAXIMUM_SPECTRAL_ERROR, so the channel keeps its wavelengths.
    results->spectralError[channel] =
        (m > ma) ? std::sqrt(sum / static_cast<double>(m - ma)) : SPECTRAL_ERROR_UNDETERMINED;
  }
  // Freed before the status is checked, so a failed fit releases them as well; the bounds must
  // repeat those of the creation.
  matrix__delete(covariance, 1, nc, 1, nc);
  matrix__delete(v, 1, nc, 1, nc);
  matrix__delete(u, 1, n, 1, nc);
  vector__delete(w, 1, nc);
  vector__delete(c, 1, nc);
  vector__delete(sigma, 1, n);
  vector__delete(y, 1, n);
  vector__delete(x, 1, n);
  if (status != SUCCESS) {
    SKARV_LOG.fatal("1.4__2519", KIND_NONE, "Cannot fit Polynom");
    return FATAL;
  }
  return SUCCESS;
}

double Spectrum__EvalPolynom_d(double lambda, const double* coefficient, int16_t count) {
  return EvalPolynom_d((lambda - 500.0) / 5000.0, coefficient, count);
}
