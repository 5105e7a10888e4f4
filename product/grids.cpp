#include "product/grids.h"

#include <cstdlib>

#include "product/record_io.h"
#include "support/single_precision.h"

using namespace product_io;

namespace {

// A power sum in ascending powers (not Horner's scheme): the wavelengths are
// defined by this order of rounding, in the precision of T throughout.
template <typename T>
T powerSum(T x, const T* coefficient, int16_t count) {
  T sum = 0;
  T power = 1;
  for (int16_t k = 0; k < count; ++k) {
    sum = sum + coefficient[k] * power;
    power = power * x;
  }
  return sum;
}

}  // namespace

double EvalPolynom_d(double x, const double* coefficient, int16_t count) {
  return powerSum(x, coefficient, count);
}

float EvalPolynom_f(float x, const float* coefficient, int16_t count) {
  return powerSum(x, coefficient, count);
}

float SpectralC__GetWavelength(const SpectralC* set, int channel, int16_t pixel) {
  return to_single(EvalPolynom_d(pixel, set->coefficient[channel], SPECTRAL_POLYNOMIAL_COEFFICIENTS));
}

// The same evaluation as the whole grids, so that both agree on every pixel.
void SpectralC__apply(const SpectralC* set, ScienceData_e band, float* row, int16_t start, int16_t end) {
  int channel = Band2Channel(band);
  for (int16_t p = start; p <= end; ++p) {
    row[p] = SpectralC__GetWavelength(set, channel, p);
    if (p == INT16_MAX) break;  // the counter would wrap
  }
}

FunctionStatus FCD__calculateGrids(const FCD* fcd, Grids* grids) {
  grids->count = fcd->Nspec;
  grids->wavelength = nullptr;
  grids->set = nullptr;
  if (grids->count == 0) return SUCCESS;
  // A negative count never reaches the allocator.
  if (grids->count > 0)
    grids->wavelength = static_cast<float*>(
        malloc(static_cast<size_t>(grids->count) * DETECTOR_PIXELS * sizeof(float)));
  if (grids->wavelength == nullptr || fcd->SpectralC == nullptr) {
    free(grids->wavelength);
    grids->wavelength = nullptr;
    logLine("skarv", "5.2__85", FATAL, KIND_ALLOCATE, "for Grids");
    return FATAL;
  }
  // Every pixel of every channel: the band ranges get exactly the values of
  // the per-band evaluation, and rows resampled as a whole hold wavelengths
  // throughout.
  for (int i = 0; i < grids->count; ++i) SpectralC__fillGrid(&fcd->SpectralC[i], Grids__row(grids, i, 0));
  return SUCCESS;
}

void SpectralC__fillGrid(const SpectralC* set, float* grid) {
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    float* row = grid + c * PIXELS_PER_CHANNEL;
    for (int16_t p = 0; p < PIXELS_PER_CHANNEL; ++p) row[p] = SpectralC__GetWavelength(set, c, p);
  }
}
