// Cost of the wavelength calibration of the solar spectrum: the
// cross-correlation of all windows of the four channels against the
// reference solar spectra and the four shift fits, on a sun spectrum made
// from the reference spectrum with a small shift per channel.
#include <benchmark/benchmark.h>

#include <vector>

#include "calibration/kurucz.h"
#include "calibration/wavelength_calibration.h"
#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/spectral_sets.h"

namespace {

struct Channels {
  Spectrum measured[NUMBER_OF_CHANNELS];
  Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS];
  Channels() {
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      std::vector<float> grid;
      for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
        double lambda = 0.0, power = 1.0;
        for (double coefficient : skarv_test::TABLE_SPECTRAL_SET[c]) {
          lambda += coefficient * power;
          power *= p;
        }
        grid.push_back(static_cast<float>(lambda));
      }
      Spectrum& m = measured[c];
      m.re = skarv_test::shiftedReferenceSun(grid, skarv_test::DETECTOR_FWHM_NM[c],
                                             skarv_test::SAMPLE_SUN_SHIFT_NM[c]);
      m.grid = grid;
      m.numberOfValues = PIXELS_PER_CHANNEL;
      m.hasGrid = 1;
      for (int s = 0; s < TEMPLATE_SEGMENTS; ++s) {
        const float* table = kurucz_table(c, s);
        const int n = n_kurucz[c * TEMPLATE_SEGMENTS + s];
        Spectrum& r = reference[c][s];
        r.grid.assign(table, table + n);
        r.re.assign(table + n, table + 2 * n);
        r.numberOfValues = n;
        r.hasGrid = 1;
        r.constantSamplingInterval = 1;
      }
    }
  }
};

void BM_FourChannelCrossCorrelation(benchmark::State& state) {
  const Channels channels;
  int windows = 0;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) windows += NUMBER_OF_WINDOWS[c];
  for (auto _ : state) {
    WavelengthCalibrationResults results{};
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
      benchmark::DoNotOptimize(
          Spectrum__wavelengthCalibration(&channels.measured[c], c, channels.reference[c], &results));
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * windows);
}
BENCHMARK(BM_FourChannelCrossCorrelation)->Unit(benchmark::kMillisecond);

}  // namespace
