// The radiometric steps: division by the instrument's radiance response, the
// albedo, the solar irradiance of the mean sun reference, the mean sun PMD
// scaling, the radiance-jump correction, the reflectivity check of bands 3
// and 4 and the photon units. Rows are channel rows; each step works over the
// pixels of the band view it is given.
#pragma once

#include <cstdint>
#include <span>

#include "calibration/detector_rows.h"
#include "product/auxiliary.h"
#include "product/fcd.h"
#include "support/status.h"

using PmdReadouts = float[NUMBER_OF_PMDS][PMD_READOUTS];

// Integration time (s) up to which the PMD readouts cover the band's
// integration, so that the jump factor can be built.
constexpr float JUMP_MAX_INTEGRATION_TIME = 1.5f;
// Wavelength (nm) at which the reflectivities of bands 3 and 4 are compared.
constexpr float REFLECTIVITY_CHECK_WAVELENGTH = 600.0f;

// signal /= the radiance response resampled from the reference grid onto the
// pixel grid; 0 where that response vanishes.
void IntensityC__Apply(BandView band, ConstRowSpan referenceGrid, ConstRowSpan radianceResponse,
                       RowSpan signal, ConstRowSpan pixelGrid);
// The radiance response resampled as IntensityC__Apply resamples it, over
// the band's pixels; for callers that keep it from one measurement to the
// next.
void IntensityC__ResampleResponse(BandView band, ConstRowSpan referenceGrid,
                                  ConstRowSpan radianceResponse, ConstRowSpan pixelGrid,
                                  RowSpan response);
// IntensityC__Apply from the response already resampled.
void IntensityC__ApplyResampled(BandView band, ConstRowSpan radianceResponse, ConstRowSpan response,
                                RowSpan signal);
// signal /= the solar irradiance resampled from the reference grid onto the
// pixel grid; 0 where the irradiance vanishes.
void IntensityC__CalculateAlbedo(BandView band, ConstRowSpan irradiance, ConstRowSpan referenceGrid,
                                 RowSpan signal, ConstRowSpan pixelGrid);
// irradiance = mean sun reference / instrument response, pixel by pixel, on
// the band's channel.
void IntensityC__CalculateSunCalibrated(const IntensityC* intensity, BandView band,
                                        RowSpan irradiance);
// Divides the 16 readouts of PMD k by the mean sun PMD value at the PMD
// wavelengths (ascending); ERROR with the readouts unchanged when that value
// or the record's own is below 1e-9.
FunctionStatus IntensityC__ApplyPMD(const IntensityC* intensity,
                                    const float wavelengths[NUMBER_OF_PMDS], int k,
                                    std::span<float, PMD_READOUTS> readouts, const char* timeText);

// sums[k] = the readouts of PMD k that an integration of t seconds covers;
// nothing for t above 1.5 s. Integration times are never negative.
void IntensityC__PrepareJumpCorrection(const PmdReadouts& readouts, float t,
                                       float sums[NUMBER_OF_PMDS]);
// Scales the signal by the jump factor (t <= 1.5 s and gap flag 1) and stores
// the PMD level at the end of the integration into previous, the row the
// next pixel takes as its start level when t >= 1.5 s.
void IntensityC__CorrectJumps(BandView band, ConstRowSpan pixelGrid, RowSpan signal, float t,
                              int16_t gap, const PmdReadouts& readouts,
                              const float sums[NUMBER_OF_PMDS], RowSpan previous);

// reflectivity = signal * pi / (cos(zenith) * irradiance), pixel by pixel.
void Reflectivity__Compute(BandView band, float solarZenith, ConstRowSpan irradiance,
                           ConstRowSpan signal, RowSpan reflectivity);
// Grades the agreement of the mean reflectivities of bands 3 and 4 around
// the wavelength: 0 within 10 %, 1 within 40 %, 2 otherwise. ERROR (result 0)
// when either band has fewer than seven pixels around it or none on its
// side of the wavelength.
FunctionStatus Reflectivity__Check(BandView band3, ConstRowSpan grid3, ConstRowSpan reflectivity3,
                                   BandView band4, ConstRowSpan grid4, ConstRowSpan reflectivity4,
                                   int* result, float wavelength);

// mW/(m^2 nm) to photons/(s cm^2 nm), per steradian alike, and back.
float Watt2Photon(float value, float wavelength);
float Photon2Watt(float value, float wavelength);
