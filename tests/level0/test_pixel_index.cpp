// Pixel index: built from band limits and the two splits with every range
// and order check reported, moved by new splits, and shown.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level0/pixel_index.h"
#include "tests/level0/level0_test_util.h"

namespace skarv_test {
namespace {

// Consistent limits: channel 0 holds Blind 1a 0-4, Straylight 1a 5-9, Band 1a
// 10-N2, Band 1b N2+1-1000, Straylight 1b 1001-1023; channel 1 Straylight 2a
// 0-9, Band 2a 10-N1, Band 2b N1+1-1023; bands 3 and 4 the whole channel.
struct Limits {
  int16_t N1 = 500, N2 = 600;
  // Four first/last pairs for channel 0, channel 1, band 3 and band 4. The splits cut the first
  // two pairs, so 10-1000 with N2 = 600 becomes 10-600 and 601-1000.
  int16_t band[8] = {10, 1000, 10, 1023, 0, 1023, 0, 1023};
  int16_t blind[2] = {0, 4};
  // Pairs for Straylight 1a, 1b and 2a. Each lies directly beside a band, so moving a limit by one
  // pixel is enough to make an overlap.
  int16_t stray[6] = {5, 9, 1001, 1023, 0, 9};
};

// N1 goes before N2, although N2 cuts channel 0 and N1 cuts channel 1.
FunctionStatus initialize(PixelIndex* index, const Limits& l) {
  return PixelIndex__initialize(index, l.N1, l.N2, l.band, l.blind, l.stray);
}

TEST(PixelIndexInitialize, ConsistentLimits) {
  LogCapture log;
  PixelIndex index;
  EXPECT_EQ(initialize(&index, Limits{}), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // Array order: bands 1a, 1b, 2a, 2b, 3 and 4 at 0-5, Blind 1a at 6, Straylight 1a, 1b and 2a at
  // 7-9.
  const int expected[10][2] = {{10, 600}, {601, 1000}, {10, 500}, {501, 1023},  {0, 1023},
                               {0, 1023}, {0, 4},      {5, 9},    {1001, 1023}, {0, 9}};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(index.Band[k].FirstPixel, expected[k][0]) << k;
    EXPECT_EQ(index.Band[k].LastPixel, expected[k][1]) << k;
  }
}

// A failed check does not end the checking: the lines must match in number and order, the limits
// of the single ranges first and the overlaps between neighbours after them.
TEST(PixelIndexInitialize, EveryFailedCheckIsReported) {
  struct Case {
    const char* name;
    void (*change)(Limits&);
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"bands over the straylight ranges",
       [](Limits& l) {
         // Steps over the pairs, so every band range becomes 0-1023. Bands 3 and 4 stay legal that
         // way; only the three ranges with a straylight neighbour are reported.
         for (int i = 0; i < 8; i += 2) {
           l.band[i] = 0;
           l.band[i + 1] = 1023;
         }
       },
       {"4.1__140 of pixel index in BAND_1A [0 ..] and STRAYLIGHT_1A [.. 9]",
        "4.1__151 of pixel index in STRAYLIGHT_1B [1001 ..] and BAND_1B [.. 1023]",
        "4.1__162 of pixel index in BAND_2A [0 ..] and STRAYLIGHT_2A [.. 9]"}},
      {"band beyond both ends",
       [](Limits& l) {
         // Each end is one pixel outside 0-1023, and each gets a line of its own.
         l.band[4] = -1;
         l.band[5] = 1024;
       },
       {"4.1__96 of pixel index in BAND_3 [-1 ..]", "4.1__106 of pixel index in BAND_3 [.. 1024]"}},
      {"first after last",
       [](Limits& l) {
         // Both limits lie within 0-1023, so the order check alone fails.
         l.band[6] = 700;
         l.band[7] = 600;
       },
       {"4.1__117 of pixel index in BAND_4 [700 600]"}},
      {"several at once",
       [](Limits& l) {
         // Band 1a becomes 10 to -5 and fails the order check, while Band 1b starts at N2 + 1 = -4
         // and fails the lower limit. The changed blind and straylight ends equal the first pixel
         // of their neighbour (5 and 10), which already counts as an overlap.
         l.N2 = -5;
         l.band[4] = -1;
         l.band[5] = 1024;
         l.blind[1] = 5;
         l.stray[5] = 10;
       },
       {"4.1__117 of pixel index in BAND_1A [10 -5]", "4.1__96 of pixel index in BAND_1B [-4 ..]",
        "4.1__96 of pixel index in BAND_3 [-1 ..]", "4.1__106 of pixel index in BAND_3 [.. 1024]",
        "4.1__129 of pixel index in STRAYLIGHT_1A [5 ..] and BLIND_1A [.. 5]",
        "4.1__162 of pixel index in BAND_2A [10 ..] and STRAYLIGHT_2A [.. 10]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Limits l;
    c.change(l);
    PixelIndex index;
    EXPECT_EQ(initialize(&index, l), FATAL);
    std::vector<std::string> lines;
    for (const LogLine& line : log.lines()) {
      EXPECT_EQ(line.module, "PixelIndex");
      EXPECT_EQ(line.status, "FATAL");
      EXPECT_EQ(line.action, "Check the initialization file");
      const std::string prefix = "Error during range check ";
      EXPECT_EQ(line.description.substr(0, prefix.size()), prefix);
      // Joins the id to what follows the common prefix, so the table above holds only the part
      // that differs.
      lines.push_back(line.messageId + " " + line.description.substr(prefix.size()));
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(PixelIndexUpdate, MovesBothSplits) {
  PixelIndex index;
  ASSERT_EQ(initialize(&index, Limits{}), SUCCESS);
  // The copy gets the four limits that a split touches; the comparison of all ten ranges then
  // shows that nothing else moved.
  PixelIndex before = index;
  LogCapture log;
  EXPECT_EQ(PixelIndex__update(&index, 400, 700), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  before.Band[BAND_1A].LastPixel = 700;
  before.Band[BAND_1B].FirstPixel = 701;
  before.Band[BAND_2A].LastPixel = 400;
  before.Band[BAND_2B].FirstPixel = 401;
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(index.Band[k].FirstPixel, before.Band[k].FirstPixel) << k;
    EXPECT_EQ(index.Band[k].LastPixel, before.Band[k].LastPixel) << k;
  }
}

// An update is taken whole or not at all: in the first case N1 = 400 is legal, yet it must not be
// stored because N2 = 5 lies below 10. With both splits wrong, N2 is reported before N1.
TEST(PixelIndexUpdate, SplitOutsideItsChannelLeavesTheIndexUnchanged) {
  struct Case {
    int16_t N1, N2;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {400, 5, {"4.1__205 Error during range check of N2 (5) in CHANNEL I [10 1000]"}},
      {1024, 700, {"4.1__214 Error during range check of N1 (1024) in CHANNEL II [10 1023]"}},
      {9,
       1001,
       {"4.1__205 Error during range check of N2 (1001) in CHANNEL I [10 1000]",
        "4.1__214 Error during range check of N1 (9) in CHANNEL II [10 1023]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    PixelIndex index;
    ASSERT_EQ(initialize(&index, Limits{}), SUCCESS);
    const PixelIndex before = index;
    LogCapture log;
    EXPECT_EQ(PixelIndex__update(&index, c.N1, c.N2), FATAL);
    EXPECT_EQ(linesOf(log), c.lines);
    EXPECT_EQ(log.lines()[0].action, "Check the initialization file and/or the RawDataPackage");
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(index.Band[k].FirstPixel, before.Band[k].FirstPixel) << k;
      EXPECT_EQ(index.Band[k].LastPixel, before.Band[k].LastPixel) << k;
    }
  }
}

TEST(PixelIndexShow, OneLinePerBand) {
  PixelIndex index;
  ASSERT_EQ(initialize(&index, Limits{}), SUCCESS);
  // The number on each line is the array index, so the blind and straylight ranges appear as 6 to
  // 9 under the same label.
  EXPECT_EQ(textOf([&](FILE* out) { PixelIndex__show(&index, out); }),
            "Pixel Index\n"
            "ScienceData:   0, First Pixel:    10, Last Pixel:   600\n"
            "ScienceData:   1, First Pixel:   601, Last Pixel:  1000\n"
            "ScienceData:   2, First Pixel:    10, Last Pixel:   500\n"
            "ScienceData:   3, First Pixel:   501, Last Pixel:  1023\n"
            "ScienceData:   4, First Pixel:     0, Last Pixel:  1023\n"
            "ScienceData:   5, First Pixel:     0, Last Pixel:  1023\n"
            "ScienceData:   6, First Pixel:     0, Last Pixel:     4\n"
            "ScienceData:   7, First Pixel:     5, Last Pixel:     9\n"
            "ScienceData:   8, First Pixel:  1001, Last Pixel:  1023\n"
            "ScienceData:   9, First Pixel:     0, Last Pixel:     9\n");
}

}  // namespace
}  // namespace skarv_test
