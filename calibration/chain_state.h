// What the calibration chain carries from one measurement to the next: one
// object per run, owned by the extraction loop, empty at the start and never
// reset between passes or output files.
#pragma once

#include <cstdint>

#include "calibration/detector_rows.h"
#include "calibration/resampled_rows.h"

// The first part of a quality-assurance table line (measurement number and
// band means, taken after the normalisation), kept until the second part of
// the same measurement completes the line.
struct QA_PendingLine {
  bool pending;
  int32_t MeasurementNumber;
  double Mean[NUMBER_OF_CHANNELS];
};

struct ChainState {
  // Radiance-jump correction: the PMD level of the previous earthshine pixel,
  // resampled onto the pixel grid, and that pixel's time text (empty until
  // the first earthshine pixel has been calibrated).
  DetectorRows previous_PMD_16{};
  char previous_PMD_16_time[25]{};
  // Quality-assurance file: set once its table heading has been written (one
  // heading per run), and the first part of a table line waiting for its
  // second part.
  int QA_HeaderWritten{};
  QA_PendingLine QA_Pending{};
  // The eta and radiance-response rows resampled so far.
  ResampledRows resampled{};
};
