// What the reading of a measurement allocates: nothing per measurement but
// the history, whose storage is reused, and the failure when the history
// cannot be allocated. The test program counts, and can refuse, the
// allocations of operator new.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/detector_corrections.h"
#include "calibration/edr.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/calibration_preset.h"

namespace {
long allocations = 0;
size_t refusedSize = 0;  // an allocation of exactly this many bytes fails
}  // namespace

void* operator new(size_t size) {
  if (refusedSize != 0 && size == refusedSize) throw std::bad_alloc();
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair each delete expression
// with the free inside and take it for a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace skarv_test;

namespace {

// Nine earthshine measurements; 3 and 4 integrate 6 s in every band.
BuiltProduct product() {
  ProductDesc d = calibrationProduct();
  MeasurementSet set = calibrationMeasurements(d, 9, 0, 0);
  for (auto& band : set.bands) band[3].integrationTime = band[4].integrationTime = 64;
  addMeasurements(d, set);
  return buildProduct(d);
}

FunctionStatus readMeasurement(OpenProduct& op, EDR& edr, int n) {
  edr.DR.MeasurementNumber = n;
  return EDR__getSpectrumDataLevel_1_Product(&edr, &op.grids, &op.config, op.product.get(), 1);
}

}  // namespace

TEST(EdrAllocation, OnlyTheHistoryIsAllocatedAndItsStorageIsReused) {
  OpenProduct op(product(), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  // A plain file: the counting stream's own notes would be counted too.
  FILE* plain = op.built.openStream();
  op.config.Level_1_ProductStream = plain;
  auto edr = std::make_unique<EDR>();
  EDR__Init(&op.config, -1, edr.get());

  long before = allocations;
  ASSERT_EQ(readMeasurement(op, *edr, 1), SUCCESS);  // 1.5 s: no history
  EXPECT_EQ(allocations - before, 0);

  before = allocations;
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_EQ(edr->N_PCD_History, 3);
  EXPECT_EQ(allocations - before, 1);
  EDR__clearHistory(edr.get());

  before = allocations;
  ASSERT_EQ(readMeasurement(op, *edr, 4), SUCCESS);
  EXPECT_EQ(edr->HistoryUsed, 3);
  EXPECT_EQ(allocations - before, 0);
  EDR__clearHistory(edr.get());
  fclose(plain);
}

TEST(EdrAllocation, DetectorStepsAllocateNothing) {
  auto fcd = std::make_unique<FCD>();
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    fcd->BCR[b] = BCR{static_cast<int16_t>(Band2Channel(b)), 0, 1023};
  fcd->StraylightCharacteristic.UniformLevel[0] = 0.5f;
  fcd->StraylightCharacteristic.Ghost[0][0] = {100, 0, 0.0f, 2.0f};
  fcd->StraylightCharacteristic.TriangleConvolutionWidth = 3;
  float noise[4] = {1, 2, 3, 4};
  fcd->FPA.NoOfNoise = 4;
  fcd->FPA.Noise = noise;
  auto leakage = std::make_unique<LeakageC>();
  DetectorRow signal{};
  signal.fill(1100.0f);
  FlagRow flags{};
  const BandTable bands = BandTable__of(fcd.get());
  const long before = allocations;
  QualityCheck__CheckSaturation(bands[BAND_1A], signal, flags);
  LeakageC__Apply(leakage.get(), bands[BAND_1A], signal);
  FPA__Apply(&fcd->FPA, 3, 12.0f, bands[BAND_1A], signal);
  FixedC__Apply(&fcd->FixedC, bands[BAND_1A], signal);
  StrayLight__Correction(&fcd->StraylightCharacteristic, 0, signal, 1.5f, 1.5f, bands);
  EXPECT_EQ(allocations - before, 0);
  fcd->FPA.Noise = nullptr;
}

TEST(EdrAllocation, AHistoryThatCannotBeAllocatedEndsTheReading) {
  OpenProduct op(product(), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = std::make_unique<EDR>();
  EDR__Init(&op.config, -1, edr.get());
  LogCapture log;
  refusedSize = 3 * sizeof(PixelPar);
  const FunctionStatus status = readMeasurement(op, *edr, 3);
  refusedSize = 0;
  EXPECT_EQ(status, FATAL);
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                              "5.3__2049 Can't allocate memory PixelPar_s in Get_PCD_History",
                              "5.3__950 Can't read Geolocations of Band"}));
  EXPECT_EQ(log.lines()[0].system, "EXTRACT_DATA");
  EXPECT_EQ(edr->N_PCD_History, 0);
  EXPECT_TRUE(edr->History.empty());
}

TEST(EdrAllocation, FpaStepWithoutNoiseValuesAllocatesNothing) {
  // A region without FPA noise warns on every band-1a call; the log drops
  // the warning, and making it must not cost an allocation per measurement.
  auto fpa = std::make_unique<FPA>();
  auto fcd = std::make_unique<FCD>();
  fcd->BCR[BAND_1A] = BCR{0, 0, 9};
  DetectorRow row{};
  long before = allocations;
  FPA__Apply(fpa.get(), 0, 1.5f, BandView__of(fcd.get(), BAND_1A), row);
  EXPECT_EQ(allocations - before, 0);
}
