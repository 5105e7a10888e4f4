// The two errors and the flag of every calibrated pixel: for a measurement
// the detector noise carried into the calibrated value (error 1) and the
// total error with the uncertainties of the key data used on the way
// (error 2), whose terms depend on the calibration type; flag 9 marks a
// negative value. An error of -1 marks a pixel whose error cannot be
// computed.
#pragma once

#include "calibration/calibration_sequence.h"
#include "calibration/edr.h"
#include "calibration/run_config.h"
#include "calibration/sdr.h"
#include "product/fcd.h"
#include "product/grids.h"
#include "support/status.h"

// Pixel flag of a negative value.
constexpr int16_t NEGATIVE_FLAG = 9;

// Calibration types: which of the polarisation, radiometric and BSDF steps
// the switches turn on for the product type.
enum CalibrationType_e : int {
  CALTYPE_SUN_NOISE = 0,          // sun, neither B nor I
  CALTYPE_NOISE = 1,              // earthshine without P and I; moon without I
  CALTYPE_SUN_BSDF = 2,           // sun, B without I
  CALTYPE_SUN_RESPONSE = 3,       // sun, I without B
  CALTYPE_SUN_BSDF_RESPONSE = 4,  // sun, B and I
  CALTYPE_POLARIZATION = 5,       // earthshine, P without I
  CALTYPE_RESPONSE = 6,           // earthshine, I without P; moon with I
  CALTYPE_POLARIZATION_RESPONSE = 7,
  CALTYPE_NONE = 8,  // any other product type: no error 2
};

int CalibrationTypeGet(int productType, const int switches[NUMBER_OF_CALIBRATIONS]);

// Errors 1 and 2 of the selected present bands; the bands are left with 0.
// work holds what the spectrum calibration left (signal copy, BSDF values,
// band-1a substitute). WARNING when a pixel's error cannot be computed or
// the measurement's time has no text form.
FunctionStatus EDR__CalculateErrors(const int bandself[NUMBER_OF_BANDS],
                                    const int switches[NUMBER_OF_CALIBRATIONS], const FCD* fcd,
                                    const Grids* grids, EDR* edr, const CalibrationWork& work);
// The errors, then flag 9 on every negative pixel of every present band
// whose flag is 0 or above 9. SUCCESS or WARNING.
FunctionStatus EDR__calculateErrorsAndFlags(EDR* edr, const Grids* grids,
                                            const int bandself[NUMBER_OF_BANDS],
                                            const int switches[NUMBER_OF_CALIBRATIONS],
                                            const FCD* fcd, const CalibrationWork& work);

// Errors of the solar spectrum over the solar bands (SDR_StartBand ..
// SDR_EndBand): error 1 from the relative error of the mean sun reference,
// error 2 adding the instrument response's key-data error; -1 in error 2
// where the response vanishes, and then WARNING. The fixed calibration data
// are read as they stand (with any correction of the mean sun reference).
FunctionStatus SDR__calculateErrors(SDR* sdr, const Config* config, const FCD* fcd);
// The errors, then flag 9 on every solar pixel whose flag is 0 or above 9
// where the irradiance, or else the response, or else the mean sun
// reference is negative. SUCCESS or WARNING.
FunctionStatus SDR__calculateErrorsAndFlags(SDR* sdr, const Config* config, const FCD* fcd);
