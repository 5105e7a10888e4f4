// The calibration of one measurement: its PMD readouts, then its spectrum
// band by band from the raw co-added counts to radiance, irradiance or
// albedo in the fixed order of the steps, and the whole processing of a
// measurement (reading, PMD, spectrum, errors and flags).
#pragma once

#include <cstdint>

#include "calibration/chain_state.h"
#include "calibration/degradation_parameter.h"
#include "calibration/detector_rows.h"
#include "calibration/edr.h"
#include "calibration/polarization.h"
#include "calibration/run_config.h"
#include "product/fcd.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "product/measurement.h"
#include "support/status.h"

// What the spectrum calibration of one measurement leaves for its error
// model. One object per call of EDR__process; value-initialised.
struct CalibrationWork {
  // The signal after the pixel-to-pixel gain over every band's range, 0 for
  // the bands the measurement lacks.
  DetectorRows signalCopy;
  // The BSDF value each pixel of a sun measurement was divided by.
  DetectorRows bsdfValues;
  // 1 when a band took the band-1a substitute polarisation record.
  int band1aPolarizationFlag;
  // That substitute record.
  PolarizationC band1aRecord;
  // Each band's polarisation curve as the polarisation step computed it.
  PolarizationCurve polarizationCurve[NUMBER_OF_BANDS];
  // The run's resampled key-data rows, kept in its chain state; none (each
  // row resampled every time) when null.
  ResampledRows* resampled;
};

// Divides the band's pixels by the integration time (s); a time of 0 gives
// IEEE infinities or NaNs.
void Normalize(float integrationTime, RowSpan signal, BandView band);

// Leakage, polarisation and intensity of the 16 readouts of each PMD.
// FATAL before any readout changes when the measurement's leakage index
// names no leakage set; WARNING when its time has no text form; a PMD whose
// polarisation or intensity step fails gets its flag 1 and the rest goes on.
FunctionStatus EDR__calibratePMD(EDR* edr, const int switches[NUMBER_OF_CALIBRATIONS],
                                 const FCD* fcd);

// The spectrum steps of one measurement in their fixed order. The detector
// corrections work on every band the measurement holds, the steps from the
// normalisation on only on the selected ones. state carries the radiance-jump
// level and time from one earthshine measurement to the next; parameters is
// the run's parameter-file state (degradation and asymmetric BSDF); the
// quality-assurance step may shrink the configuration's mean count. FATAL
// when the quality-assurance or the degradation step fails (no further step
// runs); WARNING when the measurement's time has no text form (every step
// still runs, with the placeholder text).
FunctionStatus EDR__calibrate(EDR* edr, const Grids* grids, Config* config, const FCD* fcd,
                              ChainState* state, const DegradationParameter* parameters,
                              const DetectorRows& irradiance, CalibrationWork* work);

// Reads measurement edr->DR.MeasurementNumber (computing the grid of its
// spectral calibration set in grids when it is the first to name it),
// calibrates its PMDs and its spectrum and computes its errors and flags;
// irradiance is the run's solar spectrum. FATAL with a line of its own when
// a part fails (a grid without memory has only the grids' line); a WARNING
// of the spectrum calibration counts as a failure.
FunctionStatus EDR__process(EDR* edr, Grids* grids, Config* config, const Level_1_Product* product,
                            const DetectorRows& irradiance, ChainState* state,
                            const DegradationParameter* parameters, int convert);
