// Cost of the first part of the calibration chain: reading one measurement
// (parameter record, every band record, history of a long integration) and
// the detector corrections over all ten bands, and the Peltier noise of a
// region, whose size is the argument; and the whole processing of one
// measurement (reading, PMD, every spectrum step, errors and flags).
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include "calibration/calibration_sequence.h"
#include "calibration/detector_corrections.h"
#include "calibration/edr.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "product/pir_fsr1.h"
#include "tests/testsupport/calibration_preset.h"

namespace {

struct Fixture {
  FILE* stream;
  Level_1_ProductPtr product;
  Config config{};
  Grids grids;
  explicit Fixture(int groundPixels, uint16_t rawIntegrationTime) {
    skarv_test::ProductDesc d = skarv_test::calibrationProduct();
    skarv_test::MeasurementSet set = skarv_test::calibrationMeasurements(d, groundPixels, 0, 0);
    for (auto& band : set.bands)
      for (auto& record : band) record.integrationTime = rawIntegrationTime;
    skarv_test::addMeasurements(d, set);
    const skarv_test::BuiltProduct built = skarv_test::buildProduct(d);
    stream = built.openStream();
    product.reset(Level_1_Product__new());
    Level_1_Product__readStatic(product.get(), stream, 1);
    const FSR1& fsr = product->FSR1;
    const ProductRegion earth = Level_1_Product__region(&fsr, 0);
    FSR1__GetBandFilePos(&fsr, Level_1_Product__bandDataStart(&fsr), config.FilePos_SD);
    config.FilePosPCD = earth.start;
    config.RecordSizePCD = earth.recordSize;
    config.Level_1_ProductStream = stream;
    config.ProductType = 0;
    config.EndBand = NUMBER_OF_BANDS - 1;
    for (int& b : config.bandself) b = 1;
    Grids__init(&grids, &product->FCD);
  }
  ~Fixture() { std::fclose(stream); }
};

// Argument: raw integration time of every band (16: no history; 64: three
// earlier measurements).
void BM_ReadMeasurement(benchmark::State& state) {
  Fixture f(16, static_cast<uint16_t>(state.range(0)));
  auto edr = std::make_unique<EDR>();
  EDR__Init(&f.config, -1, edr.get());
  for (auto _ : state) {
    DR__Init(&edr->DR);
    edr->DR.MeasurementNumber = 8;
    benchmark::DoNotOptimize(
        EDR__getSpectrumDataLevel_1_Product(edr.get(), &f.grids, &f.config, f.product.get(), 1));
    EDR__clearHistory(edr.get());
  }
}
BENCHMARK(BM_ReadMeasurement)->Arg(16)->Arg(64);

void BM_DetectorCorrections(benchmark::State& state) {
  Fixture f(16, 16);
  auto edr = std::make_unique<EDR>();
  EDR__Init(&f.config, -1, edr.get());
  edr->DR.MeasurementNumber = 8;
  EDR__getSpectrumDataLevel_1_Product(edr.get(), &f.grids, &f.config, f.product.get(), 1);
  const FCD& fcd = f.product->FCD;
  const BandTable bands = BandTable__of(&fcd);
  for (auto _ : state) {
    DR& dr = edr->DR;
    for (const BandView& v : bands) {
      QualityCheck__CheckSaturation(v, dr.Signal[v.channel], dr.PixelFlag[v.channel]);
      LeakageC__Apply(&fcd.LeakageC[0], v, dr.Signal[v.channel]);
      FixedC__Apply(&fcd.FixedC, v, dr.Signal[v.channel]);
    }
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
      StrayLight__Correction(&fcd.StraylightCharacteristic, c, dr.Signal[c], 1.5f, 1.5f, bands);
    benchmark::DoNotOptimize(dr.Signal[0][100]);
  }
}
BENCHMARK(BM_DetectorCorrections);

void BM_PeltierNoise(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture f(n, 16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Config__getPeltierNoise(&f.config, &f.product->FSR1, &f.product->SPH1, &f.product->FCD, 1));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_PeltierNoise)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace

// The whole calibration of an earthshine measurement with every switch and
// the jump correction; the argument as for BM_ReadMeasurement.
void BM_ProcessMeasurement(benchmark::State& state) {
  Fixture f(16, static_cast<uint16_t>(state.range(0)));
  const int on[] = {CAL_LEAKAGE,   CAL_FPA,          CAL_FIXED,     CAL_STRAYLIGHT,
                    CAL_NORMALIZE, CAL_POLARIZATION, CAL_INTENSITY, CAL_UNIT_CONVERSION};
  for (int s : on) f.config.calibrationFilter[s] = 1;
  f.config.radianceJumpFlag = 1;
  auto irradiance = std::make_unique<DetectorRows>();
  for (DetectorRow& row : *irradiance) row.fill(250.0f);
  auto chain = std::make_unique<ChainState>();
  DegradationParameter parameters{};
  auto edr = std::make_unique<EDR>();
  EDR__Init(&f.config, -1, edr.get());
  int n = 4;
  for (auto _ : state) {
    edr->DR.MeasurementNumber = n;
    benchmark::DoNotOptimize(EDR__process(edr.get(), &f.grids, &f.config, f.product.get(),
                                          *irradiance, chain.get(), &parameters, 1));
    EDR__clearHistory(edr.get());
    n = n == 15 ? 4 : n + 1;
  }
}
BENCHMARK(BM_ProcessMeasurement)->Arg(16)->Arg(64);
