// Cost of the polarisation step of one band: the curve alone, the factor
// applied to the signal, the factor with its error (three curves and one
// resampling of eta), and the step with its error as a measurement does
// both from eta already resampled: the error computing the step's curve
// again, or taking the curve the step kept. The argument is the band's
// pixel count.
#include <memory>

#include <benchmark/benchmark.h>

#include "calibration/polarization.h"

namespace {

const char* const DATE = "05-JAN-2004 13:45:10.500";

struct Fixture {
  DetectorRow grid{}, eta{}, signal{}, q{}, factor{}, error{};
  PolarizationC record{};
  std::unique_ptr<KeyDataError> errors = std::make_unique<KeyDataError>();
  BandView band;

  explicit Fixture(int pixels) : band{BAND_2B, 1, 0, static_cast<int16_t>(pixels - 1)} {
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
      grid[p] = 300.0f + 0.5f * static_cast<float>(p);
      eta[p] = 0.2f + 0.0002f * static_cast<float>(p);
      signal[p] = 1000.0f;
    }
    // Seventh point and the three PMDs: the Akima curve and the analytic
    // join below PMD 1.
    const float x[4] = {340, 400, 460, 520}, y[4] = {0.5f, 0.35f, 0.2f, 0.05f};
    const int index[4] = {6, 0, 1, 2};
    for (int i = 0; i < POLARIZATION_POINTS; ++i) record.Coefficient[i] = POLARIZATION_INVALID;
    for (int k = 0; k < 4; ++k) {
      record.Coefficient[index[k]] = y[k];
      record.Wavelength[index[k]] = x[k];
      record.Error[index[k]] = 0.02f;
    }
    for (auto& channel : errors->budget[KDE_ETA]) channel[0] = channel[1] = 0.3f;
  }
};

void BM_PolarisationCurve(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PolarizationC__Compute(f.record, f.grid, f.q, f.band, DATE);
    benchmark::DoNotOptimize(f.q.data());
  }
}
BENCHMARK(BM_PolarisationCurve)->Arg(128)->Arg(1024);

void BM_PolarisationApply(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PolarizationC__Apply(f.record, f.eta, f.grid, f.signal, f.grid, f.band, DATE);
    benchmark::DoNotOptimize(f.signal.data());
  }
}
BENCHMARK(BM_PolarisationApply)->Arg(128)->Arg(1024);

void BM_PolarisationFactorError(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PolarizationC__ComputePolFakError(f.record, f.eta, f.grid, f.grid, f.band, *f.errors, f.factor,
                                      f.error, DATE);
    benchmark::DoNotOptimize(f.error.data());
  }
}
BENCHMARK(BM_PolarisationFactorError)->Arg(128)->Arg(1024);

void BM_PolarisationStepAndErrorCurveAgain(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PolarizationC__ApplyResampled(f.record, f.eta, f.signal, f.grid, f.band, DATE);
    PolarizationC__ComputePolFakErrorResampled(f.record, f.eta, f.grid, f.band, *f.errors, f.factor,
                                               f.error, DATE);
    benchmark::DoNotOptimize(f.error.data());
  }
}
BENCHMARK(BM_PolarisationStepAndErrorCurveAgain)->Arg(128)->Arg(1024);

void BM_PolarisationStepAndErrorKeptCurve(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  auto kept = std::make_unique<PolarizationCurve>();
  for (auto _ : state) {
    PolarizationC__ApplyResampled(f.record, f.eta, f.signal, f.grid, f.band, DATE, *kept);
    if (PolarizationCurve__serves(*kept, f.record, f.grid, f.band))
      PolarizationC__ComputePolFakErrorOfCurve(f.record, kept->q, f.eta, f.grid, f.band, *f.errors,
                                               f.factor, f.error, DATE);
    benchmark::DoNotOptimize(f.error.data());
  }
}
BENCHMARK(BM_PolarisationStepAndErrorKeptCurve)->Arg(128)->Arg(1024);

}  // namespace
