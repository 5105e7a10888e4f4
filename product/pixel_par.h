// The per-measurement parameter record built from an earthshine, sun or moon
// calibration record, its dump and the time-gap test of consecutive
// earthshine measurements.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "product/auxiliary.h"
#include "product/measurement.h"
#include "product/sph1.h"
#include "support/band.h"
#include "support/status.h"
#include "support/utc.h"

// Product types of a measurement: 0 earthshine (PCD), 1 sun, 2 moon (SMCD).
constexpr unsigned PIXEL_EARTHSHINE = 0;
constexpr unsigned PIXEL_SUN = 1;
constexpr unsigned PIXEL_MOON = 2;

struct PixelPar {
  int32_t MeasurementNumber;  // record index in its region, from 0
  struct UTC UTC;
  float CorrectionFactor[2];  // carried and dumped only
  int16_t ScienceDataIndex[NUMBER_OF_BANDS];
  int16_t SpectralCalibrationIndex;
  int16_t LeakageParameterIndex;
  struct AuxiliaryParameter AuxiliaryParameter;
  // Earthshine part.
  struct GeolocationC GeolocationC;
  struct PolarizationC PolarizationC;
  // Sun and moon part.
  float SunZenith;
  float SunAzimuth;
  float SecondZenith;          // BSDF zenith (sun), moon zenith (moon)
  float SecondAzimuth;         // BSDF azimuth (sun), moon azimuth (moon)
  int32_t UsedInSunReference;  // sun: 1 when used in the sun reference spectrum
  float IlluminatedFraction;   // moon
};

// Reads the record at filePos into storage of its own and builds the
// parameter record from it; the record is left untouched on failure.
FunctionStatus PixelPar__Get(FILE* stream, off_t filePos, int recordSize, const SPH1* sph,
                             unsigned productType, int measurementNumber, PixelPar* pixelPar,
                             int convert);
// record is the PCD (type 0) or SMCD (types 1, 2) already read.
FunctionStatus PixelPar__Init(const SPH1* sph, int measurementNumber, unsigned productType,
                              const void* record, int recordSize, PixelPar* pixelPar);
FunctionStatus PCD__GetSpectrumParameter(const SPH1* sph, const PCD* pcd, PixelPar* pixelPar);
FunctionStatus SMCD__GetSpectrumParameter(unsigned productType, const SPH1* sph, const SMCD* smcd,
                                          PixelPar* pixelPar);
void PixelPar__show(const PixelPar* pixelPar, FILE* stream, unsigned productType,
                    int geolocationFlag);
// ERROR when the current measurement lies more than 1510 ms before the
// earlier one, or when either text is empty.
FunctionStatus CheckGap(const char* earlier, const char* current);
