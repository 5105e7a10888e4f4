/*
 * Supplies a sun spectrum for tests by smoothing the Kurucz tables with a Gaussian at the
 * wavelength asked for. The tables are merged once into a shared grid, which smoothedReferenceSun
 * samples for the other functions. setRealisticSunReference overwrites a product's mean sun
 * reference from it, so the product's spectral sets and instrument response must be filled in
 * first.
 */
#include "tests/testsupport/reference_sun.h"

#include <cmath>
#include <stdexcept>

#include "calibration/kurucz.h"

namespace skarv_test {

namespace {

constexpr double FIRST_NM = 235.0;
constexpr double STEP_NM = 0.01;
constexpr int SAMPLES = 56001;  // 235.00 .. 795.00 nm

// The twelve overlapping tables put side by side on one 0.01 nm grid.
const std::vector<double>& wholeSpectrum() {
  static const std::vector<double> spectrum = [] {
    std::vector<double> s(SAMPLES, 0.0);
    for (int t = 0; t < KURUCZ_TABLES; ++t) {
      const float* table = kurucz_table(t / 3, t % 3);
      const int n = n_kurucz[t];
      const int offset = static_cast<int>(std::lround((table[0] - FIRST_NM) / STEP_NM));
      // A table holds its n wavelengths first and then its n values; where tables overlap, the
      // later one wins.
      for (int k = 0; k < n; ++k) s[static_cast<size_t>(offset + k)] = table[n + k];
    }
    return s;
  }();
  return spectrum;
}

}  // namespace

double smoothedReferenceSun(double lambda, double fwhm) {
  const std::vector<double>& s = wholeSpectrum();
  const double sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  const double centre = (lambda - FIRST_NM) / STEP_NM;
  // Four sigma on either side: a width of 0.2 nm gives sigma 0.0849 nm and a reach of 34 samples.
  const int reach = static_cast<int>(std::ceil(4.0 * sigma / STEP_NM));
  const int k0 = static_cast<int>(std::floor(centre)) - reach,
            k1 = static_cast<int>(std::ceil(centre)) + reach;
  // The whole window must fit, so a wavelength just inside either end throws too.
  if (k0 < 0 || k1 >= SAMPLES)
    throw std::out_of_range("smoothedReferenceSun: wavelength outside the tables");
  double sum = 0.0, weights = 0.0;
  for (int k = k0; k <= k1; ++k) {
    const double d = (k - centre) * STEP_NM / sigma;
    const double w = std::exp(-0.5 * d * d);
    sum += w * s[static_cast<size_t>(k)];
    weights += w;
  }
  return sum / weights;
}

// With a shift of 0.02 a line at 400.00 nm appears at 400.02 on the grid.
std::vector<float> shiftedReferenceSun(const std::vector<float>& grid, double fwhm, double shift) {
  std::vector<float> values(grid.size());
  for (size_t i = 0; i < grid.size(); ++i)
    values[i] = static_cast<float>(smoothedReferenceSun(grid[i] - shift, fwhm));
  return values;
}

void setRealisticSunReference(ProductDesc& product, const double shift[4]) {
  setRealisticSunReference(product, [shift](int channel, double) { return shift[channel]; });
}

void setRealisticSunReference(ProductDesc& product,
                              const std::function<double(int channel, double lambda)>& shift) {
  FixedCalibrationDesc& f = product.fcd;
  const SpectralDesc& set = f.spectral.at(static_cast<size_t>(f.spectralCalibrationIndex));
  // Photons/(s cm2 nm) per mW/(m2 nm) and nm.
  const double photonsPerWatt = 5.034036e8;
  for (int c = 0; c < 4; ++c) {
    for (int p = 0; p < 1024; ++p) {
      double lambda = 0.0, power = 1.0;
      for (double coefficient : set.coefficient[c]) {
        lambda += coefficient * power;
        power *= p;
      }
      lambda = static_cast<float>(lambda);
      const size_t i = static_cast<size_t>(c * 1024 + p);
      const double photons = smoothedReferenceSun(lambda - shift(c, lambda), DETECTOR_FWHM_NM[c]);
      // Dividing by wavelength and constant turns photons back into power units, which the pixel's
      // response then scales.
      f.sunMeanReference[i] =
          static_cast<float>(photons / (lambda * photonsPerWatt) * f.instrumentResponse[i]);
    }
  }
}

}  // namespace skarv_test
