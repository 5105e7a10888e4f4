// The diffuser's bidirectional scattering distribution function (BSDF) of a
// sun measurement: the symmetric model of the fixed calibration data and the
// asymmetric azimuth correction from the parameter file.
#pragma once

#include <cstdint>

#include "calibration/degradation_parameter.h"
#include "calibration/detector_rows.h"
#include "product/fcd.h"
#include "support/status.h"

// Azimuth (degrees) about which the asymmetric correction is taken.
constexpr float BSDF_AZIMUTH_CENTRE = 338.5f;

// BSDF value at wavelength (nm) for the zenith term z (zenith - 90 degrees)
// and the azimuth a (degrees).
float BSDF__Calculate(const BSDF* record, float wavelength, float z, float a);
// values = the BSDF at each pixel's wavelength; signal /= values, or 0 where
// the value is not above 1e-10.
void BSDF__Apply(const BSDF* record, float zenith, float azimuth, BandView band, RowSpan signal,
                 ConstRowSpan pixelGrid, RowSpan values);
// Replaces the symmetric azimuth term by the asymmetric one for the azimuth
// offset x (degrees from 338.5); the parameters must have been loaded.
FunctionStatus BSDF__CorrectAzimuth(const AzimuthCorrection* parameters, float x, BandView band,
                                    RowSpan signal, ConstRowSpan wavelengths);
// The sun's mean azimuth offset from 338.5 degrees at a date (days since
// 1950 and milliseconds of the day), from its yearly course.
FunctionStatus BSDF__CalculateMeanSunAzimuth(float* offset, uint32_t days, uint32_t milliseconds);
// angle = |azimuth - 338.5|; pointer = p.
void BSDF__ComputeAngles(const void* p, float azimuth, const void** pointer, float* angle);
