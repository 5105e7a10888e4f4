// The banner and the extract header written by themselves.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "extract/config.h"
#include "extract/extract_header.h"
#include "tests/common/written_text.h"

namespace {

struct Header {
  const char* name;
  int type;
  const char* letters;  // switches L A F S N P I B U in this order, as 0/1
  int albedo;
  int jump;
  int xcorr;
  std::string names;
  const char* units;
};

const Header kHeaders[] = {
    {"MoonAlbedo", 2, "101110101", 1, 0, 0,
     "Leakage Fixed Straylight Normalize Intensity Unit_Conversion ", UNITS_ALBEDO},
    {"OtherTypeIsMoon", 7, "101110100", 0, 0, 0, "Leakage Fixed Straylight Normalize Intensity ",
     UNITS_WATT},
    {"FpaPlaysNoPart", 0, "101111100", 0, 0, 0,
     "Leakage Fixed Straylight Normalize Polarization Intensity ", UNITS_WATT},
    {"BsdfBeforeIntensity", 1, "111111111", 0, 1, 1,
     "Leakage FPA Fixed Straylight Normalize Polarization BSDF Intensity Unit_Conversion "
     "Radiance_Jump_Correction Cross-Correlation ",
     UNITS_PHOTON},
    {"NoNormalisation", 2, "101100100", 0, 0, 0, "Leakage Fixed Straylight Intensity ", UNITS_NONE},
    {"NoLeakageBeatsAlbedo", 0, "001111101", 1, 0, 0,
     "Fixed Straylight Normalize Polarization Intensity Unit_Conversion ", UNITS_NONE},
};

class HeaderCase : public testing::TestWithParam<Header> {};

TEST_P(HeaderCase, NamesAndUnits) {
  const Header& h = GetParam();
  ConfigPtr c(Config__new());
  // Letter order L A F S N P I B U maps to switch indices 0 1 2 3 4 5 6 7 8.
  for (int i = 0; i < 9; ++i) c->calibrationFilter[i] = h.letters[i] == '1';
  c->albedoFlag = h.albedo;
  c->radianceJumpFlag = h.jump;
  c->xCorrelationFlag = h.xcorr;
  EXPECT_EQ(
      textOf([&](FILE* s) { EXPECT_EQ(Filter__writeExtractHeader(c.get(), s, h.type), SUCCESS); }),
      extractHeader(h.names, h.units));
}

INSTANTIATE_TEST_SUITE_P(Header, HeaderCase, testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter file's version is the one the run configuration holds: the
// option parser's read, or the degradation reader's later one.
TEST(Header, ParameterFileVersionOfTheConfiguration) {
  ConfigPtr c(Config__new());
  c->correctDegradationFlag = 1;
  c->correct_BSDF_Flag = 1;
  c->degradation_par_version = 2.2f;
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(Filter__writeExtractHeader(c.get(), s, 0), SUCCESS); }),
            extractHeader("Degradation_2.20  Asym_BSDF_2.20  ", UNITS_NONE));
}

TEST(Header, WriteErrorIsFatal) {
  ConfigPtr c(Config__new());
  FILE* readOnly = fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(Filter__writeORLA_Header(readOnly), FATAL);
  EXPECT_EQ(Filter__writeExtractHeader(c.get(), readOnly, 0), FATAL);
  fclose(readOnly);
}

TEST(Header, UnitsTexts) {
  EXPECT_STREQ(PhotonUnits__Get(), UNITS_PHOTON);
  EXPECT_STREQ(WattUnits__Get(), UNITS_WATT);
}

}  // namespace
