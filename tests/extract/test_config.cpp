// The run configuration: defaults per product type and the two text dumps.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extract/config.h"
#include "tests/common/written_text.h"

namespace {

// Checks the values that Filter__setDefaultValues puts into a fresh Config and the text that
// Filter__show and Config__Show write from it. The dump tests catch that text through textOf, cut
// it into lines with this helper and address them by index, so the order and number of lines are
// checked along with their wording. The line count is asserted first, because indexes into a
// shorter dump would run past the end of the vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Config, NewIsEmpty) {
  ConfigPtr c(Config__new());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pixelStop, 0);
  EXPECT_EQ(c->inputFilename, nullptr);
  EXPECT_EQ(c->Level_1_ProductStream, nullptr);
  EXPECT_EQ(c->QA_Stream, nullptr);
  EXPECT_TRUE(c->degradation_par_filename.empty());
  EXPECT_EQ(c->FilePos_SD[9], 0);
}

struct Defaults {
  int type;
  // L A F S N P I B U spare
  std::vector<int> calibration;
};

class DefaultsOfType : public testing::TestWithParam<Defaults> {};

// Of the fields compared here, the product type changes just the calibration switches; the other
// expectations hold for each of the four types in the table.
TEST_P(DefaultsOfType, SwitchesBandsKindsAndQaNumbers) {
  ConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), GetParam().type);
  EXPECT_EQ(std::vector<int>(c->calibrationFilter, c->calibrationFilter + 10),
            GetParam().calibration);
  EXPECT_EQ(std::vector<int>(c->bandself, c->bandself + 10),
            (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(c->x_filter, c->x_filter + 4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(c->pixelStart, 0);
  // The largest signed 32-bit value, so by default the pixel range has no practical upper end.
  EXPECT_EQ(c->pixelStop, 2147483647);
  EXPECT_EQ(c->xCorrelationFlag, 1);
  EXPECT_EQ(c->pixelFlag, 0);
  EXPECT_EQ(c->qaPixelStep, 41);
  EXPECT_EQ(c->qaRatioPixel, 600);
  EXPECT_EQ(c->qaMeanPixels, 10);
}

// Type 7 has no row of its own among the product types 0 to 2 and gets all ten switches on.
INSTANTIATE_TEST_SUITE_P(Config, DefaultsOfType,
                         testing::Values(Defaults{0, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1}},
                                         Defaults{1, {1, 0, 1, 1, 1, 0, 1, 1, 0, 1}},
                                         Defaults{2, {1, 0, 1, 1, 1, 0, 1, 0, 1, 1}},
                                         Defaults{7, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}));

// Each field gets a nonzero or nonempty value before the call, so that a reset by the defaults
// would show.
TEST(Config, DefaultsLeaveTimesCornersAndRunPartAlone) {
  ConfigPtr c(Config__new());
  c->timeStart = UTC{5, 6};
  c->topLeftCoord = Coord{1.5f, 2.5f};
  c->ProductType = 2;
  c->degradation_par_filename = "p";
  Filter__setDefaultValues(c.get(), 0);
  EXPECT_EQ(c->timeStart.days, 5u);
  EXPECT_EQ(c->topLeftCoord.longitude, 2.5f);
  EXPECT_EQ(c->ProductType, 2);
  EXPECT_EQ(c->degradation_par_filename, "p");
}

TEST(Config, FilterDumpOfSunDefaults) {
  ConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), 1);
  c->timeStop = UTC{19727, 49510500};
  c->bottomRightCoord = Coord{-45.5f, 170.25f};
  const auto l = lines(textOf([&](FILE* s) { Filter__show(c.get(), s); }));
  ASSERT_EQ(l.size(), 25u) << "no file-name lines while the names are not set";
  EXPECT_EQ(l[0], "pixelFlag              : 0");
  EXPECT_EQ(l[6], "xCorrelationFlag       : 1");
  EXPECT_EQ(l[9], "correct_BSDF_Flag : 0");
  EXPECT_EQ(l[15], "Geol. infoFlag         : 0");
  EXPECT_EQ(l[17], "Top left coord         : 0.000000 0.000000");
  EXPECT_EQ(l[18], "Bottom right coord     : -45.500000 170.250000");
  EXPECT_EQ(l[20], "pixelStop              : 2147483647");
  EXPECT_EQ(l[22], "timeStop               : 19727, 49510500");
  EXPECT_EQ(l[23], "bandself         :1, 1, 1, 1, 1, 1, 0, 0, 0, 0, ");
  // The dump prints fourteen switches: the ten of type 1 from the table above, then four more that
  // are on.
  EXPECT_EQ(l[24], "calibrationFilter         :1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, ");
}

TEST(Config, FilterDumpShowsFileNamesWhenSet) {
  ConfigPtr c(Config__new());
  c->inputFilename = "in.l1";
  c->outputFilename = "out";
  const auto l = lines(textOf([&](FILE* s) { Filter__show(c.get(), s); }));
  // The two name lines come before the two array lines, which move from 23 and 24 to 25 and 26.
  ASSERT_EQ(l.size(), 27u);
  EXPECT_EQ(l[23], "inputFilename      : in.l1");
  EXPECT_EQ(l[24], "outputFilename     : out");
}

TEST(Config, WholeDump) {
  ConfigPtr c(Config__new());
  c->Extract_1_ProductStream = stdout;
  c->SpectrumString = "Sunshine Spectrum";
  c->ExtractFileExt = "sl1";
  c->PixelParString = "scd";
  // Above 4294967296, so a dump that cut the size to 32 bits would print another number;
  // FilePosPCD below does the same for a file position.
  c->ProductSize = 6000000000;
  c->EndBand = 9;
  c->LastMeasPixel = -1;
  c->TimeFirstPCD = UTC{3, 4};
  c->FilePosPCD = 5000000000;
  c->FilePos_SD[3] = 777;
  const auto l = lines(textOf([&](FILE* s) { Config__Show(s, c.get()); }));
  // The title, 25 filter lines without names, 3 stream lines, 18 single values and 10 file
  // positions make 57 lines. The positions thus start at index 47, and entry 3 stands at 50.
  ASSERT_EQ(l.size(), 1u + 25 + 3 + 18 + 10);
  EXPECT_EQ(l[0], "Filter:");
  EXPECT_EQ(l[26], "Level_1_ProductStream = NULL");
  EXPECT_EQ(l[27], "Extract_1_ProductStream open");
  EXPECT_EQ(l[28], "Extract_1_MeanSun_ProductStream = NULL");
  EXPECT_EQ(l[29], "SpectrumString      : Sunshine Spectrum");
  EXPECT_EQ(l[31], "PixelParString      : scd");
  EXPECT_EQ(l[32], "ProductSize         : 6000000000");
  EXPECT_EQ(l[37], "EndBand             : 9");
  EXPECT_EQ(l[39], "LastMeasPixel       : -1");
  EXPECT_EQ(l[44], "Time first PCD      : 3, 4");
  EXPECT_EQ(l[46], "FilePosPCD          : 5000000000");
  EXPECT_EQ(l[47], "FilePos_SD[  0]    : 0");
  EXPECT_EQ(l[50], "FilePos_SD[  3]    : 777");
}

}  // namespace
