// Band views over the channel rows.
#include <memory>

#include <gtest/gtest.h>

#include "calibration/detector_rows.h"

// Checks that a band view takes channel and pixel range from the band configuration with both ends
// included, so 10 to 13 counts 4 pixels and 0 to 1023 counts 1024, and that conversion to single
// precision rounds to the nearest float.
TEST(BandView, TakesChannelAndRangeFromTheBandConfiguration) {
  auto fcd = std::make_unique<FCD>();
  fcd->BCR[BAND_2B] = BCR{1, 10, 13};
  fcd->BCR[BAND_4] = BCR{3, 0, 1023};

  BandView view = BandView__of(fcd.get(), BAND_2B);
  EXPECT_EQ(view.band, BAND_2B);
  EXPECT_EQ(view.channel, 1);
  EXPECT_EQ(view.first, 10);
  EXPECT_EQ(view.last, 13);
  EXPECT_EQ(view.count(), 4);

  DetectorRows rows{};
  // Each pixel holds its own index, so the first and last values of the span tell which pixels it
  // covers.
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) rows[1][p] = static_cast<float>(p);
  auto pixels = view.pixels(rows[view.channel]);
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_EQ(pixels.front(), 10.0f);
  EXPECT_EQ(pixels.back(), 13.0f);

  EXPECT_EQ(BandView__of(fcd.get(), BAND_4).count(), 1024);
  EXPECT_EQ(BandView__of(fcd.get(), BAND_4).channel, 3);
}

TEST(SinglePrecision, RoundsToNearestFloat) {
  // 1 + 2^-30 lies between the floats 1 and 1 + 2^-23, much nearer to 1.
  EXPECT_EQ(to_single(1.0 + 0x1p-30), 1.0f);
  EXPECT_EQ(to_single(0.1), 0.1f);
  EXPECT_NE(static_cast<double>(to_single(0.1)), 0.1);
}
