// Per-measurement calibration records of the Level 1 product: the earthshine
// record (PCD) with its geolocation and polarisation parts, the sun and moon
// record (SMCD), and the tail (xCD) that both end in.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <variant>

#include "support/band.h"
#include "support/status.h"
#include "support/utc.h"

constexpr int MPH_L1_SIZE = 34;
constexpr int SPH_L1_SIZE = 22;
constexpr int AUXILIARY_DATA_SIZE = 198;
constexpr int GEOLOCATION_SIZE = 153;
constexpr int POLARIZATION_SIZE = 100;
constexpr int XCD_SIZE = 472;
constexpr int PCD_SIZE = 737;
constexpr int SMCD_SIZE = 512;
constexpr int POLARIZATION_POINTS = 8;

struct ZenithAzimuth {
  float Zenith;
  float Azimuth;
};

struct LatLong {
  float Latitude;
  float Longitude;
};

struct GeolocationC {
  struct UTC UTC;
  ZenithAzimuth NorthSunAngle[3];
  ZenithAzimuth NorthLoS_Angle[3];
  ZenithAzimuth SpacecraftSunAngle[3];
  ZenithAzimuth SpacecraftLoS_Angle[3];
  float SatelliteHeight;
  float EarthRadius;
  int8_t SunGlint;  // never converted
  // Corners 1 to 4 of the ground pixel, then its centre.
  LatLong CornerCoord[5];
};

struct PolarizationC {
  float Coefficient[POLARIZATION_POINTS];
  float Wavelength[POLARIZATION_POINTS];
  float Error[POLARIZATION_POINTS];
  float Chi;  // polarisation plane angle
};

// The tail of every measurement record.
struct xCD {
  uint8_t MPH_L1[MPH_L1_SIZE];  // raw, never converted
  uint8_t SPH_L1[SPH_L1_SIZE];  // raw, never converted
  uint16_t AuxiliaryData[AUXILIARY_DATA_SIZE];
  // Record number of the measurement's band data record per band; -1 when
  // the band is absent.
  int16_t ScienceDataIndex[NUMBER_OF_BANDS];
};

struct PCD {
  struct GeolocationC GeolocationC;
  float CorrectionFactor[2];  // dark current and noise correction factors
  int16_t SpectralCalibrationIndex;
  int16_t LeakageParameterIndex;
  struct PolarizationC PolarizationC;
  struct xCD xCD;
};

// One format for the sun and the moon region.
struct SMCD {
  struct UTC UTC;
  float SunZenith;
  float SunAzimuth;
  float SecondZenith;   // BSDF zenith (sun), moon zenith (moon)
  float SecondAzimuth;  // BSDF azimuth (sun), moon azimuth (moon)
  // Sun: 0 or more when used in the sun reference; moon: illuminated fraction.
  float MeanSunReference;
  float CorrectionFactor[2];
  int16_t SpectralCalibrationIndex;
  int16_t LeakageParameterIndex;
  struct xCD xCD;
};

// The record a time-reading callback leaves behind: the earthshine callback
// puts a PCD there, the sun and moon callback an SMCD. The holder knows which
// one it holds, so a sun or moon record is never taken for an earthshine
// record: std::get_if<PCD> finds none.
using MeasurementRecord = std::variant<std::monostate, PCD, SMCD>;

// Reads the record at a file position and hands back its time; with a record
// holder the whole record is left there too. The record size is fixed by the
// format and not used.
using ReadTimeCallback = FunctionStatus (*)(FILE* stream, off_t filePos, int recordSize, UTC* utc,
                                            MeasurementRecord* record, int convert);

FunctionStatus GeolocationC__read(GeolocationC* geo, FILE* stream, int convert);
void GeolocationC__Sun2Host(GeolocationC* geo);
void GeolocationC__show(const GeolocationC* geo, FILE* stream);

FunctionStatus PolarizationC__read(PolarizationC* pol, FILE* stream, int convert);
void PolarizationC__Sun2Host(PolarizationC* pol);
void PolarizationC__show(const PolarizationC* pol, FILE* stream);

// Number of bytes accepted: 34, 56, 452 or 472 (complete).
int xCD__Read(FILE* stream, uint8_t* mph, uint8_t* sph, uint16_t* auxiliary,
              int16_t* scienceDataIndex);

FunctionStatus PCD__read(PCD* pcd, FILE* stream, int convert);
void PCD__Sun2Host(PCD* pcd);
void PCD__show(const PCD* pcd, FILE* stream, int full);
FunctionStatus PCD__ReadTime(FILE* stream, off_t filePos, int recordSize, UTC* utc,
                             MeasurementRecord* record, int convert);

FunctionStatus SMCD__read(SMCD* smcd, FILE* stream, int convert);
void SMCD__Sun2Host(SMCD* smcd);
void SMCD__show(const SMCD* smcd, FILE* stream, int full);
FunctionStatus SMCD__ReadTime(FILE* stream, off_t filePos, int recordSize, UTC* utc,
                              MeasurementRecord* record, int convert);
