// Cost of the wavelength-dependent steps over one 1024-pixel channel row:
// the radiometric division (a full-row Akima resampling), the degradation
// correction of a band against the factor taken pixel by pixel, the
// radiance-jump factor and the asymmetric azimuth correction.
#include <benchmark/benchmark.h>

#include "calibration/bsdf.h"
#include "calibration/degradation_parameter.h"
#include "calibration/intensity.h"

namespace {

// Each value is computed from its index rather than by adding step repeatedly, so rounding errors
// do not build up along the row. A step of 0 gives a constant row.
DetectorRow grid(float start, float step) {
  DetectorRow row;
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) row[i] = start + step * static_cast<float>(i);
  return row;
}

// Channel index 2 and pixels 10 to 1013 inclusive, so the loops over this band cover 1004 pixels.
const BandView kBand{BAND_3, 2, 10, 1013};

void BM_IntensityApply(benchmark::State& state) {
  const DetectorRow reference = grid(400.0f, 0.2f);
  // Pixel wavelengths lie 0.05 nm, a quarter of a step, above the reference ones, so the targets
  // fall between reference points. Pixel 1013 is at 602.65 nm, still inside the reference row,
  // which ends at 604.6 nm.
  const DetectorRow pixels = grid(400.05f, 0.2f);
  DetectorRow response = grid(1.0f, 0.001f);
  DetectorRow signal = grid(100.0f, 0.0f);
  for (auto _ : state) {
    IntensityC__Apply(kBand, reference, response, signal, pixels);
    benchmark::DoNotOptimize(signal[500]);
  }
}
BENCHMARK(BM_IntensityApply);

// One range with the largest matrices the file allows.
DegradationParameter degradation() {
  DegradationParameter self{};
  DegradationTimeRange range{};
  range.start = UTC{0, 0};
  range.end = UTC{40000, 0};
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    range.Lambda_0[c] = 500.0;
    range.columns[c] = DEGRADATION_MAX_COLUMNS;
    range.rows[c] = DEGRADATION_MAX_ROWS;
    // Element [0][0] is 1 and the others are tiny but not zero, so no matrix term drops out as an
    // exact zero.
    for (int s = 0; s < DEGRADATION_MAX_ROWS; ++s)
      for (int k = 0; k < DEGRADATION_MAX_COLUMNS; ++k)
        range.matrix[c][s][k] = (s == 0 && k == 0) ? 1.0 : 1e-9;
  }
  range.dimRead = true;
  self.time_range.push_back(range);
  self.JULY_3_1995 = UTC{16619, 0};
  self.file_read = 1;
  return self;
}

void BM_DegradationApply(benchmark::State& state) {
  const DegradationParameter self = degradation();
  const DetectorRow wavelengths = grid(400.0f, 0.2f);
  DetectorRow values = grid(1.0f, 0.0f);
  // The day must lie inside the only range degradation() sets up, 0 to 40000; it is 1381 days
  // after day 16619 stored there.
  const UTC t{18000, 1234};
  for (auto _ : state) {
    DegradationParameter__Apply(&self, kBand, wavelengths, values, &t);
    benchmark::DoNotOptimize(values[500]);
  }
}
BENCHMARK(BM_DegradationApply);

// Uses the same inputs as BM_DegradationApply but calls getP once per pixel, 1004 times a round,
// so the two timings can be compared directly. Keep both set-ups equal.
void BM_DegradationFactorPerPixel(benchmark::State& state) {
  const DegradationParameter self = degradation();
  const DetectorRow wavelengths = grid(400.0f, 0.2f);
  DetectorRow values = grid(1.0f, 0.0f);
  const UTC t{18000, 1234};
  for (auto _ : state) {
    for (int i = kBand.first; i <= kBand.last; ++i) {
      double p;
      DegradationParameter__getP(&self, kBand.channel, wavelengths[i], &t, &p);
      values[i] = static_cast<float>(values[i] / p);
    }
    benchmark::DoNotOptimize(values[500]);
  }
}
BENCHMARK(BM_DegradationFactorPerPixel);

void BM_RadianceJump(benchmark::State& state) {
  PmdReadouts readouts;
  for (auto& pmd : readouts)
    for (int j = 0; j < PMD_READOUTS; ++j) pmd[j] = 100.0f + static_cast<float>(j);
  float sums[NUMBER_OF_PMDS];
  const DetectorRow pixels = grid(300.0f, 0.5f);
  DetectorRow signal = grid(1.0f, 0.0f);
  DetectorRow previous = grid(110.0f, 0.0f);
  for (auto _ : state) {
    // sums is uninitialised until this call fills it from the readouts, so it must come before
    // CorrectJumps, and both take the same 0.75.
    IntensityC__PrepareJumpCorrection(readouts, 0.75f, sums);
    IntensityC__CorrectJumps(kBand, pixels, signal, 0.75f, 1, readouts, sums, previous);
    benchmark::DoNotOptimize(signal[500]);
  }
}
BENCHMARK(BM_RadianceJump);

void BM_AzimuthCorrection(benchmark::State& state) {
  AzimuthCorrection parameters{};
  // With a0 equal to c the quadratic terms cancel where a1 is 0, leaving a factor of 1. For a1 =
  // 0.006 and x = 1.5 it is 1.008775 / 0.999775, about 1.009.
  parameters.c = 1e-4f;
  parameters.a0 = 1e-4f;
  parameters.n = AZIMUTH_CORR_MAX_PAIRS;
  for (int i = 0; i < parameters.n; ++i) {
    parameters.wavelength[i] = 240.0f + 6.0f * static_cast<float>(i);
    parameters.a1[i] = 1e-3f * static_cast<float>(i % 7);
  }
  const DetectorRow wavelengths = grid(400.0f, 0.2f);
  DetectorRow signal = grid(1.0f, 0.0f);
  for (auto _ : state) {
    BSDF__CorrectAzimuth(&parameters, 1.5f, kBand, signal, wavelengths);
    benchmark::DoNotOptimize(signal[500]);
  }
}
BENCHMARK(BM_AzimuthCorrection);

}  // namespace
