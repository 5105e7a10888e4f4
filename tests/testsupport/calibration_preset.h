// Calibration preset of the test builder: a product whose coefficients are
// flat, simple numbers, so that what each calibration step makes of a
// measurement can be worked out by hand. The patterned small product of the
// static tests stays as it is.
#pragma once

#include <cstdint>

#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test::preset {

// Band configuration (channel, first, last), ScienceData_e order: the bands
// of a channel side by side without overlap.
inline constexpr BandConfDesc BANDS[10] = {
    {0, 10, 399}, {0, 400, 1018}, {1, 10, 71}, {1, 72, 1023},   {2, 0, 1023},
    {3, 0, 1023}, {0, 0, 4},      {0, 5, 9},   {0, 1019, 1023}, {1, 0, 9}};

// Fixed calibration data: one leakage set, one spectral set, one key-data set.
inline constexpr float DARK_CURRENT = 100.0f;
inline constexpr float PMD_OFFSET[3] = {10.0f, 20.0f, 30.0f};
inline constexpr float ARRAY_NOISE = 5.0f;
inline constexpr float PMD_NOISE = 1.0f;
inline constexpr float PIXEL_GAIN = 2.0f;
// Wavelengths: the one spectral set is TABLE_SPECTRAL_SET (spectral_sets.h),
// where the cross-correlation windows of the solar spectrum find their
// reference tables.
inline constexpr float INSTRUMENT_RESPONSE = 4.0f;
inline constexpr float SUN_MEAN_REFERENCE = 1000.0f;
inline constexpr float SUN_MEAN_REFERENCE_ERROR = 10.0f;
inline constexpr float SUN_MEAN_PMD_VALUE[3] = {100.0f, 200.0f, 300.0f};
inline constexpr float SUN_MEAN_PMD_WAVELENGTH[3] = {350.0f, 500.0f, 800.0f};
inline constexpr float ETA_OMEGA = 1.0f;
inline constexpr float RADIANCE_RESPONSE = 4.0f;
inline constexpr float KEY_DATA_BUDGET = 1.0f;
inline constexpr float RESPONSE_F2_SMDEP = 0.5f;
// BSDF 1 at every angle: c0 = 1 and p0 = 1, the other terms 0.
inline constexpr float BSDF_C0 = 1.0f, BSDF_P0 = 1.0f;
// No straylight: uniform levels and ghost energies 0, ghosts mirrored about
// pixel 512, triangle width 1 (the identity).
inline constexpr int16_t GHOST_SYMMETRY = 512;
inline constexpr int16_t TRIANGLE_WIDTH = 1;
// FPA: scale 1 for every time, a flat five-tap filter (half-width 2).
inline constexpr float FPA_SCALE = 1.0f;
inline constexpr int16_t FPA_COEFFICIENTS_USED = 2;
inline constexpr float FPA_FILTER_TAP = 1.0f;

// Measurements: every band present with counts 1100, integration time 16
// units (1.5 s), quality 0, key-data and calibration index 0; PMD readouts
// 500; Peltier readings, integration and instrument status 0. Times and
// geometry as in sampleMeasurements.
inline constexpr uint16_t COUNTS = 1100;
inline constexpr uint16_t RAW_INTEGRATION_TIME = 16;
inline constexpr float INTEGRATION_TIME = 1.5f;
inline constexpr uint16_t PMD_READOUT = 500;

}  // namespace skarv_test::preset

namespace skarv_test {

// The static part of the preset (no measurement records).
ProductDesc calibrationProduct();
// The preset's measurements for a product description.
MeasurementSet calibrationMeasurements(const ProductDesc& product, int nEarth, int nSun, int nMoon);

}  // namespace skarv_test
