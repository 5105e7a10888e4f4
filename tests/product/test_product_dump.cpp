// The fixed calibration dump of the small product, against lines derived by
// hand from the values the builder wrote.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"

namespace skarv_test {
namespace {

// Builds the small product or a variant, reads it back, dumps its fixed calibration data as text
// and compares whole lines, tabs and trailing blanks included. The helper cuts the text at line
// breaks and keeps empty lines. The string left after the last break must be empty and is dropped,
// so two lines with a blank one between them give three entries. The tests then look at fixed
// indices at the start of the dump, at blocks found by their title line, or at counts over the
// whole text.
std::vector<std::string> dumpLines(const Level_1_Product& p) {
  std::vector<std::string> lines(1);
  for (char c : textOf([&](FILE* out) { FCD__show(&p.FCD, out, 0); })) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  EXPECT_EQ(lines.back(), "") << "the dump ends with a line break";
  lines.pop_back();
  return lines;
}

// Takes a product description through building, reading and dumping, and looks up blocks in the
// result. The lines are copies, so they outlive the product that dump() frees on return.
class FixedCalibrationDump : public ::testing::Test {
 protected:
  std::vector<std::string> dump(const ProductDesc& d) {
    Level_1_ProductPtr p = newProduct();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. After
    // a failed read the dump therefore still runs, and its mismatches follow the first message.
    EXPECT_EQ(readStatic(buildProduct(d), p.get()), SUCCESS);
    return dumpLines(*p);
  }
  // The lines from the first one equal to `title` on.
  static void expectBlock(const std::vector<std::string>& lines, const std::string& title,
                          const std::vector<std::string>& block) {
    // Only the first match counts, so a title that occurs several times in the dump, such as "Dark
    // Current", would find its first block.
    auto it = std::find(lines.begin(), lines.end(), title);
    // A fatal failure leaves this helper only; the calling test goes on with its next block.
    ASSERT_NE(it, lines.end()) << title;
    size_t at = it - lines.begin();
    ASSERT_LE(at + block.size() + 1, lines.size() + 1);
    // block[0] is the line after the title; the title itself is not part of the block.
    for (size_t i = 0; i < block.size(); ++i)
      EXPECT_EQ(lines[at + 1 + i], block[i]) << title << " + " << i + 1;
  }
  LogCapture log;
};

TEST_F(FixedCalibrationDump, HeadBlocksInFull) {
  std::vector<std::string> lines = dump(smallProduct());
  const std::vector<std::string> head = {
      "",
      "FCD",
      "",
      "Detector Confidence Flags",
      "Channel 1 dead pixel",  // flags 0x0106
      "Channel 2       dead",
      "Channel 3         ok",
      "Channel 4         ok",
      "PMD 1           dead",
      "PMD 2             ok",
      "PMD 3             ok",
      "",
      "BCR",
      "Band  Channel  Start  End",
      "BAND_1A\t\t  0\t   5\t 399",
      "BAND_1B\t\t  0\t 400\t1023",
      "BAND_2A\t\t  1\t   0\t  71",
      "BAND_2B\t\t  1\t  72\t1023",
      "BAND_3\t\t  2\t   0\t1023",
      "BAND_4\t\t  3\t   0\t1023",
      "BLIND_1A\t\t  0\t   0\t   4",
      "STRAYLIGHT_1A\t\t  0\t   5\t  10",
      "STRAYLIGHT_1B\t\t  0\t1010\t1023",
      "STRAYLIGHT_2A\t\t  1\t   0\t   9",
      "",
      "Key Data Errors Budget",
      "KDE_BSDF 1\t\t0.500000\t2.500000\t4.500000\t6.500000",
      "KDE_BSDF 2\t\t1.500000\t3.500000\t5.500000\t7.500000",
      "KDE_RESPONSE 1\t\t8.500000\t10.500000\t12.500000\t14.500000",
  };
  // Stops the test before the loop can index past a dump that is too short.
  ASSERT_GE(lines.size(), head.size());
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i;
  EXPECT_EQ(lines[39], "KDE_KSI 2\t\t49.500000\t51.500000\t53.500000\t55.500000");
  EXPECT_EQ(lines[40], "Key Data Errors Response_f2_SMDep");
  // The table runs through channel 1's 1024 pixels before channel 2's, in steps of 0.25, so
  // neighbouring columns differ by 1024 * 0.25 = 256.
  EXPECT_EQ(lines[41], "   0\t1000.000000\t1256.000000\t1512.000000\t1768.000000");
  // Last pixel of the last channel: 1000 + 0.25 * (3 * 1024 + 1023) = 2023.75. Swapping pixel and
  // channel would break this row.
  EXPECT_EQ(lines[41 + 1023], "1023\t1255.750000\t1511.750000\t1767.750000\t2023.750000");
  EXPECT_EQ(lines[41 + 1024], "");
}

TEST_F(FixedCalibrationDump, SmallRecordsInFull) {
  std::vector<std::string> lines = dump(smallProduct());
  expectBlock(
      lines, "BSDF Function",
      {"0.500000 -1.250000 2.000000",
       "\t0.125000\t0.250000\t0.375000\t0.500000\t0.625000\t0.750000\t0.875000\t1.000000", ""});
  // Columns are channels, and the number after a name tells apart its two rows. The blank before a
  // tab in the first line belongs to the format and is compared too.
  expectBlock(
      lines, "Straylight Characteristic (Channel 1 2 3 4)",
      {"Uniform Level\t0.500000 \t0.250000 \t0.000000 \t1.000000 ", "Symmetry 0\t1\t101\t201\t301",
       "Symmetry 1\t11\t111\t211\t311", "Centre 0\t200\t210\t220\t230",
       "Centre 1\t201\t211\t221\t231", "Defocusing 0\t0.000000\t0.500000\t1.000000\t1.500000",
       "Defocusing 1\t1.000000\t1.500000\t2.000000\t2.500000",
       "Energy 0\t1.250000\t2.250000\t3.250000\t4.250000",
       "Energy 1\t1.750000\t2.750000\t3.750000\t4.750000", "TriangleConvolutionWidth  7", ""});
  expectBlock(lines, "FPA Parameter",
              {"Index\tScaleFactor", "    0\t1.500000", "    1\t3.000000", "    2\t4.500000",
               "    3\t6.000000", "    4\t7.500000", "", "CoefficientsUsed 9",
               "Index\tFilterCoefficient", "    0\t0.000000", "    1\t0.062500"});
  // A data row serves as the title here, to reach the end of the coefficient table without listing
  // it. Coefficients rise by 1/16, so row 99 holds 99 / 16 = 6.1875.
  expectBlock(lines, "   99\t6.187500",
              {"", "", "Number of Leakage (Nleak) 3", "", "Leakage Parameter 0"});
  // The last of the three leakage sets; the block stops at the first pixel of its dark current
  // table.
  expectBlock(lines, "Leakage Parameter 2",
              {"Array Noise 12.000000", "PMD Offset 102.000000 202.000000 302.000000 ",
               "PMD Noise: 2.500000", "Dark Current",
               "   0\t20000.000000\t20512.000000\t21024.000000\t21536.000000"});
  expectBlock(lines, "Pixel-to-Pixel Gain", {"   0\t1.000000\t1.250000\t1.500000\t1.750000"});
  // The hot pixel record is signed and prints as -4. Spectral coefficients are printed with one
  // power per row and one channel per column, so channel 2 of set 1 reads downwards as 1, 0.5,
  // 0.25, 0.125, 0.0625. The block runs on into the instrument response to pin the blank lines
  // between sections as well.
  expectBlock(lines, "Number of Hot Pixel (Nhot) 2",
              {"",
               "\tRecord\tArray\tPixel",
               "\t1\t2\t3",
               "\t-4\t5\t1023",
               "",
               "Number of Spectral Paramater (Nspec) 2",
               "",
               "Spectral Parameter 0",
               "\t2.400000e+02\t4.000000e+02\t5.600000e+02\t7.200000e+02",
               "\t1.100000e-01\t1.100000e-01\t1.100000e-01\t1.100000e-01",
               "\t1.000000e-06\t1.000000e-06\t1.000000e-06\t1.000000e-06",
               "\t0.000000e+00\t0.000000e+00\t0.000000e+00\t0.000000e+00",
               "\t0.000000e+00\t0.000000e+00\t0.000000e+00\t0.000000e+00",
               "Spectral Error",
               "\t0.250000\t0.500000\t0.750000\t1.000000",
               "",
               "Spectral Parameter 1",
               "\t4.000000e+02\t1.000000e+00\t2.500000e+02\t6.000000e+02",
               "\t1.000000e-01\t5.000000e-01\t1.250000e-01\t2.000000e-01",
               "\t0.000000e+00\t2.500000e-01\t0.000000e+00\t-1.000000e-05",
               "\t0.000000e+00\t1.250000e-01\t0.000000e+00\t2.000000e-09",
               "\t0.000000e+00\t6.250000e-02\t0.000000e+00\t-3.000000e-13",
               "Spectral Error",
               "\t0.500000\t1.000000\t1.500000\t2.000000",
               "",
               "Spectral Calibration Index 0",
               "",
               "Instrument Response",
               "   0\t2000.000000\t2256.000000\t2512.000000\t2768.000000"});
  expectBlock(lines, "Sun Mean PMD (Wavelength  Value)",
              {"\t320.500000\t11.500000", "\t450.250000\t12.500000", "\t800.000000\t13.500000", "",
               "Sun Mean Reference Spectrum Date", "01-JAN-2000 01:00:00.000", "",
               "Number of Angles (Nang) 2", "", "Pre-flight Calibration 0",
               "Index |\tEta Omega |\tRadiance Response", "     0\t0.000000\t5000.000000",
               "     1\t0.001953\t5000.500000"});
}

TEST_F(FixedCalibrationDump, CountsOfTheRest) {
  std::vector<std::string> lines = dump(smallProduct());
  // Blocks 1 to 14: 3 + 9 + 13 + 1041 + 4 + 12 + 112 + (3 + 3 * 1029) + 1026 +
  // (2 + 1 + 2 + 1) + (2 + 2 * 9) + 2 + 3086 + (2 + 2 * 1027).
  EXPECT_EQ(lines.size(), 10480u);
  // Eight per-pixel tables of 1024 rows (key-data error, three dark currents,
  // gain, three intensity arrays), two key-data sets of 1024 rows.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("1023\t", 0) == 0; }),
            8);
  // One heading per key-data set. Rows of these tables are indented further, as "  1023", which
  // keeps them out of the count of eight above.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Index |\tEta Omega |\tRadiance Response"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Dark Current"), 3);
  // dumpLines has already dropped the string after the final break, so this is a real blank line
  // that closes the last table.
  EXPECT_EQ(lines.back(), "");
  // With the first set's steps of 1/512 and 0.5 per row, row 1023 lies 1.998047 and 511.5 above
  // row 0, which puts the start of the second set at 1 and 6000.
  EXPECT_EQ(lines[lines.size() - 2], "  1023\t2.998047\t6511.500000");
}

TEST_F(FixedCalibrationDump, NoHotPixelsGiveNoHeading) {
  ProductDesc d = smallProduct();
  d.fcd.hotPixels.clear();
  // Only the column heading and the rows disappear. The blank line before them and the one after
  // them both stay, hence two in a row.
  expectBlock(dump(d), "Number of Hot Pixel (Nhot) 0",
              {"", "", "Number of Spectral Paramater (Nspec) 2"});
}

// A value of the flag word and the seven lines it must produce.
struct FlagCase {
  uint16_t flags;
  std::vector<std::string> lines;  // channels 1 to 4, PMDs 1 to 3
};

// The low byte holds two bits per channel, lowest first: 0 is ok, 1 dead, 2 dead pixel, 3
// undefined. Bits 8 to 10 mark PMDs 1 to 3 as dead. In 0x07E4 the low byte 0xE4 gives channels 1
// to 4 the codes 0, 1, 2, 3, so the second case covers all four states, and 0x07 sets all three
// PMD bits.
TEST_F(FixedCalibrationDump, DetectorStates) {
  const FlagCase cases[] = {
      {0x0000,
       {"Channel 1         ok", "Channel 2         ok", "Channel 3         ok",
        "Channel 4         ok", "PMD 1             ok", "PMD 2             ok",
        "PMD 3             ok"}},
      {0x07E4,
       {"Channel 1         ok", "Channel 2       dead", "Channel 3 dead pixel",
        "Channel 4  undefined", "PMD 1           dead", "PMD 2           dead",
        "PMD 3           dead"}},
  };
  for (const FlagCase& c : cases) {
    // A fresh description per case, so that nothing but the flags differs between them.
    ProductDesc d = smallProduct();
    d.fcd.detectorConfFlags = c.flags;
    expectBlock(dump(d), "Detector Confidence Flags", c.lines);
  }
}

}  // namespace
}  // namespace skarv_test
