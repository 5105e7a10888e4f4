// Wavelength calibration of one channel of the measured solar spectrum: a
// fixed set of windows, each cross-correlated with the matching window of
// the reference solar spectrum, and a weighted polynomial fit of their
// shifts against their centre wavelengths.
#pragma once

#include <cstdint>

#include "calibration/spectrum.h"
#include "support/band.h"
#include "support/status.h"

constexpr int MAX_WINDOWS = 20;
constexpr int MAX_SHIFT_COEFFICIENTS = 6;
constexpr int TEMPLATE_SEGMENTS = 3;

// Per channel 0..3.
extern const int WINDOW_SIZE[NUMBER_OF_CHANNELS];
extern const int NUMBER_OF_WINDOWS[NUMBER_OF_CHANNELS];
extern const int ADDITIONAL_PIXEL_TEMPLATE_WINDOW[NUMBER_OF_CHANNELS];
extern const int POLYNOM_DEGREE[NUMBER_OF_CHANNELS];
// Start-sample limits of the three template segments.
extern const int TEMPLATE_BORDERS[TEMPLATE_SEGMENTS];
// First measured sample of each window; 0 beyond a channel's window count.
extern const int START_PIXEL[NUMBER_OF_CHANNELS][MAX_WINDOWS];

// The spectral error above which a channel keeps its wavelengths.
constexpr double MAXIMUM_SPECTRAL_ERROR = 999.0;
// The spectral error of a fit without degrees of freedom left.
constexpr double SPECTRAL_ERROR_UNDETERMINED = 1000.0;

// Shift polynomials of the four channels, shift(l) = sum over k of
// coefficient[c][k] * ((l - 500) / 5000)^k with l in nm, their errors and
// each channel's spectral error (nm): 52 doubles, in this order.
struct WavelengthCalibrationResults {
  double coefficient[NUMBER_OF_CHANNELS][MAX_SHIFT_COEFFICIENTS];
  double coefficientError[NUMBER_OF_CHANNELS][MAX_SHIFT_COEFFICIENTS];
  double spectralError[NUMBER_OF_CHANNELS];
};
static_assert(sizeof(WavelengthCalibrationResults) == 52 * sizeof(double));

// Calibrates channel 0..3 of the measured spectrum against the channel's
// three template segments; only that channel's entries of the results are
// written. The windows' transforms take their plans from plans when given.
FunctionStatus Spectrum__wavelengthCalibration(const Spectrum* measured, int channel,
                                               const Spectrum templates[TEMPLATE_SEGMENTS],
                                               WavelengthCalibrationResults* results,
                                               TransformPlans* plans = nullptr);
// Segment 0..2 of the window starting at sample sp; ERROR (logged, segment
// unchanged) when the window reaches the end of the template range.
FunctionStatus Spectrum__GetTemplateFileNumber(int sp, int channel, int* segment);
// Cuts the template samples covering measured samples sp..sp + k, widened
// by `margin` samples on each side, into `window` (left as it was when that
// reaches outside the segment); returns the number of samples asked for.
int Spectrum__GetTemplateWindowSize(const Spectrum* measured, const Spectrum* segment, int sp,
                                    int k, int margin, Spectrum* window);
// Rejects implausible windows and fits the shift polynomial of the channel.
FunctionStatus Spectrum__fitWavelengthCalibrationResults(WavelengthCalibrationResults* results,
                                                         const float* shift, const float* error,
                                                         const float* centre, const float* step,
                                                         int channel, int windows);
// The shift polynomial at l nm.
double Spectrum__EvalPolynom_d(double lambda, const double* coefficient, int16_t count);
