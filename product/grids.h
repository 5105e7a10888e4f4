// Wavelength polynomials of the spectral calibration sets and the wavelength
// grids of a product.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "product/fcd.h"
#include "support/band.h"
#include "support/status.h"

// The wavelength grids of a product: one DetectorArray (4 x 1024 wavelengths
// in nm, channel c from float c * 1024) per spectral calibration set, each
// computed when it is first needed. The fixed data's set is computed with
// the grids, a measurement's set by the measurement's reading; a product
// that claims thousands of sets so costs only what its measurements name.
struct Grids {
  int32_t count = 0;                           // the product's spectral calibration sets
  std::vector<std::unique_ptr<float[]>> grid;  // of each set; none while not computed
};

// Takes the product's set count and computes the grid of the fixed data's
// set (the static read has checked its index); a product without sets has
// no grid. FATAL after "5.2__85" when the memory cannot be had, and for a
// negative count or a count without sets.
FunctionStatus Grids__init(Grids* grids, const FCD* fcd);
// Computes the grid of `set` unless it is there already, with every pixel
// 0 .. 1023 of every channel (steps that resample whole rows read outside
// the band ranges too). FATAL after "5.2__85" when the memory cannot be
// had; FATAL without a line for a set outside the product's sets, which
// has no grid (callers check the index first).
FunctionStatus Grids__ensure(Grids* grids, const FCD* fcd, int set);
inline bool Grids__computed(const Grids* grids, int set) {
  return set >= 0 && static_cast<size_t>(set) < grids->grid.size() &&
         grids->grid[static_cast<size_t>(set)];
}

// A row of a grid that was never computed is a fault of the program: it
// ends the process instead of reading memory that holds no wavelengths.
[[noreturn]] void Grids__noRow(int set, int channel);
// Channel row of the grid of `set`, which must have been computed.
inline const float* Grids__row(const Grids* grids, int set, int channel) {
  if (!Grids__computed(grids, set) || channel < 0 || channel >= NUMBER_OF_CHANNELS)
    Grids__noRow(set, channel);
  return grids->grid[static_cast<size_t>(set)].get() +
         static_cast<long>(channel) * PIXELS_PER_CHANNEL;
}

double EvalPolynom_d(double x, const double* coefficient, int16_t count);
float EvalPolynom_f(float x, const float* coefficient, int16_t count);
void SpectralC__apply(const SpectralC* set, ScienceData_e band, float* row, int16_t start,
                      int16_t end);
float SpectralC__GetWavelength(const SpectralC* set, int channel, int16_t pixel);
// The DetectorArray of one set: every pixel 0 .. 1023 of every channel.
void SpectralC__fillGrid(const SpectralC* set, float* grid);
