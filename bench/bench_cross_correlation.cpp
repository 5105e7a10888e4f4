// Cost of the wavelength calibration of the solar spectrum and of what a
// sun run pays once:
// - the cross-correlation of all windows of the four channels against the
//   reference solar spectra and the four shift fits, on a sun spectrum made
//   from the reference spectrum with a small shift per channel, with a plan
//   made for every transform and with the plans kept over the channels as
//   the solar spectrum keeps them;
// - the whole solar spectrum of a run (SDR__init, the cross-correlation on)
//   of the sample product, whose mean sun reference is the reference solar
//   spectrum seen by the detector, a little shifted per channel;
// - a sun run's fixed cost: the built program on a sample product of four
//   sun measurements with the default calibration (`skarv -s`), whose time
//   is mostly the solar spectrum. With SKARV_BENCH_BEFORE naming another
//   build of the program (for instance the one before a change), every round
//   runs that one too, and the counters give its time and the ratio of the
//   two, measured under the same load.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/program_runs.h"
#include "calibration/complex_transform.h"
#include "calibration/kurucz.h"
#include "calibration/sdr.h"
#include "calibration/wavelength_calibration.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/sample_product.h"
#include "tests/testsupport/spectral_sets.h"

#ifndef SKARV_PROGRAM
#error "SKARV_PROGRAM must name the built program"
#endif

namespace fs = std::filesystem;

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

int allWindows() {
  int windows = 0;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) windows += NUMBER_OF_WINDOWS[c];
  return windows;
}

void BM_FourChannelCrossCorrelation(benchmark::State& state) {
  const Channels channels;
  for (auto _ : state) {
    WavelengthCalibrationResults results{};
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
      benchmark::DoNotOptimize(Spectrum__wavelengthCalibration(&channels.measured[c], c,
                                                               channels.reference[c], &results));
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * allWindows());
}
BENCHMARK(BM_FourChannelCrossCorrelation)->Unit(benchmark::kMillisecond);

void BM_FourChannelCrossCorrelationKeptPlans(benchmark::State& state) {
  const Channels channels;
  for (auto _ : state) {
    WavelengthCalibrationResults results{};
    TransformPlans plans;
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
      benchmark::DoNotOptimize(Spectrum__wavelengthCalibration(
          &channels.measured[c], c, channels.reference[c], &results, &plans));
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * allWindows());
}
BENCHMARK(BM_FourChannelCrossCorrelationKeptPlans)->Unit(benchmark::kMillisecond);

// ---- The solar spectrum of a run --------------------------------------------

void BM_SolarSpectrum(benchmark::State& state) {
  using namespace skarv_test;
  Level_1_ProductPtr product = newProduct();
  if (readStatic(buildProduct(sampleProduct(0, 0, 0)), product.get()) != SUCCESS) {
    state.SkipWithError("the sample product cannot be read");
    return;
  }
  Config config{};
  config.SDR_StartBand = BAND_1A;
  config.SDR_EndBand = BAND_4;
  for (int& s : config.calibrationFilter) s = 1;
  config.xCorrelationFlag = 1;
  auto sdr = std::make_unique<SDR>();
  auto wavelengths = std::make_unique<DetectorRows>();
  DegradationParameter parameters{};
  for (auto _ : state) {
    if (SDR__init(sdr.get(), wavelengths.get(), &config, &product->FCD, &parameters) != SUCCESS) {
      state.SkipWithError("the solar spectrum failed");
      break;
    }
    benchmark::DoNotOptimize(wavelengths->data());
  }
}
BENCHMARK(BM_SolarSpectrum)->Unit(benchmark::kMillisecond);

// ---- A sun run through the program ----------------------------------------

// A folder holding the sample product with four sun measurements.
struct SunWorkspace : skarv_bench::TempFolder {
  SunWorkspace() : TempFolder("skarv_bench_sun") {
    if (!skarv_test::buildProduct(skarv_test::sampleProduct(0, 4, 0))
             .writeFile((dir / "product.l1").string()))
      std::abort();
  }
};

// Wall time in seconds of `program -s product.l1 sun` in dir; negative when
// it does not end with exit code 0.
double sunRun(const fs::path& dir, const char* program) {
  const auto start = std::chrono::steady_clock::now();
  if (skarv_bench::runProgram(program, dir, {"skarv", "-s", "product.l1", "sun"}).exitCode != 0)
    return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SunRunFixedCost(benchmark::State& state) {
  const SunWorkspace work;
  const char* before = std::getenv("SKARV_BENCH_BEFORE");
  double beforeSeconds = 0.0, seconds = 0.0;
  for (auto _ : state) {
    const double t = sunRun(work.dir, SKARV_PROGRAM);
    if (t < 0.0) {
      state.SkipWithError("the sun run failed");
      break;
    }
    state.SetIterationTime(t);
    seconds += t;
    if (before != nullptr && *before != '\0') {
      const double b = sunRun(work.dir, before);
      if (b < 0.0) {
        state.SkipWithError("the sun run of SKARV_BENCH_BEFORE failed");
        break;
      }
      beforeSeconds += b;
    }
  }
  if (beforeSeconds > 0.0 && state.iterations() > 0) {
    state.counters["before_ms"] = 1e3 * beforeSeconds / static_cast<double>(state.iterations());
    state.counters["ratio_to_before"] = seconds / beforeSeconds;
  }
}
BENCHMARK(BM_SunRunFixedCost)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
