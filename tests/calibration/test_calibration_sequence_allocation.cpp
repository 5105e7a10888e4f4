// What the calibration of a measurement allocates: nothing, for every
// switch, band and jump step, once the reading needs no history. The test
// program counts the allocations of operator new.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "calibration/detector_corrections.h"
#include "tests/calibration/chain_fixture.h"

namespace {
long allocations = 0;
}  // namespace

__attribute__((noinline)) void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair each new and delete
// expression with the malloc and free inside and take them for a mismatch.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
// The other forms are counted too (a sanitizer would serve them itself).
__attribute__((noinline)) void* operator new[](size_t size) { return operator new(size); }
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
__attribute__((noinline)) void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace skarv_test;

TEST(CalibrationSequenceAllocation, AMeasurementIsCalibratedWithoutAllocating) {
  // Every step on every band, the jump step, the albedo, degradation and the
  // azimuth correction. The one allocation is the block of records of the
  // band-1a mean, for a band 1a integrated longer than 1.5 s (3 s here).
  struct Case {
    int productType;
    const char* switches;
    bool longBand1a;
    long allocations;
  };
  const Case cases[] = {
      {PRODUCT_EARTHSHINE, "LAFSNPIU", false, 0},
      {PRODUCT_EARTHSHINE, "LAFSNPIU", true, 1},
      {PRODUCT_SUN, "LAFSNBIU", false, 0},
      {PRODUCT_MOON, "LAFSNIU", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    ChainRun run(chainProduct(
                     3, 3,
                     [&c](MeasurementSet& set) {
                       if (!c.longBand1a) return;
                       for (auto& r : set.bands[BAND_1A]) r.integrationTime = 32;
                     },
                     {}, 3),
                 c.productType, c.switches);
    ASSERT_TRUE(run.ready());
    // A plain file: the counting stream's own notes would be counted too.
    FILE* plain = run.op.built.openStream();
    run.op.config.Level_1_ProductStream = plain;
    ASSERT_EQ(Config__getPeltierNoise(&run.op.config, &run.op.product->FSR1, &run.op.product->SPH1,
                                      &run.op.product->FCD, 1),
              SUCCESS);
    run.op.config.radianceJumpFlag = 1;
    run.op.config.albedoFlag = 1;
    run.op.config.correct_BSDF_Flag = 1;
    AzimuthCorrection& a = run.parameters.azimuth_corr;
    a.n = 3;
    for (int i = 0; i < 3; ++i) {
      a.wavelength[i] = 100.0f + 500.0f * static_cast<float>(i);
      a.a1[i] = 0.01f;
    }
    run.op.config.correctDegradationFlag = 1;
    DegradationTimeRange range{};
    range.start = UTC{SAMPLE_DAY - 1, 0};
    range.end = UTC{SAMPLE_DAY + 1, 0};
    for (int ch = 0; ch < NUMBER_OF_CHANNELS; ++ch) {
      range.Lambda_0[ch] = 500.0;
      range.columns[ch] = 1;
      range.rows[ch] = 1;
      range.matrix[ch][0][0] = 1.0;
    }
    run.parameters.time_range = {range};

    // A measurement with a history allocates it: that is the reading's one
    // allocation, whose storage the next measurement reuses.
    ASSERT_EQ(run.process(0), SUCCESS);
    ASSERT_EQ(run.process(1), SUCCESS);
    const long before = allocations;
    ASSERT_EQ(run.process(2), SUCCESS);
    EXPECT_EQ(allocations - before, c.allocations);
    fclose(plain);
  }
}
