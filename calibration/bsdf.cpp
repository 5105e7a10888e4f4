/*
 * Models how a sun diffuser's response depends on wavelength and angle, and divides band signals
 * by it in place. BSDF__Apply evaluates BSDF__Calculate at each pixel and then divides, while
 * BSDF__CorrectAzimuth interpolates tabulated coefficients to the pixels and divides by a ratio of
 * quadratics in the azimuth offset. The remaining functions derive azimuth offsets. No state is
 * kept between calls.
 */
#include "calibration/bsdf.h"

#include <cmath>

#include "numeric/resample.h"
#include "support/utc.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double DAYS_PER_YEAR = 365.24;
constexpr double MS_PER_DAY = 86400000.0;
// The mean sun azimuth's course is counted from this date.
constexpr const char* MEAN_SUN_REFERENCE_DATE = "03-JUL-1995 00:00:00.000";

double fractionalDays(uint32_t days, uint32_t milliseconds) {
  return days + milliseconds / MS_PER_DAY;
}

}  // namespace

// At 500 nm x is 0, so p stays 1 and only the angle terms count. The azimuth enters squared, so
// its sign has no effect.
float BSDF__Calculate(const BSDF* record, float wavelength, float z, float a) {
  // The wavelength polynomial has the constant term 1; the stored p0 is not
  // used. Each step is kept in single precision.
  const double x = (wavelength - 500.0) / 500.0;
  float p = 1.0f;
  for (int k = 1; k <= 7; ++k) p = to_single(p + record->Polynomial[k] * std::pow(x, k));
  const float* c = record->Coefficient;
  return to_single((1.0 + c[1] * static_cast<double>(z)) * c[0] *
                   (1.0 - c[2] * static_cast<double>(a) * a) * p);
}

void BSDF__Apply(const BSDF* record, float zenith, float azimuth, BandView band, RowSpan signal,
                 ConstRowSpan pixelGrid, RowSpan values) {
  const float z = zenith - 90.0f;
  for (int i = band.first; i <= band.last; ++i)
    values[i] = BSDF__Calculate(record, pixelGrid[i], z, azimuth);
  // A NaN value also fails this comparison and gives 0.
  for (int i = band.first; i <= band.last; ++i)
    signal[i] = values[i] > 1e-10 ? signal[i] / values[i] : 0.0f;
}

FunctionStatus BSDF__CorrectAzimuth(const AzimuthCorrection* parameters, float x, BandView band,
                                    RowSpan signal, ConstRowSpan wavelengths) {
  DetectorRow a1;
  // Only a1[first..last] is filled, which is just what the loop below reads.
  fit_grid_akima(parameters->wavelength, parameters->a1, static_cast<int16_t>(parameters->n),
                 wavelengths.data(), a1.data(), band.first, band.last);
  const float a0 = parameters->a0;
  const float c = parameters->c;
  // No guard: a zero denominator gives IEEE infinities.
  for (int i = band.first; i <= band.last; ++i) {
    // The term linear in x makes offsets of opposite sign give different factors; x = 0 gives 1.
    const float factor = (1.0f + a1[i] * x - a0 * x * x) / (1.0f - c * x * x);
    signal[i] = signal[i] / factor;
  }
  return SUCCESS;
}

FunctionStatus BSDF__CalculateMeanSunAzimuth(float* offset, uint32_t days, uint32_t milliseconds) {
  UTC reference;
  ASCII_2_UTC(MEAN_SUN_REFERENCE_DATE, &reference);
  // Subtract in double before narrowing: near day 18000 a float resolves only about 0.002 day.
  // Dates before the reference give a negative d.
  const float d = to_single(fractionalDays(days, milliseconds) -
                            fractionalDays(reference.days, reference.milliseconds));
  // One year is a full turn. At the reference date w is 0 and the offset comes to about 5.578
  // degrees.
  const double w = to_single(d * TWO_PI / DAYS_PER_YEAR);
  // The first coefficient is taken in single precision.
  const double sin3 = static_cast<float>(0.086185);
  *offset = to_single(sin3 * std::sin(3 * w) - 0.00797775 * std::cos(3 * w) -
                      2.5027 * std::sin(2 * w) - 0.0735632 * std::cos(2 * w) +
                      5.14285 * std::cos(w) + 0.822299 * std::sin(w) + 0.516461);
  return SUCCESS;
}

// The sign is dropped: azimuths 337 and 340 both give 1.5. p is handed through without being read.
void BSDF__ComputeAngles(const void* p, float azimuth, const void** pointer, float* angle) {
  *angle = std::fabs(azimuth - BSDF_AZIMUTH_CENTRE);
  *pointer = p;
}
