#include "product/grids.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "support/log.h"
#include "support/single_precision.h"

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

constexpr LogSite SKARV_LOG{LOG_LEVEL_0_TO_1, "skarv"};

// The one line of every grid the memory refuses.
FunctionStatus noMemory() { return SKARV_LOG.fatal("5.2__85", KIND_ALLOCATE, "for Grids"); }

}  // namespace

double EvalPolynom_d(double x, const double* coefficient, int16_t count) {
  return powerSum(x, coefficient, count);
}

float EvalPolynom_f(float x, const float* coefficient, int16_t count) {
  return powerSum(x, coefficient, count);
}

float SpectralC__GetWavelength(const SpectralC* set, int channel, int16_t pixel) {
  return to_single(
      EvalPolynom_d(pixel, set->coefficient[channel], SPECTRAL_POLYNOMIAL_COEFFICIENTS));
}

// The same evaluation as the whole grids, so that both agree on every pixel.
void SpectralC__apply(const SpectralC* set, ScienceData_e band, float* row, int16_t start,
                      int16_t end) {
  int channel = Band2Channel(band);
  for (int16_t p = start; p <= end; ++p) {
    row[p] = SpectralC__GetWavelength(set, channel, p);
    if (p == INT16_MAX) break;  // the counter would wrap
  }
}

void SpectralC__fillGrid(const SpectralC* set, float* grid) {
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    float* row = grid + c * PIXELS_PER_CHANNEL;
    for (int16_t p = 0; p < PIXELS_PER_CHANNEL; ++p) row[p] = SpectralC__GetWavelength(set, c, p);
  }
}

FunctionStatus Grids__init(Grids* grids, const FCD* fcd) {
  grids->count = fcd->Nspec;
  grids->grid.clear();
  // A negative count never reaches the allocator.
  if (fcd->Nspec < 0 || (fcd->Nspec > 0 && fcd->SpectralC == nullptr)) return noMemory();
  if (fcd->Nspec == 0) return SUCCESS;
  try {
    grids->grid.resize(static_cast<size_t>(fcd->Nspec));
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return Grids__ensure(grids, fcd, fcd->SpectralCalibrationIndex);
}

FunctionStatus Grids__ensure(Grids* grids, const FCD* fcd, int set) {
  if (set < 0 || static_cast<size_t>(set) >= grids->grid.size()) return FATAL;
  std::unique_ptr<float[]>& grid = grids->grid[static_cast<size_t>(set)];
  if (grid) return SUCCESS;
  try {
    grid.reset(new float[DETECTOR_PIXELS]);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  SpectralC__fillGrid(&fcd->SpectralC[set], grid.get());
  return SUCCESS;
}

void Grids__noRow(int set, int channel) {
  std::fprintf(
      stderr, "skarv: wavelength row %d of spectral set %d asked for before the set was computed\n",
      channel, set);
  std::abort();
}
