/*
 * Builds a product whose calibration coefficients are mostly constants, and measurement records to
 * go with it. calibrationProduct takes the header of the small product and swaps in a new fixed
 * calibration block; calibrationMeasurements takes the patterned sample records and overwrites
 * counts, readouts and status values with fixed ones. The product comes first, because its band
 * limits set how many counts each band record holds.
 */
#include "tests/testsupport/calibration_preset.h"

#include <algorithm>
#include <cstring>

#include "tests/testsupport/spectral_sets.h"

namespace skarv_test {

namespace {
std::vector<float> flat(size_t n, float value) { return std::vector<float>(n, value); }
}  // namespace

ProductDesc calibrationProduct() {
  using namespace preset;
  // The header (entry points, versions, orbit) of the small product.
  ProductDesc d = smallProduct();
  for (auto& pmd : d.sph.engConversion) {
    pmd[0] = 1.0f;
    pmd[1] = 0.0f;
  }

  // Built from a default description, so a field not set below keeps its default. The detector
  // flags and the sun mean date are read from d.fcd, which therefore must not be replaced before
  // the end.
  FixedCalibrationDesc f;
  f.detectorConfFlags = d.fcd.detectorConfFlags;
  std::copy(std::begin(BANDS), std::end(BANDS), f.bcr);
  f.keyDataBudget = flat(56, KEY_DATA_BUDGET);
  f.responseF2SMDep = flat(4096, RESPONSE_F2_SMDEP);
  f.bsdfCoefficient[0] = BSDF_C0;
  f.bsdfPolynomial[0] = BSDF_P0;
  for (auto& channel : f.ghost)
    for (GhostDesc& g : channel) g = {GHOST_SYMMETRY, GHOST_SYMMETRY, 0.0f, 0.0f};
  f.triangleConvolutionWidth = TRIANGLE_WIDTH;
  std::fill(std::begin(f.fpaScaleFactor), std::end(f.fpaScaleFactor), FPA_SCALE);
  f.coefficientsUsed = FPA_COEFFICIENTS_USED;
  // The inclusive bound covers both sides and the centre: a half-width of 2 fills indices 0 to 4.
  for (int i = 0; i <= 2 * FPA_COEFFICIENTS_USED; ++i)
    f.filterCoefficient[static_cast<size_t>(i)] = FPA_FILTER_TAP;

  LeakageDesc l;
  l.arrayNoise = ARRAY_NOISE;
  std::copy(std::begin(PMD_OFFSET), std::end(PMD_OFFSET), l.pmdOffset);
  l.pmdNoise = PMD_NOISE;
  l.darkCurrent = flat(4096, DARK_CURRENT);
  f.leakage = {l};
  f.pixelGain = flat(4096, PIXEL_GAIN);

  SpectralDesc s;
  // The destination sets the byte count, so the table must have the same element type and at least
  // as many elements.
  std::memcpy(s.coefficient, TABLE_SPECTRAL_SET, sizeof s.coefficient);
  f.spectral = {s};
  f.spectralCalibrationIndex = 0;

  f.instrumentResponse = flat(4096, INSTRUMENT_RESPONSE);
  f.sunMeanReference = flat(4096, SUN_MEAN_REFERENCE);
  f.sunMeanReferenceError = flat(4096, SUN_MEAN_REFERENCE_ERROR);
  std::copy(std::begin(SUN_MEAN_PMD_VALUE), std::end(SUN_MEAN_PMD_VALUE), f.sunMeanPmdValue);
  std::copy(std::begin(SUN_MEAN_PMD_WAVELENGTH), std::end(SUN_MEAN_PMD_WAVELENGTH),
            f.sunMeanPmdWavelength);
  f.sunMeanDateDays = d.fcd.sunMeanDateDays;
  f.sunMeanDateMilliseconds = d.fcd.sunMeanDateMilliseconds;

  KeyDataL1Desc k;
  k.etaOmega = flat(1024, ETA_OMEGA);
  k.radianceResponse = flat(1024, RADIANCE_RESPONSE);
  f.keyData = {k};

  d.fcd = f;
  return d;
}

MeasurementSet calibrationMeasurements(const ProductDesc& product, int nEarth, int nSun,
                                       int nMoon) {
  using namespace preset;
  MeasurementSet set = sampleMeasurements(product, nEarth, nSun, nMoon);
  // Subset counter, fourth PMD words and science data index keep their sample values, so records
  // stay distinguishable by index.
  auto flatTail = [](TailDesc& t) {
    for (auto& pmd : t.aux.pmd)
      for (uint16_t& r : pmd) r = PMD_READOUT;
    for (uint16_t& p : t.aux.peltier) p = 0;
    t.aux.integrationStatus = 0;
    t.aux.instrStatus2 = 0;
  };
  for (PcdDesc& d : set.pcd) flatTail(d.tail);
  for (SmcdDesc& d : set.scd) flatTail(d.tail);
  for (SmcdDesc& d : set.mcd) flatTail(d.tail);
  for (auto& band : set.bands)
    for (BandRecordDesc& r : band) {
      r.qualityFlag = 0;
      r.keyDataIndex = 0;
      r.calibrationIndex = 0;
      r.integrationTime = RAW_INTEGRATION_TIME;
      // Keeps the length: band 0, pixels 10 to 399, stays at 390 counts.
      std::fill(r.counts.begin(), r.counts.end(), COUNTS);
    }
  return set;
}

}  // namespace skarv_test
