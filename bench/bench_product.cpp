// Cost of reading a product: the static records, the selection of a ground
// pixel range by time, and the geolocation listing over that range. The
// region sizes are the benchmark's argument so that growth is visible.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "extract/config.h"
#include "extract/listings.h"
#include "extract/selection.h"
#include "product/level_1_product.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/sample_product.h"

namespace {

struct Fixture {
  FILE* stream;
  Level_1_ProductPtr product;
  explicit Fixture(int groundPixels) {
    const skarv_test::BuiltProduct built =
        skarv_test::buildProduct(skarv_test::sampleProduct(groundPixels, 4, 2));
    stream = built.openStream();
    product.reset(Level_1_Product__new());
    Level_1_Product__readStatic(product.get(), stream, 1);
  }
  ~Fixture() { std::fclose(stream); }
};

void BM_StaticRead(benchmark::State& state) {
  Fixture f(16);
  for (auto _ : state) {
    Level_1_ProductPtr p(Level_1_Product__new());
    std::rewind(f.stream);
    benchmark::DoNotOptimize(Level_1_Product__readStatic(p.get(), f.stream, 1));
  }
}
BENCHMARK(BM_StaticRead);

// Selects the whole earthshine region by time, then lists it.
void BM_SelectAndListGeolocation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture f(n);
  const FSR1& fsr = f.product->FSR1;
  const ProductRegion earth = Level_1_Product__region(&fsr, 0);
  const off_t bandData = Level_1_Product__bandDataStart(&fsr);
  FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    Config* c = Config__new();
    Filter__setDefaultValues(c, 0);
    c->Level_1_ProductStream = f.stream;
    c->timeFlag = 1;
    c->timeStart = UTC{skarv_test::SAMPLE_DAY, skarv_test::SAMPLE_EARTH_START_MS};
    c->timeStop = UTC{skarv_test::SAMPLE_DAY + 1, 0};
    Config__init(c, 0, earth.readTime, earth.start, earth.count, earth.recordSize, bandData,
                 fsr.NoOfBDR_Rec, fsr.BDR_Rec_Size, 1);
    benchmark::DoNotOptimize(Config__extractGLRInfoShow(sink, c, &f.product->SPH1, 0, 1));
    c->Level_1_ProductStream = nullptr;
    Config__delete(c);
  }
  std::fclose(sink);
  state.SetComplexityN(n);
}
BENCHMARK(BM_SelectAndListGeolocation)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace
