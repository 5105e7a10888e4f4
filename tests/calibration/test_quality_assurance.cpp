// The wavelength table at the top of the quality-assurance file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calibration/quality_assurance.h"
#include "tests/common/written_text.h"
#include "tests/testsupport/spectral_sets.h"

namespace {

// What the writer puts out for fcd.
std::string tableOf(const FCD& fcd) {
  return textOf([&](FILE* s) { QA__WriteSpectral(s, &fcd); });
}

TEST(QualityAssurance, WavelengthTableOneLinePerSpectralSet) {
  auto fcd = std::make_unique<FCD>();
  SpectralC sets[2] = {};
  static_assert(sizeof sets[0].coefficient == sizeof skarv_test::HAND_SPECTRAL_SETS[0]);
  for (int s = 0; s < 2; ++s)
    std::memcpy(sets[s].coefficient, skarv_test::HAND_SPECTRAL_SETS[s], sizeof sets[s].coefficient);
  fcd->Nspec = 2;
  fcd->SpectralC = sets;
  EXPECT_EQ(tableOf(*fcd), skarv_test::HAND_WAVELENGTH_TABLE);
  fcd->SpectralC = nullptr;
}

TEST(QualityAssurance, NoSpectralSetGivesOnlyTheHeading) {
  auto fcd = std::make_unique<FCD>();
  EXPECT_EQ(tableOf(*fcd),
            "\n\nFirst and last wavelength per channel\n\n"
            "Channel_1         Channel_2         Channel_3         Channel_4         \n");
}

}  // namespace
