// Wavelength polynomials and grids, checked against the polynomial evaluated
// by hand.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "product/grids.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"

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

// The grids of a product read whole, each set computed as a measurement that
// names it would have it computed.
class GridsOfTheSmallProduct : public ::testing::Test {
 protected:
  void read(const ProductDesc& d) {
    ASSERT_EQ(readStatic(buildProduct(d), product.get()), SUCCESS);
    ASSERT_EQ(Grids__init(&grids, &product->FCD), SUCCESS);
    for (int set = 0; set < grids.count; ++set)
      ASSERT_EQ(Grids__ensure(&grids, &product->FCD, set), SUCCESS) << "set " << set;
  }
  LogCapture log;
  Level_1_ProductPtr product = newProduct();
  Grids grids;
};

// Set 0: channel c = (240 + 160 c, 0.11, 1e-6, 0, 0); set 1: channel 0 =
// (400, 0.1, 0, 0, 0), channel 1 = (1, 0.5, 0.25, 0.125, 0.0625), channel 2 =
// (250, 0.125, 0, 0, 0), channel 3 = (600, 0.2, -1e-5, 2e-9, -3e-13).
TEST_F(GridsOfTheSmallProduct, MatchThePolynomialByHand) {
  read(smallProduct());
  ASSERT_EQ(grids.count, 2);
  EXPECT_EQ(Grids__row(&grids, 0, 0)[0], 240.0f);                        // a0 exactly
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
  EXPECT_EQ(Grids__row(&grids, 0, 0)[3], static_cast<float>(240.330009));  // 240 + 0.33 + 0.000009
  EXPECT_EQ(Grids__row(&grids, 1, 3)[100],
            static_cast<float>(619.90197));  // 600 + 20 - 0.1 + 0.002 - 0.00003
  // Grid 1 belongs to set 1, whatever the index of the fixed data says.
  EXPECT_NE(Grids__row(&grids, 0, 0)[1023], Grids__row(&grids, 1, 0)[1023]);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GridsOfTheSmallProduct, PixelsOutsideEveryBandHoldWavelengthsToo) {
  ProductDesc d = smallProduct();
  d.fcd.bcr[4] = {2, 0, 99};  // band 3: channel 3 keeps only pixels 0 .. 99 in a band
  read(d);
  EXPECT_EQ(Grids__row(&grids, 1, 2)[700], 337.5f);  // 250 + 0.125 * 700
  EXPECT_EQ(Grids__row(&grids, 1, 2)[1023], 250.0f + 0.125f * 1023);
  // Every pixel of every channel of every set: the polynomials of both sets
  // ascend over the whole row.
  for (int set = 0; set < 2; ++set)
    for (int c = 0; c < 4; ++c) {
      const float* row = Grids__row(&grids, set, c);
      for (int p = 1; p < 1024; ++p)
        ASSERT_LT(row[p - 1], row[p]) << "set " << set << " channel " << c << " pixel " << p;
    }
}

// Only the fixed data's set is computed with the grids; a measurement's set
// when it is first named, and once.
TEST(Grids, EachSetIsComputedOnFirstUseOnly) {
  LogCapture log;
  ProductDesc d = smallProduct();
  d.fcd.spectral.push_back(d.fcd.spectral[1]);
  d.fcd.spectral[2].coefficient[2][0] = 1000.0;
  d.fcd.spectralCalibrationIndex = 2;
  Level_1_ProductPtr product = newProduct();
  ASSERT_EQ(readStatic(buildProduct(d), product.get()), SUCCESS);
  Grids grids;
  ASSERT_EQ(Grids__init(&grids, &product->FCD), SUCCESS);
  EXPECT_EQ(grids.count, 3);
  EXPECT_FALSE(Grids__computed(&grids, 0));
  EXPECT_FALSE(Grids__computed(&grids, 1));
  ASSERT_TRUE(Grids__computed(&grids, 2));
  EXPECT_EQ(Grids__row(&grids, 2, 2)[0], 1000.0f);
  EXPECT_EQ(Grids__row(&grids, 2, 0)[1023], static_cast<float>(502.3));

  ASSERT_EQ(Grids__ensure(&grids, &product->FCD, 0), SUCCESS);
  ASSERT_TRUE(Grids__computed(&grids, 0));
  EXPECT_FALSE(Grids__computed(&grids, 1));
  const float* row = Grids__row(&grids, 0, 1);
  EXPECT_EQ(row[0], 400.0f);  // 240 + 160
  ASSERT_EQ(Grids__ensure(&grids, &product->FCD, 0), SUCCESS);
  EXPECT_EQ(Grids__row(&grids, 0, 1), row) << "computed once";
  EXPECT_TRUE(log.lines().empty());
}

TEST(Grids, NoSetsGiveNoGrid) {
  FCD fcd{};
  Grids grids;
  grids.count = 7;
  EXPECT_EQ(Grids__init(&grids, &fcd), SUCCESS);
  EXPECT_EQ(grids.count, 0);
  EXPECT_FALSE(Grids__computed(&grids, 0));
}

// The count is that of the product whatever it is: a negative one never
// reaches the allocator, and a product of as many sets as the count field
// holds costs one grid until its measurements name others.
TEST(Grids, NegativeCountIsAFailedAllocation) {
  LogCapture log;
  FCD fcd{};
  fcd.Nspec = -1;
  Grids grids;
  EXPECT_EQ(Grids__init(&grids, &fcd), FATAL);
  EXPECT_EQ(grids.count, -1);
  EXPECT_FALSE(Grids__computed(&grids, 0));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].module, "skarv");
  EXPECT_EQ(lines[0].messageId, "5.2__85");
  EXPECT_EQ(lines[0].status, "FATAL");
  EXPECT_EQ(lines[0].description, "Can't allocate memory for Grids");
}

TEST(Grids, TheLargestCountComputesOnlyTheSetsNamed) {
  LogCapture log;
  std::vector<SpectralC> sets(INT16_MAX);
  sets[INT16_MAX - 1].coefficient[3][0] = 700.0;
  sets[INT16_MAX - 1].coefficient[3][1] = 0.5;
  FCD fcd{};
  fcd.Nspec = INT16_MAX;
  fcd.SpectralC = sets.data();
  fcd.SpectralCalibrationIndex = INT16_MAX - 1;
  Grids grids;
  ASSERT_EQ(Grids__init(&grids, &fcd), SUCCESS);
  EXPECT_EQ(grids.count, INT16_MAX);
  int computed = 0;
  for (int set = 0; set < INT16_MAX; ++set) computed += Grids__computed(&grids, set) ? 1 : 0;
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(Grids__row(&grids, INT16_MAX - 1, 3)[1023], 1211.5f);  // 700 + 0.5 * 1023
  EXPECT_EQ(Grids__row(&grids, INT16_MAX - 1, 0)[5], 0.0f);
  ASSERT_EQ(Grids__ensure(&grids, &fcd, 0), SUCCESS);
  EXPECT_TRUE(Grids__computed(&grids, 0));
  EXPECT_TRUE(log.lines().empty());
}

// A set outside the product's sets has no grid, and asking for one is no
// memory failure: the measurement's reading has reported the index.
TEST(Grids, ASetOutsideTheProductHasNoGrid) {
  LogCapture log;
  Level_1_ProductPtr product = newProduct();
  ASSERT_EQ(readStatic(buildProduct(smallProduct()), product.get()), SUCCESS);
  Grids grids;
  ASSERT_EQ(Grids__init(&grids, &product->FCD), SUCCESS);
  for (int set : {-1, 2, INT16_MAX, INT16_MIN}) {
    EXPECT_EQ(Grids__ensure(&grids, &product->FCD, set), FATAL) << set;
    EXPECT_FALSE(Grids__computed(&grids, set)) << set;
  }
  EXPECT_TRUE(log.lines().empty());
}

// A row of a set that was never computed ends the process rather than
// handing out memory without wavelengths.
TEST(GridsDeathTest, ARowOfASetNeverComputedIsNeverHandedOut) {
  Level_1_ProductPtr product = newProduct();
  ASSERT_EQ(readStatic(buildProduct(smallProduct()), product.get()), SUCCESS);
  Grids grids;
  ASSERT_EQ(Grids__init(&grids, &product->FCD), SUCCESS);
  ASSERT_FALSE(Grids__computed(&grids, 1));
  EXPECT_DEATH(Grids__row(&grids, 1, 0), "spectral set 1 ");
  EXPECT_DEATH(Grids__row(&grids, 2, 0), "spectral set 2 ");
  EXPECT_DEATH(Grids__row(&grids, 0, 4), "row 4 of spectral set 0 ");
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

}  // namespace
}  // namespace skarv_test
