// The wavelength table at the top of the quality-assurance file.
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calibration/quality_assurance.h"
#include "tests/common/written_text.h"

namespace {

// What the writer puts out for fcd.
std::string tableOf(const FCD& fcd) {
  return textOf([&](FILE* s) { QA__WriteSpectral(s, &fcd); });
}

TEST(QualityAssurance, WavelengthTableOneLinePerSpectralSet) {
  auto fcd = std::make_unique<FCD>();
  SpectralC sets[2] = {};
  for (int c = 0; c < 4; ++c) {
    sets[0].coefficient[c][0] = 200 + 100 * c;
    sets[0].coefficient[c][1] = 0.5;
  }
  // One power per channel, with exactly representable coefficients.
  sets[1].coefficient[0][2] = 1.0 / 1024;
  sets[1].coefficient[1][0] = 1;
  sets[1].coefficient[1][3] = 1.0 / (1 << 20);
  sets[1].coefficient[2][0] = 2;
  sets[1].coefficient[2][4] = 1.0 / (1 << 30);
  sets[1].coefficient[3][0] = -3;
  sets[1].coefficient[3][1] = 1;
  fcd->Nspec = 2;
  fcd->SpectralC = sets;

  // At pixel 10 and 1013: 205 and 706.5 for channel 1 of set 0, and so on;
  // set 1 channel 1 gives 100/1024 = 0.09765625 and 1013^2/1024 =
  // 1002.1181640625; channel 2 gives 1 + 10^3/2^20 and 1 + 1013^3/2^20 =
  // 992.353...; channel 3 gives 2 + 1013^4/2^30 = 982.704...
  EXPECT_EQ(tableOf(*fcd),
            "\n\nFirst and last wavelength per channel\n\n"
            "Channel_1         Channel_2         Channel_3         Channel_4         \n"
            "205.000  706.500  305.000  806.500  405.000  906.500  505.000  1006.500 \n"
            "0.098    1002.118 1.001    992.353  2.000    982.704  7.000    1010.000 \n");
  fcd->SpectralC = nullptr;
}

TEST(QualityAssurance, NoSpectralSetGivesOnlyTheHeading) {
  auto fcd = std::make_unique<FCD>();
  EXPECT_EQ(tableOf(*fcd),
            "\n\nFirst and last wavelength per channel\n\n"
            "Channel_1         Channel_2         Channel_3         Channel_4         \n");
}

}  // namespace
