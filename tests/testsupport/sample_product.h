// The sample product: the small product of the static tests with sample
// measurements added. Its sun mean reference is made with the program's
// reference tables, so it belongs to the calibration level of the test
// support (library skarv_testsupport_calibration).
#pragma once

#include "tests/testsupport/measurement_builder.h"

namespace skarv_test {

// The small product with sampleMeasurements(nEarth, nSun, nMoon); its fixed
// spectral set is TABLE_SPECTRAL_SET and its sun mean reference the
// reference solar spectrum shifted by SAMPLE_SUN_SHIFT_NM.
ProductDesc sampleProduct(int nEarth, int nSun, int nMoon);

}  // namespace skarv_test
