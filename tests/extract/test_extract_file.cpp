// The writers of the extract file on records filled by hand, against texts
// worked out from the file's format: every blank, zero and digit counts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/edr.h"
#include "extract/config.h"
#include "extract/extract_file.h"
#include "product/level_1_product.h"
#include "tests/common/failing_stream.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/common/written_text.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/product_builder.h"

namespace {

using skarv_test::LogField;

// Day 19372 since 1950 is 15 January 2003.
constexpr uint32_t DAY = 19372;
// Calls each writer of the extract file with records filled by hand and compares the exact text,
// the returned status and the log lines. The records build on each other: handGeolocation goes
// into handPixelPar, which goes into HandMeasurement for whole blocks, so a changed value alters
// the expected text of many tests. Texts are caught through textOf, a temporary stream or a pipe,
// and FailingStream cuts the output at a chosen byte to show how an error passes from the
// innermost writer up to its callers. This constant is 10 hours of 3600000 milliseconds.
constexpr uint32_t TEN_O_CLOCK = 36000000;

// Gives each log line as one string with system, module, message id, severity and description. The
// innermost writer's line comes first, so the order shows the path of an error.
std::vector<std::string> chain(const LogCapture& log) { return skarv_test::systemChain(log); }

// ---------------------------------------------------------------------------
// Product identification and orbit block of the small builder product.

class HeaderRecords : public testing::Test {
 protected:
  void SetUp() override {
    built = skarv_test::buildProduct(skarv_test::smallProduct());
    // A failed assertion in SetUp keeps the test body from running on a half-read product.
    ASSERT_EQ(skarv_test::readStatic(built, product.get()), SUCCESS);
  }
  skarv_test::BuiltProduct built;
  Level_1_ProductPtr product = skarv_test::newProduct();
};

TEST_F(HeaderRecords, ProductIdentificationLine) {
  // The inner expectation checks the returned status while the outer one checks the text; most
  // tests below nest the two in this way.
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(PIR__writeExtractLevel_1_Product(product->PIR, s), SUCCESS);
            }),
            "TYSKV0004200011A12345 L1BCDEFGHIJKLMNO\n");
}

// State vector (18262, 1000, 12346; 7000.5, -1200.25, 3.75; -1.5, 7.25,
// 0.0625), attitudes 0.125 .. -1.0, IATT -7, StatusInit 3, RTIME 12345.625
// and XM 1.5 .. 6.5.
TEST_F(HeaderRecords, OrbitBlock) {
  // Days and milliseconds are filled with zeros to five digits, so 1000 appears as 01000. The last
  // line keeps a blank before its newline.
  EXPECT_EQ(
      textOf([&](FILE* s) { EXPECT_EQ(SPH1__showTYRInformation(&product->SPH1, s), SUCCESS); }),
      "TYR Information\n"
      "18262  01000  12346   7000.500000  -1200.250000      3.750000"
      "     -1.500000      7.250000      0.062500\n"
      "0.125000 0.250000 0.375000 -0.500000 -0.750000 -1.000000 -7 3\n"
      "12345.625000 1.500000 2.500000 3.500000 4.500000 5.500000 6.500000 \n");
}

// A configuration as the driver leaves it for an earthshine run.
ConfigPtr earthshineConfig() {
  ConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), PRODUCT_EARTHSHINE);
  c->ProductType = PRODUCT_EARTHSHINE;
  c->SpectrumString = "Earthshine Spectrum";
  c->StartBand = BAND_1A;
  c->EndBand = STRAYLIGHT_2A;
  return c;
}

// ---------------------------------------------------------------------------
// Records of one measurement filled by hand.

GeolocationC handGeolocation() {
  GeolocationC g{};
  // Six seconds after ten o'clock, printed as 10:00:06.000.
  g.UTC = {DAY, TEN_O_CLOCK + 6000};
  for (int p = 0; p < 3; ++p) {
    g.NorthSunAngle[p] = {30.5f + p, 100.25f + p};
    // 1.125 lies exactly between two printed values and rounds to the even digit, 1.12.
    g.NorthLoS_Angle[p] = {-4.0f + p, 1.125f};
    g.SpacecraftSunAngle[p] = {150.0f, 9.5f};
    g.SpacecraftLoS_Angle[p] = {0.0f, -0.5f};
  }
  // Also an exact tie, but here the even digit lies above: 799.875 becomes 799.88.
  g.SatelliteHeight = 799.875f;
  g.EarthRadius = 6371.25f;
  g.SunGlint = -1;
  // The corners run from -45.50 170.00 to -41.50 180.00, all different, so a swapped or repeated
  // corner would show in the last line.
  for (int c = 0; c < 5; ++c) g.CornerCoord[c] = {-45.5f + c, 170.0f + 2.5f * c};
  return g;
}

// The seven lines of handGeolocation().
const char* const HAND_GEOLOCATION =
    "15-JAN-2003 10:00:06.000\n"
    " 30.50 100.25  31.50 101.25  32.50 102.25\n"
    " -4.00  1.12  -3.00  1.12  -2.00  1.12\n"
    "150.00  9.50 150.00  9.50 150.00  9.50\n"
    "  0.00 -0.50   0.00 -0.50   0.00 -0.50\n"
    "799.88 6371.25 -1\n"
    "-45.50 170.00 -44.50 172.50 -43.50 175.00 -42.50 177.50 -41.50 180.00\n";

TEST(GeolocationLines, SevenLines) {
  const GeolocationC g = handGeolocation();
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(GeolocationC__write(&g, s), SUCCESS); }),
            HAND_GEOLOCATION);
}

TEST(GeolocationLines, TimeWithoutText) {
  GeolocationC g = handGeolocation();
  // A day has 86400000 milliseconds, so this time has no text. The writer puts a placeholder of
  // the same 24 characters in its place, still writes the other six lines and returns ERROR, not
  // FATAL.
  g.UTC.milliseconds = 90000000;
  LogCapture log;
  const std::string text = textOf([&](FILE* s) { EXPECT_EQ(GeolocationC__write(&g, s), ERROR); });
  // strchr finds the end of the first line, so the expected text is the placeholder followed by
  // the unchanged remaining lines.
  EXPECT_EQ(text,
            std::string("dd.mmm.yyyy hh:mm:ss.sss\n") + (std::strchr(HAND_GEOLOCATION, '\n') + 1));
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "LEVEL_0_TO_1 Geolocation 5.1__64 ERROR converting the UTC time of Geolocation"}));
}

PixelPar handPixelPar(int number) {
  PixelPar p{};
  // Counted from 0, while the text counts from 1: number 12 is printed as 13.
  p.MeasurementNumber = number;
  p.UTC = {DAY, TEN_O_CLOCK + 6000};
  p.GeolocationC = handGeolocation();
  // Chooses the entry of x_filter that decides whether the measurement is written; entry 1 is on
  // by default.
  p.AuxiliaryParameter.SubsetCounter = 1;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 16; ++i) p.AuxiliaryParameter.PMD[k][i] = 100.0f * (k + 1) + i;
  // Another exact tie, printed as 60.12.
  p.SunZenith = 60.125f;
  p.SunAzimuth = -30.0f;
  p.SecondZenith = 45.0f;
  p.SecondAzimuth = 359.996f;
  p.UsedInSunReference = 1;
  p.IlluminatedFraction = 0.75f;
  return p;
}

// The expected text of the parameter block alone. For earthshine the test adds the geolocation
// lines, which the sun and moon blocks do not have.
struct ParameterCase {
  const char* name;
  int type;
  const char* text;
};

// The sun's second angles are the BSDF angles, the moon's the moon angles;
// 359.996 rounds up to 360.00.
const ParameterCase kParameterBlocks[] = {
    {"Earthshine", PRODUCT_EARTHSHINE, "Ground Pixel   13 2 1\n"},
    {"Sun", PRODUCT_SUN,
     "Sun Measurements   13 2\n15-JAN-2003 10:00:06.000\n 60.12 -30.00\n 45.00 360.00\n1\n"},
    {"Moon", PRODUCT_MOON,
     "Moon Measurements   13 2\n15-JAN-2003 10:00:06.000\n 60.12 -30.00\n 45.00 360.00\n"
     "0.75000\n"},
};

class ParameterBlock : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterBlock, Lines) {
  const ParameterCase& c = GetParam();
  const PixelPar par = handPixelPar(12);
  std::string expected = c.text;
  if (c.type == PRODUCT_EARTHSHINE) expected += HAND_GEOLOCATION;
  LogCapture log;
  EXPECT_EQ(
      textOf([&](FILE* s) { EXPECT_EQ(WriteSpectrumParameterSplit(s, c.type, &par, 2), SUCCESS); }),
      expected);
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ParameterBlock, testing::ValuesIn(kParameterBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterBlockTime, SunAndMoonWithoutTextWriteThePlaceholder) {
  PixelPar par = handPixelPar(0);
  // The first value past the end of the day; 86399999 would still have a text.
  par.UTC.milliseconds = 86400000;
  LogCapture log;
  // The block is complete apart from the time, and the status is ERROR, so a caller can tell this
  // from a failed write, which gives FATAL.
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(WriteSpectrumParameterSplit(s, PRODUCT_SUN, &par, 0), ERROR);
            }),
            "Sun Measurements    1 0\ndd.mmm.yyyy hh:mm:ss.sss\n 60.12 -30.00\n 45.00 360.00\n1\n");
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(WriteSpectrumParameterSplit(s, PRODUCT_MOON, &par, 0), ERROR);
            }),
            "Moon Measurements    1 0\ndd.mmm.yyyy hh:mm:ss.sss\n 60.12 -30.00\n 45.00 "
            "360.00\n0.75000\n");
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "LEVEL_0_TO_1 PixelPar 5.1__365 ERROR converting the UTC time of Sun Spectrum",
                "LEVEL_0_TO_1 PixelPar 5.1__398 ERROR converting the UTC time of Moon Spectrum"}));
}

TEST(ParameterBlockTime, EarthshineWithoutTextIsFatal) {
  PixelPar par = handPixelPar(0);
  // The earthshine block takes its time from the geolocation record, so it is that time which has
  // to be spoiled here, not the one of the pixel parameters.
  par.GeolocationC.UTC.milliseconds = 86400000;
  LogCapture log;
  textOf([&](FILE* s) {
    // The geolocation writer returns ERROR for the same kind of time, but its caller turns this
    // into FATAL and adds a line of its own. The text itself is not compared.
    EXPECT_EQ(WriteSpectrumParameterSplit(s, PRODUCT_EARTHSHINE, &par, 0), FATAL);
  });
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "LEVEL_0_TO_1 Geolocation 5.1__64 ERROR converting the UTC time of Geolocation",
                "LEVEL_0_TO_1 PixelPar 5.1__350 FATAL Can't write Geolocation record"}));
}

TEST(ParameterBlockType, OtherTypeWritesNothing) {
  const PixelPar par = handPixelPar(0);
  LogCapture log;
  // Type 3 is the first after earthshine, sun and moon. It is refused before a byte is written.
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(WriteSpectrumParameterSplit(s, 3, &par, 0), FATAL); }),
            "");
  EXPECT_EQ(chain(log), (std::vector<std::string>{
                            "EXTRACT_DATA PixelPar 5.1__429 FATAL illegal ProductType in write "
                            "spectrum parameter"}));
}

// PMD k of readout i is 100 (k + 1) + i; the flags 0 1 0.
std::string handPmdBlock() {
  std::string s = "PMD 0 1 0\n";
  // The digits are put together without floating point, so the expectation doesn't depend on the
  // formatting under test. For i = 7 the second value is 207, written 2.07000e+02; this works
  // because i stays below 100.
  for (int i = 0; i < 16; ++i)
    s += strfmt("%d.%02d000e+02 %d.%02d000e+02 %d.%02d000e+02 \n", 1, i, 2, i, 3, i);
  return s;
}

TEST(PmdBlock, AfterTheParameterBlock) {
  const PixelPar par = handPixelPar(12);
  const int16_t flags[3] = {0, 1, 0};
  // WriteSpectrumParameter gives the text of WriteSpectrumParameterSplit followed by the PMD
  // block.
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(WriteSpectrumParameter(s, PRODUCT_SUN, &par, 2, flags), SUCCESS);
            }),
            std::string(kParameterBlocks[1].text) + handPmdBlock());
  // Readout 0 spelled out: 1.00000e+02 2.00000e+02 3.00000e+02.
  EXPECT_EQ(handPmdBlock().substr(10, 37), "1.00000e+02 2.00000e+02 3.00000e+02 \n");
}

// ---------------------------------------------------------------------------
// Band line.

struct BandLineCase {
  // The arguments of WriteBandParameter that vary, and the line they give. After the error come
  // the reflectivity and then the four quality fields, highest bits first, so 0x9C with
  // reflectivity 1 ends in 1 2 1 3 0. The time is right-aligned in ten columns, which 1234.50000
  // fills completely.
  const char* name;
  int band;
  int16_t quality;
  float integrationTime;
  short pixels;
  int reflectivity;
  const char* text;
};

// Quality 0x9C is 10 01 11 00 in its four two-bit fields; -1 sets all of them.
const BandLineCase kBandLines[] = {
    {"QualitySplit", BAND_2B, 0x9C, 1.5f, 952, 1,
     "Band 2b    1.50000 209.0000 327.8750  952 0.2500 1 2 1 3 0\n"},
    {"AllBitsSet", STRAYLIGHT_2A, -1, 12.0f, 10, 0,
     "Straylight 2a   12.00000 209.0000 327.8750   10 0.2500 0 3 3 3 3\n"},
    {"LongTime", BAND_3, 1, 1234.5f, 1024, 2,
     "Band 3 1234.50000 209.0000 327.8750 1024 0.2500 2 0 0 0 1\n"},
};

class BandLine : public testing::TestWithParam<BandLineCase> {};

TEST_P(BandLine, Fields) {
  const BandLineCase& c = GetParam();
  // Quality and integration time are read from the record; pixel count, wavelengths, reflectivity
  // and error are passed as separate arguments.
  Band band{};
  band.QualityFlag = c.quality;
  band.IntegrationTime = c.integrationTime;
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(WriteBandParameter(s, c.band, &band, c.pixels, 209.0f, 327.875f,
                                           c.reflectivity, 0.25),
                        SUCCESS);
            }),
            c.text);
}

INSTANTIATE_TEST_SUITE_P(Lines, BandLine, testing::ValuesIn(kBandLines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Whole measurement blocks.

// Bands of the hand records: Band 1a on channel 0 pixels 10-11, Band 2b on
// channel 1 pixels 0-2, Band 3 on channel 2 pixels 5-5, Band 4 on channel 3
// pixels 0-1; the others on channel 0 pixels 0-0. Grid 1 (the measurement's
// set) gives pixel p of channel c the wavelength 100 (c + 1) + p / 4.
struct HandMeasurement {
  ConfigPtr config = earthshineConfig();
  std::unique_ptr<FCD> fcd = std::make_unique<FCD>();
  std::unique_ptr<EDR> edr = std::make_unique<EDR>();
  SpectralC sets[2]{};
  Grids grids;
  ChainState state{};

  HandMeasurement() {
    // Each entry is channel, first pixel and last pixel, both ends included, so {0, 10, 11} has
    // two pixels.
    const BCR bcr[10] = {{0, 10, 11}, {0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {2, 5, 5},
                         {3, 0, 1},   {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    for (int b = 0; b < 10; ++b) fcd->BCR[b] = bcr[b];
    // The error is kept per channel: Band 1a on channel 0 prints 0.1250 and Band 2b on channel 1
    // prints 0.5000.
    sets[1].SpectralError[0] = 0.125;
    sets[1].SpectralError[1] = 0.5;
    for (int c = 0; c < 4; ++c) {
      // With a constant and a linear term, pixel 10 of channel 0 lies at 100 + 10 * 0.25 = 102.5.
      // Set 0 stays zero, so using the wrong set would show at once.
      sets[1].coefficient[c][0] = 100.0 * (c + 1);
      sets[1].coefficient[c][1] = 0.25;
    }
    fcd->Nspec = 2;
    // The fixed data point into this object's own array, so a HandMeasurement must not be copied
    // or moved.
    fcd->SpectralC = sets;
    // The fixed data's set 0, then the measurement's, as its reading has it.
    EXPECT_EQ(Grids__init(&grids, fcd.get()), SUCCESS);
    // Must match SpectralCalibrationIndex below, since the pixel lines take their wavelengths from
    // the grid of that set.
    EXPECT_EQ(Grids__ensure(&grids, fcd.get(), 1), SUCCESS);

    EDR& e = *edr;
    e.ProductType = PRODUCT_EARTHSHINE;
    e.PixelPar = handPixelPar(4);
    e.PixelPar.SpectralCalibrationIndex = 1;
    // 1a and 2b selected and present, Band 3 present but not selected, Band
    // 4 selected but absent.
    for (int16_t& i : e.PixelPar.ScienceDataIndex) i = -1;
    e.PixelPar.ScienceDataIndex[BAND_1A] = 7;
    e.PixelPar.ScienceDataIndex[BAND_2B] = 7;
    e.PixelPar.ScienceDataIndex[BAND_3] = 7;
    for (int& b : config->bandself) b = 0;
    config->bandself[BAND_1A] = 1;
    config->bandself[BAND_2B] = 1;
    config->bandself[BAND_4] = 1;
    e.DR.PMD_Flag[1] = 1;
    e.DR.Band[BAND_1A] = {0, 0, 0, 1.5f, nullptr};
    // 0x41 is 01 00 00 01 in two-bit fields, printed as 1 0 0 1 after the reflectivity value.
    e.DR.Band[BAND_2B] = {0x41, 0, 0, 3.0f, nullptr};
    e.DR.ReflectivityCheck[BAND_2B] = 1;
    // Values are indexed by channel and pixel, not by band, so Band 1a finds its first value at
    // pixel 10.
    e.DR.Signal[0][10] = 1.5f;
    e.DR.Signal[0][11] = -2.5f;
    e.DR.Error1[0][10] = 0.015625f;
    e.DR.Error2[0][11] = -1.0f;
    e.DR.PixelFlag[0][11] = 9;
    // More digits than the format shows: this prints as 1.23457e+04.
    e.DR.Signal[1][0] = 12345.678f;
    e.DR.Signal[1][1] = 0.000123456f;
    e.DR.PixelFlag[1][2] = 3;
  }

  // Returns a reference so that a test can put in the stream that textOf opens after the
  // measurement has been built.
  FILE*& stream() { return config->Extract_1_ProductStream; }
};

// The PMD block of the hand measurement: flags 0 1 0.
const std::string HAND_BANDS =
    "Band 1a    1.50000 102.5000 102.7500    2 0.1250 0 0 0 0 0\n"
    "102.5000 1.50000e+00 1.56250e-02 0.00000e+00 0\n"
    "102.7500 -2.50000e+00 0.00000e+00 -1.00000e+00 9\n"
    "Band 2b    3.00000 200.0000 200.5000    3 0.5000 1 1 0 0 1\n"
    "200.0000 1.23457e+04 0.00000e+00 0.00000e+00 0\n"
    "200.2500 1.23456e-04 0.00000e+00 0.00000e+00 0\n"
    "200.5000 0.00000e+00 0.00000e+00 0.00000e+00 3\n";

TEST(MeasurementBlock, ParameterPmdBandAndPixelLines) {
  HandMeasurement m;
  GroupLine line;
  GroupLine__reset(&line);
  LogCapture log;
  const std::string text = textOf([&](FILE* s) {
    m.stream() = s;
    EXPECT_EQ(EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state),
              SUCCESS);
  });
  EXPECT_EQ(text, "Ground Pixel    5 2 1\n" + std::string(HAND_GEOLOCATION) + handPmdBlock() +
                      HAND_BANDS);
  // The counter goes up once per written parameter block; the group line later takes its final
  // count from it.
  EXPECT_EQ(line.blocks, 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST(MeasurementBlock, KindFilteredOutWritesAndCountsNothing) {
  HandMeasurement m;
  m.config->x_filter[1] = 0;  // the centre kind of the hand record
  GroupLine line;
  GroupLine__reset(&line);
  EXPECT_EQ(textOf([&](FILE* s) {
              m.stream() = s;
              EXPECT_EQ(
                  EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state),
                  SUCCESS);
            }),
            "");
  // A kind that is switched off counts as success, but the block must not go into the count of the
  // group line.
  EXPECT_EQ(line.blocks, 0);
}

TEST(MeasurementBlock, KindOutsideTheFilterIsFatal) {
  HandMeasurement m;
  // x_filter has entries 0 to 3, so 4 would read past it and has to be refused before anything is
  // written.
  m.edr->PixelPar.AuxiliaryParameter.SubsetCounter = 4;
  GroupLine line;
  GroupLine__reset(&line);
  LogCapture log;
  EXPECT_EQ(textOf([&](FILE* s) {
              m.stream() = s;
              EXPECT_EQ(
                  EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state),
                  FATAL);
            }),
            "");
  EXPECT_EQ(log.lines().size(), 1u);
}

// The history of a long integration: in the split modes each filled entry,
// oldest first, gets a parameter block with band count 0 and no PMD block.
struct HistoryCase {
  const char* name;
  int split, noSun;
  int16_t used;
  int historyBlocks;
};

// The split flag and a filled history are both needed. Without the split, or with HistoryUsed at
// 0, the measurement's own block is the sole output; noSunFlag makes no difference to the count.
const HistoryCase kHistories[] = {
    {"SplitFull", 1, 0, 3, 3},
    {"NoSunFull", 1, 1, 3, 3},
    {"SingleFileWritesNone", 0, 0, 3, 0},
    {"GapWritesNone", 1, 0, 0, 0},
};

class HistoryBlocks : public testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryBlocks, BeforeTheMeasurement) {
  const HistoryCase& c = GetParam();
  HandMeasurement m;
  m.config->splitFlag = c.split;
  m.config->noSunFlag = c.noSun;
  m.edr->N_PCD_History = 3;
  m.edr->HistoryUsed = c.used;
  // Numbers 1 to 3 print as 2 to 4, directly before the measurement itself, which is number 4 and
  // prints as 5.
  for (int r = 1; r <= 3; ++r) m.edr->History.push_back(handPixelPar(r));
  GroupLine line;
  GroupLine__reset(&line);
  const std::string text = textOf([&](FILE* s) {
    m.stream() = s;
    EXPECT_EQ(EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state),
              SUCCESS);
  });
  std::string expected;
  // Three expected blocks start at r = 1 and run to 3; with none expected the loop doesn't start.
  for (int r = 4 - c.historyBlocks; r <= 3 && c.historyBlocks > 0; ++r)
    expected += strfmt("Ground Pixel %4d 0 1\n", r + 1) + HAND_GEOLOCATION;
  expected +=
      "Ground Pixel    5 2 1\n" + std::string(HAND_GEOLOCATION) + handPmdBlock() + HAND_BANDS;
  EXPECT_EQ(text, expected);
  // History blocks count like measurements, so a full history of three gives 4.
  EXPECT_EQ(line.blocks, c.historyBlocks + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryBlocks, testing::ValuesIn(kHistories),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Group line.

struct GroupFixture {
  // Holds what EPS__Write needs for one group. The same GroupLine goes through the first call and
  // the final one, because the first call stores in it where the line stands.
  ConfigPtr config = earthshineConfig();
  std::unique_ptr<EDR> edr = std::make_unique<EDR>();
  GroupLine line;
  GroupFixture(UTC begin, UTC end, int first, int last, int16_t history) {
    edr->BeginTime = begin;
    edr->EndTime = end;
    edr->FirstMeasurement = first;
    edr->LastMeasurement = last;
    edr->N_PCD_History = history;
    GroupLine__reset(&line);
  }
  // With final 0 the line is written with an estimated count, with final 1 it is rewritten with
  // the counted blocks.
  FunctionStatus write(FILE* s, int final) {
    config->Extract_1_ProductStream = s;
    return EPS__Write(config.get(), edr.get(), final, &line);
  }
};

// The whole content of a seekable stream.
std::string contentOf(FILE* s) {
  // Buffered output has to be flushed before reading. The stream is left at its end after a read,
  // so a test that goes on writing has to position it first.
  fflush(s);
  rewind(s);
  std::string text;
  // c is an int so that EOF differs from every byte value.
  for (int c; (c = fgetc(s)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(GroupLine, FirstLineEstimatesAndTheRewriteCounts) {
  // Measurements 4 to 6 and a history of 3: the first count is 6.
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK + 4500}, 4, 6, 3);
  FILE* s = skarv_test::tempStream("header\n");
  fseeko(s, 0, SEEK_END);
  ASSERT_EQ(f.write(s, 0), SUCCESS);
  // The 7 bytes of "header\n" come before the line; the final call returns to this offset.
  EXPECT_EQ(f.line.position, 7);
  fputs("block 1\nblock 2\n", s);
  // The printed start is 1.5 seconds before the begin time, 36000000 - 1500 milliseconds, while
  // the end time is printed as it is. The count is 6 - 4 + 1 measurements plus 3 of history.
  EXPECT_EQ(contentOf(s),
            "header\nEarthshine Spectrum 09:59:58.500 10:00:04.500 0006\nblock 1\nblock 2\n");
  // Reading through contentOf came before, and C asks for a positioning call between reading and
  // writing on one stream.
  fseeko(s, 0, SEEK_END);
  f.line.blocks = 2;
  ASSERT_EQ(f.write(s, 1), SUCCESS);
  // The stream stands at the end again: later writes never overwrite.
  fputs("next\n", s);
  EXPECT_EQ(contentOf(s),
            "header\nEarthshine Spectrum 09:59:58.500 10:00:04.500 0002\nblock 1\nblock 2\nnext\n");
  fclose(s);
}

TEST(GroupLine, StartTimeBorrowsADay) {
  // 1000 - 1500 milliseconds is below zero, so the start falls on the day before at 86399500,
  // which is 23:59:59.500. The line shows no date.
  GroupFixture f({DAY, 1000}, {DAY, 86399999}, 0, 0, 0);
  f.config->SpectrumString = "Moonshine Spectrum";
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(f.write(s, 0), SUCCESS); }),
            "Moonshine Spectrum 23:59:59.500 23:59:59.999 0001\n");
}

TEST(GroupLine, EmptyRangeCountsZeroInBothLines) {
  // With the last measurement before the first the estimate is -1 - 0 + 1 = 0, and the rewrite
  // with no blocks gives the same line.
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK}, 0, -1, 0);
  FILE* s = skarv_test::tempStream();
  ASSERT_EQ(f.write(s, 0), SUCCESS);
  ASSERT_EQ(f.write(s, 1), SUCCESS);
  EXPECT_EQ(contentOf(s), "Earthshine Spectrum 09:59:58.500 10:00:00.000 0000\n");
  fclose(s);
}

TEST(GroupLine, WideCountsKeepTheirWidth) {
  // The estimate 12345 needs five digits instead of the usual four. The rewrite has to fill up to
  // the same width, 00007, or the bytes after it would no longer fit.
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK}, 0, 12344, 0);
  FILE* s = skarv_test::tempStream();
  ASSERT_EQ(f.write(s, 0), SUCCESS);
  fputs("x\n", s);
  f.line.blocks = 7;
  ASSERT_EQ(f.write(s, 1), SUCCESS);
  EXPECT_EQ(contentOf(s), "Earthshine Spectrum 09:59:58.500 10:00:00.000 00007\nx\n");
  fclose(s);
}

TEST(GroupLine, CountAboveTheFirstIsRefused) {
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK}, 0, 0, 0);
  FILE* s = skarv_test::tempStream();
  ASSERT_EQ(f.write(s, 0), SUCCESS);
  fputs("x\n", s);
  // The estimate was 1, so 2 blocks contradict it. The final call then fails and leaves the first
  // line as it was.
  f.line.blocks = 2;
  LogCapture log;
  EXPECT_EQ(f.write(s, 1), FATAL);
  EXPECT_EQ(contentOf(s), "Earthshine Spectrum 09:59:58.500 10:00:00.000 0001\nx\n");
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA EPS 5.1__108 FATAL Can't write EPS into exract level 1 file"}));
  fclose(s);
}

TEST(GroupLine, PassWithoutGroupLineIsLeftAlone) {
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK}, 0, 0, 0);
  // No first call was made, so after the reset there is no line to rewrite: the final call writes
  // nothing and still succeeds.
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(f.write(s, 1), SUCCESS); }), "");
}

TEST(GroupLine, PipeGetsTheFinalLineAfterTheBlocks) {
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK + 3000}, 0, 2, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FILE* w = fdopen(ends[1], "w");
  ASSERT_EQ(f.write(w, 0), SUCCESS);
  // A pipe can't be positioned, which is marked by -1. The final call then writes a second,
  // complete line after the blocks instead of going back.
  EXPECT_EQ(f.line.position, -1);
  fputs("block\n", w);
  f.line.blocks = 1;
  LogCapture log;
  ASSERT_EQ(f.write(w, 1), SUCCESS);
  // Closing flushes the text and ends the pipe; without it the read loop below would wait for more
  // instead of getting 0.
  fclose(w);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  EXPECT_EQ(text,
            "Earthshine Spectrum 09:59:58.500 10:00:03.000 0003\nblock\n"
            "Earthshine Spectrum 09:59:58.500 10:00:03.000 0001\n");
  EXPECT_TRUE(log.lines().empty());
}

// ---------------------------------------------------------------------------
// Write errors: each writer's own line on an unbuffered stream that refuses
// writes from a chosen byte on, then the lines of its callers.

TEST(WriteErrors, HeaderWriters) {
  SPH1 sph{};
  // As long as the identification line without its newline, 38 characters.
  const char pir[38] = {0};
  FailingStream full(0);
  LogCapture log;
  EXPECT_EQ(PIR__writeExtractLevel_1_Product(pir, full.get()), FATAL);
  // The error flag of the first writer would stay set on the stream, so it is cleared to let the
  // second writer meet an error of its own.
  clearerr(full.get());
  EXPECT_EQ(SPH1__showTYRInformation(&sph, full.get()), FATAL);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA PIR 5.1__146 FATAL Can't write PIR into exract level 1 file",
                "EXTRACT_DATA SPH1 5.3__97 FATAL Can't write TYR Information"}));
}

TEST(WriteErrors, GroupLine) {
  GroupFixture f({DAY, TEN_O_CLOCK}, {DAY, TEN_O_CLOCK}, 0, 0, 0);
  // Ten bytes are taken, so the write fails in the middle of the line, not at its start.
  FailingStream full(10);
  LogCapture log;
  EXPECT_EQ(f.write(full.get(), 0), FATAL);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA EPS 5.1__108 FATAL Can't write EPS into exract level 1 file"}));
}

// Where the stream stops taking bytes, counted in the hand measurement's
// text, and the chain of lines that follows.
struct MeasurementErrorCase {
  const char* name;
  size_t capacity;
  std::vector<std::string> lines;
};

// The length of "Ground Pixel    5 2 1" with its newline. These lengths have to follow any change
// to the hand measurement or the formats, because the capacities below are sums of them.
const size_t PARAMETER_LINE = 22;
const size_t GEOLOCATION = std::strlen(HAND_GEOLOCATION);
// The flag line of 10 characters and 16 readout lines of 37, together 602.
const size_t PMD_BLOCK = 10 + 16 * 37;
const size_t BAND_1A_LINE = 59;
// The band line and its two pixel lines; the second is two characters longer because of its two
// minus signs. Inside this namespace the name now hides the band index BAND_1A used further up.
const size_t BAND_1A = BAND_1A_LINE + 47 + 49;

// Each capacity ends within another part of the text, so a different writer fails first.
// PixelLines stops 3 bytes before the end of Band 1a, inside its last pixel line. The list of log
// lines gets shorter where fewer callers lie between the failing writer and EDR__write.
const MeasurementErrorCase kMeasurementErrors[] = {
    {"ParameterLine",
     0,
     {"EXTRACT_DATA PixelPar 5.1__340 FATAL Can't write spectrum parameter of earth into exract "
      "level 1 file",
      "EXTRACT_DATA PixelPar 5.1__479 FATAL Can't write spectrum parameter into exract level 1 "
      "file",
      "EXTRACT_DATA EDR 5.3__1078 FATAL Can't write spectrum parameter into exract level 1 file",
      "LEVEL_0_TO_1 EDR 5.3__718 FATAL Can't write spectrum parameter"}},
    {"Geolocation",
     PARAMETER_LINE + 30,
     {"EXTRACT_DATA Geolocation 5.1__119 FATAL Can't write Geolocation record",
      "LEVEL_0_TO_1 PixelPar 5.1__350 FATAL Can't write Geolocation record",
      "EXTRACT_DATA PixelPar 5.1__479 FATAL Can't write spectrum parameter into exract level 1 "
      "file",
      "EXTRACT_DATA EDR 5.3__1078 FATAL Can't write spectrum parameter into exract level 1 file",
      "LEVEL_0_TO_1 EDR 5.3__718 FATAL Can't write spectrum parameter"}},
    {"PmdBlock",
     PARAMETER_LINE + GEOLOCATION + 12,
     {"EXTRACT_DATA PixelPar 5.1__506 FATAL Can't write spectrum parameter (PMD) into exract level "
      "1 file",
      "EXTRACT_DATA EDR 5.3__1078 FATAL Can't write spectrum parameter into exract level 1 file",
      "LEVEL_0_TO_1 EDR 5.3__718 FATAL Can't write spectrum parameter"}},
    {"BandLine",
     PARAMETER_LINE + GEOLOCATION + PMD_BLOCK + 5,
     {"EXTRACT_DATA BandRecord 4.22__5445 FATAL Can't write Band parameter",
      "LEVEL_0_TO_1 EDR 5.3__1144 FATAL Can't write Band Parameter",
      "LEVEL_0_TO_1 EDR 5.3__729 FATAL Can't write spectrum"}},
    {"PixelLines",
     PARAMETER_LINE + GEOLOCATION + PMD_BLOCK + BAND_1A - 3,
     {"EXTRACT_DATA EDR 5.3__1168 FATAL Can't write spectrum into exract level 1 file",
      "LEVEL_0_TO_1 EDR 5.3__729 FATAL Can't write spectrum"}},
};

class MeasurementWriteError : public testing::TestWithParam<MeasurementErrorCase> {};

TEST_P(MeasurementWriteError, Chain) {
  const MeasurementErrorCase& c = GetParam();
  HandMeasurement m;
  FailingStream stream(c.capacity);
  m.stream() = stream.get();
  GroupLine line;
  GroupLine__reset(&line);
  LogCapture log;
  EXPECT_EQ(EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state), FATAL);
  EXPECT_EQ(chain(log), c.lines);
  // The part already written doesn't count: the counter goes up after a complete block.
  EXPECT_EQ(line.blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, MeasurementWriteError, testing::ValuesIn(kMeasurementErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteErrors, HistoryBlock) {
  HandMeasurement m;
  m.config->splitFlag = 1;
  m.edr->N_PCD_History = 1;
  m.edr->HistoryUsed = 1;
  m.edr->History.push_back(handPixelPar(3));
  // The history block comes first, so the very first byte fails in it. The chain has id 5.3__1054
  // instead of the 5.3__1078 of the measurement's own block, and it lacks the 5.1__479 line.
  FailingStream stream(0);
  m.stream() = stream.get();
  GroupLine line;
  GroupLine__reset(&line);
  LogCapture log;
  EXPECT_EQ(EDR__write(m.edr.get(), &m.grids, m.config.get(), m.fcd.get(), &line, &m.state), FATAL);
  EXPECT_EQ(chain(log), (std::vector<std::string>{
                            "EXTRACT_DATA PixelPar 5.1__340 FATAL Can't write spectrum parameter "
                            "of earth into exract level 1 file",
                            "EXTRACT_DATA EDR 5.3__1054 FATAL Can't write spectrum parameter into "
                            "exract level 1 file",
                            "LEVEL_0_TO_1 EDR 5.3__718 FATAL Can't write spectrum parameter"}));
}

TEST(WriteErrors, SunAndMoonParameterBlocks) {
  const PixelPar par = handPixelPar(0);
  LogCapture log;
  {
    // Each type gets a fresh stream, so the moon block can't fail because of an error left by the
    // sun block.
    FailingStream stream(0);
    EXPECT_EQ(WriteSpectrumParameterSplit(stream.get(), PRODUCT_SUN, &par, 0), FATAL);
  }
  {
    FailingStream stream(0);
    EXPECT_EQ(WriteSpectrumParameterSplit(stream.get(), PRODUCT_MOON, &par, 0), FATAL);
  }
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{"EXTRACT_DATA PixelPar 5.1__383 FATAL Can't write spectrum "
                                      "parameter of sun into exract level 1 file",
                                      "EXTRACT_DATA PixelPar 5.1__417 FATAL Can't write spectrum "
                                      "parameter of moon into exract level 1 file"}));
}

}  // namespace
