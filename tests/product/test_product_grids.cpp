// Wavelength polynomials and grids, checked against the polynomial evaluated
// by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "product/grids.h"
#include "tests/product/product_test_util.h"
#include "tests/common/log_capture.h"

namespace skarv_test {
namespace {

TEST(EvalPolynom, PowerSumInAscendingPowers) {
  const double ones[5] = {1, 1, 1, 1, 1};
  EXPECT_EQ(EvalPolynom_d(2.0, ones, 5), 31.0);
  EXPECT_EQ(EvalPolynom_d(2.0, ones, 0), 0.0);
  const double halves[5] = {1, 0.5, 0.25, 0.125, 0.0625};
  EXPECT_EQ(EvalPolynom_d(10.0, halves, 5), 1 + 5 + 25 + 125 + 625);
  const float onesF[5] = {1, 1, 1, 1, 1};
  EXPECT_EQ(EvalPolynom_f(2.0f, onesF, 5), 31.0f);
  EXPECT_EQ(EvalPolynom_f(3.0f, onesF, 2), 4.0f);
  // Rounded to float at every step: 97^4 = 88529281 becomes 88529280 (floats
  // are 8 apart there), 922180 + 88529280 = 89451460 lies halfway and rounds
  // to even, 89451456; the exact sum 89451461 would round to 89451464.
  EXPECT_EQ(EvalPolynom_f(97.0f, onesF, 5), 89451456.0f);
  EXPECT_EQ(EvalPolynom_d(97.0, ones, 5), 89451461.0);
}

class GridsOfTheSmallProduct : public ::testing::Test {
 protected:
  void read(const ProductDesc& d) {
    ASSERT_EQ(readStatic(buildProduct(d), product.get()), SUCCESS);
    ASSERT_EQ(FCD__calculateGrids(&product->FCD, &grids), SUCCESS);
  }
  void TearDown() override {
    if (grids.count > 0) free(grids.wavelength);
  }
  LogCapture log;
  Level_1_ProductPtr product = newProduct();
  Grids grids{0, nullptr};
};

// Set 0: channel c = (240 + 160 c, 0.11, 1e-6, 0, 0); set 1: channel 0 =
// (400, 0.1, 0, 0, 0), channel 1 = (1, 0.5, 0.25, 0.125, 0.0625), channel 2 =
// (250, 0.125, 0, 0, 0), channel 3 = (600, 0.2, -1e-5, 2e-9, -3e-13).
TEST_F(GridsOfTheSmallProduct, MatchThePolynomialByHand) {
  read(smallProduct());
  ASSERT_EQ(grids.count, 2);
  EXPECT_EQ(Grids__row(&grids, 0, 0)[0], 240.0f);                 // a0 exactly
  EXPECT_EQ(Grids__row(&grids, 0, 0)[100], static_cast<float>(251.01));  // 240 + 11 + 0.01
  EXPECT_EQ(Grids__row(&grids, 0, 3)[100], static_cast<float>(731.01));  // 720 + 11 + 0.01
  EXPECT_EQ(Grids__row(&grids, 0, 2)[1000], 671.0f);                     // 560 + 110 + 1
  EXPECT_EQ(Grids__row(&grids, 1, 0)[1023], static_cast<float>(502.3));
  EXPECT_EQ(Grids__row(&grids, 1, 0)[0], 400.0f);
  EXPECT_EQ(Grids__row(&grids, 1, 1)[10], 781.0f);
  EXPECT_EQ(Grids__row(&grids, 1, 1)[2], 1 + 1 + 1 + 1 + 1.0f);
  EXPECT_EQ(Grids__row(&grids, 1, 2)[700], 337.5f);
  EXPECT_EQ(Grids__row(&grids, 1, 3)[1000], static_cast<float>(791.7));  // 600 + 200 - 10 + 2 - 0.3
  // Evaluated in double and rounded once: the same sums taken in float end
  // one float higher at these pixels (240.33002, 619.90204).
  EXPECT_EQ(Grids__row(&grids, 0, 0)[3], static_cast<float>(240.330009));   // 240 + 0.33 + 0.000009
  EXPECT_EQ(Grids__row(&grids, 1, 3)[100], static_cast<float>(619.90197));  // 600 + 20 - 0.1 + 0.002 - 0.00003
  // Grid 1 belongs to set 1, whatever the index of the fixed data says.
  EXPECT_NE(Grids__row(&grids, 0, 0)[1023], Grids__row(&grids, 1, 0)[1023]);
}

TEST_F(GridsOfTheSmallProduct, PixelsOutsideEveryBandHoldWavelengthsToo) {
  ProductDesc d = smallProduct();
  d.fcd.bcr[4] = {2, 0, 99};  // band 3: channel 3 keeps only pixels 0 .. 99 in a band
  read(d);
  EXPECT_EQ(Grids__row(&grids, 1, 2)[700], 337.5f);  // 250 + 0.125 * 700
  EXPECT_EQ(Grids__row(&grids, 1, 2)[1023], 250.0f + 0.125f * 1023);
  const float* row = Grids__row(&grids, 0, 2);
  for (int p = 1; p < 1024; ++p) ASSERT_LT(row[p - 1], row[p]) << "ascending at pixel " << p;
}

TEST(SpectralApply, WritesOnlyTheGivenRangeOfTheBandsChannel) {
  SpectralC set{};
  set.coefficient[1][0] = 300.0;  // channel 1 = channel of band 2a
  set.coefficient[1][1] = 0.5;
  std::vector<float> row(1024, -1.0f);
  SpectralC__apply(&set, BAND_2A, row.data(), 10, 12);
  EXPECT_EQ(row[9], -1.0f);
  EXPECT_EQ(row[10], 305.0f);
  EXPECT_EQ(row[12], 306.0f);
  EXPECT_EQ(row[13], -1.0f);
  SpectralC__apply(&set, BAND_2A, row.data(), 20, 19);
  EXPECT_EQ(row[19], -1.0f);
  EXPECT_EQ(row[20], -1.0f);
  EXPECT_EQ(SpectralC__GetWavelength(&set, 1, 1023), 811.5f);
  EXPECT_EQ(SpectralC__GetWavelength(&set, 0, 1023), 0.0f);
}

TEST(CalculateGrids, NoSetsGiveNoBlock) {
  FCD fcd{};
  Grids grids{7, nullptr};
  EXPECT_EQ(FCD__calculateGrids(&fcd, &grids), SUCCESS);
  EXPECT_EQ(grids.count, 0);
  EXPECT_EQ(grids.wavelength, nullptr);
}

TEST(CalculateGrids, NegativeCountIsAFailedAllocation) {
  LogCapture log;
  FCD fcd{};
  fcd.Nspec = -1;
  Grids grids{0, nullptr};
  EXPECT_EQ(FCD__calculateGrids(&fcd, &grids), FATAL);
  EXPECT_EQ(grids.count, -1);
  EXPECT_EQ(grids.wavelength, nullptr);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].module, "skarv");
  EXPECT_EQ(lines[0].messageId, "5.2__85");
  EXPECT_EQ(lines[0].description, "Can't allocate memory for Grids");
}

}  // namespace
}  // namespace skarv_test
