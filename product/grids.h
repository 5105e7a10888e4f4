// Wavelength polynomials of the spectral calibration sets and the wavelength
// grids of a product.
#pragma once

#include <cstdint>

#include "product/fcd.h"
#include "support/band.h"
#include "support/status.h"

// One DetectorArray (4 x 1024 wavelengths in nm) per spectral calibration
// set: grid i channel c starts at float i * 4096 + c * 1024. A run that
// computes only the sets it uses gives each grid a place of its own in set
// instead (none for a set not computed).
struct Grids {
  int32_t count;
  float* wavelength;
  float* const* set = nullptr;
};

// Channel row of grid `set`; the caller keeps set and channel in range.
inline float* Grids__row(const Grids* grids, int set, int channel) {
  float* grid = grids->set ? grids->set[set] : grids->wavelength + static_cast<long>(set) * DETECTOR_PIXELS;
  return grid + static_cast<long>(channel) * PIXELS_PER_CHANNEL;
}

double EvalPolynom_d(double x, const double* coefficient, int16_t count);
float EvalPolynom_f(float x, const float* coefficient, int16_t count);
void SpectralC__apply(const SpectralC* set, ScienceData_e band, float* row, int16_t start, int16_t end);
float SpectralC__GetWavelength(const SpectralC* set, int channel, int16_t pixel);
// The DetectorArray of one set: every pixel 0 .. 1023 of every channel.
void SpectralC__fillGrid(const SpectralC* set, float* grid);
// Fills every pixel 0 .. 1023 of every channel of every set (steps that
// resample whole rows read outside the band ranges too). The block is taken
// with malloc; the caller frees it when the count is above 0.
FunctionStatus FCD__calculateGrids(const FCD* fcd, Grids* grids);
