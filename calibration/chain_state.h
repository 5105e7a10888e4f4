// What the calibration chain carries from one measurement to the next: one
// object per run, owned by the extraction loop, empty at the start and never
// reset between passes or output files.
#pragma once

#include "calibration/detector_rows.h"

struct ChainState {
  // Radiance-jump correction: the PMD level of the previous earthshine pixel,
  // resampled onto the pixel grid, and that pixel's time text (empty until
  // the first earthshine pixel has been calibrated).
  DetectorRows previous_PMD_16{};
  char previous_PMD_16_time[25]{};
};
