#include "tests/testsupport/sample_product.h"

#include <cstring>

#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/spectral_sets.h"

namespace skarv_test {

ProductDesc sampleProduct(int nEarth, int nSun, int nMoon) {
  ProductDesc product = smallProduct();
  // Wavelengths where the reference solar spectra are, and a sun mean
  // reference that looks like the sun with a small known shift per channel,
  // so that the cross-correlation of the solar spectrum has something to find.
  SpectralDesc& fixedSet =
      product.fcd.spectral.at(static_cast<size_t>(product.fcd.spectralCalibrationIndex));
  std::memcpy(fixedSet.coefficient, TABLE_SPECTRAL_SET, sizeof fixedSet.coefficient);
  setRealisticSunReference(product, SAMPLE_SUN_SHIFT_NM);
  addMeasurements(product, sampleMeasurements(product, nEarth, nSun, nMoon));
  return product;
}

}  // namespace skarv_test
