// The calibrated solar spectrum of a run: built once from the mean sun
// reference spectrum of the fixed calibration data, with the wavelengths of
// each channel corrected by cross-correlating it with the reference solar
// spectra.
#pragma once

#include <cstdio>

#include "calibration/degradation_parameter.h"
#include "calibration/detector_rows.h"
#include "calibration/run_config.h"
#include "calibration/spectrum.h"
#include "calibration/wavelength_calibration.h"
#include "product/fcd.h"
#include "support/status.h"

struct SDR {
  DetectorRows Irradiance;  // mW/(m2 nm), or photons/(s cm2 nm) with photon units
  DetectorRows Error1;
  DetectorRows Error2;
  FlagRows PixelFlag;
};

// Builds the solar spectrum and its wavelengths over the bands
// SDR_StartBand..SDR_EndBand. With -e or -f the fixed calibration data's
// mean sun reference is corrected in place for the rest of the run, with the
// parameter file's state. SUCCESS, or FATAL after its line.
FunctionStatus SDR__init(SDR* sdr, DetectorRows* wavelengths, const Config* config, FCD* fcd,
                         const DegradationParameter* parameters);

// The measured spectrum of each channel (irradiance and wavelengths over
// the channel's span of bands) and the three reference segments of each
// channel. FATAL (logged, every spectrum empty) when they cannot be
// allocated.
FunctionStatus SDR__Init_XCorr(const DetectorRows* wavelengths, const FCD* fcd, const SDR* sdr,
                               Spectrum measured[NUMBER_OF_CHANNELS],
                               Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS]);
FunctionStatus SDR__Delete_XCorr(Spectrum measured[NUMBER_OF_CHANNELS],
                                 Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS]);
// Whether a channel's wavelengths take its shift polynomial: its calibration
// succeeded and its spectral error is at most MAXIMUM_SPECTRAL_ERROR (an
// error that is not a number is not).
bool SDR__appliesWavelengthCorrection(FunctionStatus status, double spectralError);
// The result block of the cross-correlation, for the fixed-calibration dump.
FunctionStatus SDR__Show_XCorr(FILE* stream, const WavelengthCalibrationResults* results);
