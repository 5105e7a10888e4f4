// The arrays of the cross-correlation spectra that cannot be allocated end
// the solar spectrum with a FATAL line. The test program can refuse the
// allocations of operator new of one size.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/kurucz.h"
#include "calibration/sdr.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/sample_product.h"

namespace {
size_t refusedSize = 0;  // an allocation of exactly this many bytes fails
}  // namespace

void* operator new(size_t size) {
  if (refusedSize != 0 && size == refusedSize) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair each delete expression
// with the free inside and take it for a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace skarv_test;

TEST(SolarSpectrumAllocation, RefusedSpectrumArraysAreFatal) {
  Level_1_ProductPtr product = newProduct();
  ASSERT_EQ(readStatic(buildProduct(sampleProduct(0, 0, 0)), product.get()), SUCCESS);
  Config config{};
  config.SDR_StartBand = BAND_1A;
  config.SDR_EndBand = BAND_4;
  for (int& s : config.calibrationFilter) s = 1;
  config.xCorrelationFlag = 1;
  SDR sdr{};
  DetectorRows wavelengths{};
  DegradationParameter parameters{};

  // The arrays of the reference segments of channel 2 (4501 points).
  LogCapture log;
  refusedSize = static_cast<size_t>(n_kurucz[3]) * sizeof(float);
  Spectrum measured[NUMBER_OF_CHANNELS];
  Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS];
  EXPECT_EQ(SDR__Init_XCorr(&wavelengths, &product->FCD, &sdr, measured, reference), FATAL);
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    EXPECT_EQ(measured[c].numberOfValues, 0);
    for (const Spectrum& r : reference[c]) EXPECT_TRUE(r.grid.empty() && r.re.empty());
  }
  EXPECT_EQ(SDR__init(&sdr, &wavelengths, &config, &product->FCD, &parameters), FATAL);
  refusedSize = 0;
  const std::vector<std::string> expected(
      2, "EXTRACT_DATA SDR 5.3__446 FATAL Can't allocate memory for the cross-correlation spectra");
  EXPECT_EQ(joinedFields(log.lines(), {LogField::system, LogField::module, LogField::messageId,
                                       LogField::status, LogField::description}),
            expected);
  // Allowed again, the same run succeeds.
  EXPECT_EQ(SDR__init(&sdr, &wavelengths, &config, &product->FCD, &parameters), SUCCESS);
}
