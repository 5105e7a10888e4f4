// Baselines of the resampling, fitting and smoothing that run for every band
// of every measurement: Akima and spline resampling of one 1024-pixel
// channel onto 1024 targets, a least-squares polynomial through 1000 points,
// and the triangular smoothing of one channel.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/resample.h"
#include "numeric/smooth.h"

namespace {

constexpr int kPoints = 1024;

struct Channel {
  std::vector<float> x, y, xq, yq;
  Channel() : x(kPoints), y(kPoints), xq(kPoints), yq(kPoints) {
    for (int k = 0; k < kPoints; ++k) {
      // A wavelength grid with a gentle curvature and a smooth spectrum.
      x[k] = 240.0f + 0.11f * k + 1e-5f * k * k;
      y[k] = 1000.0f + 300.0f * std::sin(0.05f * k) + 0.2f * k;
      // Targets shifted by a fraction of a pixel, ascending.
      xq[k] = 240.03f + 0.11f * k + 1e-5f * k * k;
    }
  }
};

void BM_AkimaResampling(benchmark::State& state) {
  Channel c;
  for (auto _ : state) {
    fit_grid_akima(c.x.data(), c.y.data(), kPoints, c.xq.data(), c.yq.data(), 0, kPoints - 1);
    benchmark::DoNotOptimize(c.yq.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AkimaResampling);

void BM_SplineResampling(benchmark::State& state) {
  Channel c;
  for (auto _ : state) {
    fit_grid_spline(c.x.data(), c.y.data(), kPoints, c.xq.data(), c.yq.data(), 0, kPoints - 1);
    benchmark::DoNotOptimize(c.yq.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SplineResampling);

void BM_PolynomialFit(benchmark::State& state) {
  const int n = 1000;
  const auto ma = static_cast<int16_t>(state.range(0));
  std::vector<float> x(n), y(n);
  for (int k = 0; k < n; ++k) {
    x[k] = (k - 500) / 5000.0f;
    y[k] = 1.0f + 2.0f * x[k] - 3.0f * x[k] * x[k] + 0.01f * std::sin(0.3f * k);
  }
  std::vector<double> coef(ma);
  for (auto _ : state) {
    CalculatePolynome(x.data(), y.data(), n, coef.data(), ma);
    benchmark::DoNotOptimize(coef.data());
  }
}
BENCHMARK(BM_PolynomialFit)->Arg(3)->Arg(6);

// The kernel half-width is the argument; from 50 on the taps are cut at 100.
void BM_TriangleSmoothing(benchmark::State& state) {
  const auto h = static_cast<int16_t>(state.range(0));
  Channel c;
  for (auto _ : state) {
    triangle(c.y.data(), c.yq.data(), h, 0, kPoints - 1);
    benchmark::DoNotOptimize(c.yq.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TriangleSmoothing)->Arg(3)->Arg(20)->Arg(49);

}  // namespace
