// Detector corrections on small hand-computed rows: saturation, leakage,
// PMD offsets, pixel gain, FPA noise (correction, filter, gathering from a
// builder product) and straylight.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/detector_corrections.h"
#include "calibration/edr.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/calibration_preset.h"

using namespace skarv_test;

namespace {

BandView view(int band, int16_t first, int16_t last) {
  return BandView{band, Band2Channel(band), first, last};
}

// A band table with the ranges given for some bands and 0..0 for the rest.
BandTable table(std::initializer_list<BandView> views) {
  BandTable t{};
  // Ranges are inclusive, so 0..0 is one pixel and not an empty band. The expected means in the
  // straylight tests hold only if such filler bands of the same channel stay out of the mean.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) t[static_cast<size_t>(b)] = view(b, 0, 0);
  // The given views overwrite the fillers, so this loop has to run second; if a band is given
  // twice, the later view wins.
  for (const BandView& v : views) t[static_cast<size_t>(v.band)] = v;
  return t;
}

}  // namespace

// ------------------------------------------------------------- saturation

TEST(Saturation, ThresholdPerBand) {
  // Indexed by band number. The last four entries are the blind and straylight bands, whose
  // threshold is 65535, the largest 16-bit count.
  const float expected[10] = {52926, 52926, 55849, 55849, 52519, 55836, 65535, 65535, 65535, 65535};
  for (int b = 0; b < 10; ++b) EXPECT_EQ(QualityCheck__SaturationThreshold(b), expected[b]) << b;
  // A band number beyond the ten bands also gets 65535.
  EXPECT_EQ(QualityCheck__SaturationThreshold(12), 65535.0f);
}

TEST(Saturation, FlagsPixelsAtOrAboveTheThresholdUnlessFlaggedOneOrTwoOrNegative) {
  struct Case {
    float signal;
    int16_t flag, expected;
  };
  const Case cases[] = {
      {52926.0f, 0, 3},   {52925.996f, 0, 0}, {60000.0f, 2, 2}, {60000.0f, 1, 1},
      {60000.0f, -4, -4}, {60000.0f, 5, 3},   {60000.0f, 9, 3}, {52926.0f, 3, 3},
  };
  DetectorRow signal{};
  FlagRow flags{};
  const int16_t first = 10;
  for (size_t i = 0; i < std::size(cases); ++i) {
    signal[first + i] = cases[i].signal;
    flags[first + i] = cases[i].flag;
  }
  signal[first - 1] = signal[first + std::size(cases)] = 60000.0f;  // outside the band
  const BandView band = view(BAND_1A, first, static_cast<int16_t>(first + std::size(cases) - 1));
  EXPECT_EQ(QualityCheck__CheckSaturation(band, signal, flags), 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(flags[first + i], cases[i].expected) << i;
  EXPECT_EQ(flags[first - 1], 0);
  EXPECT_EQ(flags[first + std::size(cases)], 0);

  // Nothing newly flagged: 0.
  FlagRow one{};
  one.fill(1);
  EXPECT_EQ(QualityCheck__CheckSaturation(band, signal, one), 0);
  DetectorRow low{};
  low.fill(65534.0f);
  FlagRow none{};
  EXPECT_EQ(QualityCheck__CheckSaturation(view(STRAYLIGHT_1A, 0, 1023), low, none), 0);
  low[1023] = 65535.0f;
  EXPECT_EQ(QualityCheck__CheckSaturation(view(STRAYLIGHT_1A, 0, 1023), low, none), 1);
  EXPECT_EQ(none[1023], 3);
}

// --------------------------------------------------- leakage, PMD, gain

TEST(Leakage, SubtractsTheDarkCurrentOfTheBandsChannel) {
  auto set = std::make_unique<LeakageC>();
  // Channel 1, which holds band 2a, gets 100 + p and the others 5000, so a wrong channel would
  // give -3900. Pixel 10 expects 1100 - (100 + 10) = 990, and the dark current is looked up by
  // channel pixel, not by position within the band.
  for (int c = 0; c < 4; ++c)
    for (int p = 0; p < 1024; ++p) set->DarkCurrent[c][p] = c == 1 ? 100.0f + p : 5000.0f;
  DetectorRow signal{};
  signal.fill(1100.0f);
  LeakageC__Apply(set.get(), view(BAND_2A, 10, 12), signal);
  EXPECT_EQ(signal[9], 1100.0f);
  EXPECT_EQ(signal[10], 990.0f);
  EXPECT_EQ(signal[11], 989.0f);
  EXPECT_EQ(signal[12], 988.0f);
  EXPECT_EQ(signal[13], 1100.0f);
}

TEST(Leakage, SubtractsThePmdOffsetFromEachReadoutOfThatPmd) {
  auto set = std::make_unique<LeakageC>();
  // Three different offsets, so that taking the offset of another PMD gives a different result:
  // 500 - 20 = 480 is right for index 1.
  set->PMD_Offset[0] = 10.0f;
  set->PMD_Offset[1] = 20.0f;
  set->PMD_Offset[2] = 30.0f;
  float pmd[3][16];
  for (auto& k : pmd)
    for (float& r : k) r = 500.0f;
  // The index picks the offset and the span picks the readouts. Nothing ties the two together, so
  // the caller has to pass the row that belongs to the index.
  LeakageC__ApplyPMD(set.get(), 1, std::span<float, 16>(pmd[1]));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pmd[0][i], 500.0f);
    EXPECT_EQ(pmd[1][i], 480.0f);
    EXPECT_EQ(pmd[2][i], 500.0f);
  }
}

TEST(PixelGain, MultipliesTheBandByTheGainOfItsChannel) {
  auto gain = std::make_unique<FixedC>();
  // Gain 2 on channel 2 and 7 elsewhere tells the channels apart: band 3 expects 1000 * 2 = 2000.
  for (int c = 0; c < 4; ++c)
    for (int p = 0; p < 1024; ++p) gain->PixelToPixelGain[c][p] = c == 2 ? 2.0f : 7.0f;
  // A different gain on the last pixel shows that the gain is read per pixel and that the
  // inclusive end of the band is corrected: 1000 * 0.5 = 500.
  gain->PixelToPixelGain[2][1023] = 0.5f;
  DetectorRow signal{};
  signal.fill(1000.0f);
  FixedC__Apply(gain.get(), view(BAND_3, 1000, 1023), signal);
  EXPECT_EQ(signal[999], 1000.0f);
  EXPECT_EQ(signal[1000], 2000.0f);
  EXPECT_EQ(signal[1022], 2000.0f);
  EXPECT_EQ(signal[1023], 500.0f);
}

// ------------------------------------------------------------------- FPA

TEST(FpaApply, SubtractsTheScaledMeanNoiseOfTheCoveredGroundPixels) {
  // Noise of measurements 0..7: 1 to 8; scale factors 1 to 5 for 12, 24,
  // 30, 48 and 60 s.
  float noise[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  FPA fpa{};
  for (int i = 0; i < 5; ++i) fpa.ScaleFactor[i] = static_cast<float>(i + 1);
  fpa.NoOfNoise = 8;
  fpa.Noise = noise;
  struct Case {
    int16_t measurement;
    float time;
    float expected;  // from 100
  };
  const Case cases[] = {
      {5, 12.09375f, 96.5f},                      // T 12, m 8, k 6: 21 * 1 / 6
      {2, 12.0f, 98.0f},                          // k 3: 6 * 1 / 3
      {0, 48.0f, 96.0f},                          // k 1: 1 * 4
      {5, 48.0f, 86.0f},                          // k 6: 21 * 4 / 6
      {7, 24.0f, 91.0f},                          // m 16, k 8: 36 * 2 / 8
      {7, 30.0f, 86.5f},                          // 36 * 3 / 8
      {7, 60.0f, 77.5f},                          // 36 * 5 / 8
      {7, 13.5f, 100.0f},                         // no scale factor for 13 s
      {7, 6.0f, 100.0f},     {8, 12.0f, 100.0f},  // no noise value for measurement 8
  };
  for (const Case& c : cases) {
    DetectorRow signal{};
    signal.fill(100.0f);
    LogCapture log;
    FPA__Apply(&fpa, c.measurement, c.time, view(BAND_1A, 10, 399), signal);
    EXPECT_EQ(signal[10], c.expected) << c.measurement << " " << c.time;
    EXPECT_EQ(signal[399], c.expected);
    EXPECT_EQ(signal[9], 100.0f);
    EXPECT_EQ(signal[400], 100.0f);
    EXPECT_TRUE(log.lines().empty());
  }
  fpa.Noise = nullptr;
  DetectorRow signal{};
  signal.fill(100.0f);
  FPA__Apply(&fpa, 3, 12.0f, view(BAND_1A, 10, 399), signal);
  EXPECT_EQ(signal[10], 100.0f);
}

namespace {

struct FpaRecord {
  FPA fpa{};
  FpaRecord(int16_t coefficientsUsed, int taps) {
    fpa.CoefficientsUsed = coefficientsUsed;
    for (int i = 0; i < taps; ++i) fpa.FilterCoefficient[i] = 1.0f;
  }
  ~FpaRecord() { free(fpa.Noise); }
  std::vector<float> noise() const {
    return std::vector<float>(fpa.Noise, fpa.Noise + fpa.NoOfNoise);
  }
};

}  // namespace

TEST(FpaCompute, NoiseIsTheReadingMinusItsFilteredCourseWithLinearEdges) {
  struct Case {
    int16_t coefficientsUsed;
    std::vector<float> values;
    std::vector<float> noise;
  };
  const Case cases[] = {
      // h = 1: pixel 0 from the line through filtered 1 (7.5) and 3 (6);
      // the last pixel is an anchor of its own line and stays filtered.
      {2, {0, 0, 0, 30, 0, 0, 0}, {-8.25f, -7.5f, -6, 24, -6, -7.5f, 0}},
      // h = 2, filtered 504 420 360 315 280 315 360 420 504: pixels 0, 1
      // from (2, 360) and (4, 280); pixel 8 from (5, 315) and (7, 420).
      {4,
       {0, 0, 0, 0, 2520, 0, 0, 0, 0},
       {-440, -400, -360, -315, 2240, -315, -360, -420, -472.5f}},
      // Three values with CoefficientsUsed 2: the lower line would need a
      // fourth value, so pixel 0 keeps its filtered value 10.
      {2, {0, 30, 0}, {-10, 20, -10}},
  };
  for (const Case& c : cases) {
    FpaRecord r(c.coefficientsUsed, 2 * c.coefficientsUsed + 1);
    FPA__Compute(&r.fpa, c.values.data(), static_cast<int16_t>(c.values.size()));
    ASSERT_NE(r.fpa.Noise, nullptr);
    EXPECT_EQ(r.noise(), c.noise) << c.coefficientsUsed << " " << c.values.size();
  }
}

// The number of values must exceed CoefficientsUsed, here 2: two values give no noise, while three
// already do in the test above. The count is then 0 and the pointer null, without a log line.
TEST(FpaCompute, TooFewValuesGiveNoNoise) {
  for (int16_t n : {2, 1}) {
    FpaRecord r(2, 5);
    const float values[2] = {1, 2};
    LogCapture log;
    FPA__Compute(&r.fpa, values, n);
    EXPECT_EQ(r.fpa.NoOfNoise, 0);
    EXPECT_EQ(r.fpa.Noise, nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
}

namespace {

// Builds a product whose earthshine records carry the given raw words as first Peltier reading.
// Records beyond the end of earthFirst keep the readings of the preset.
BuiltProduct peltierProduct(int nEarth, int nSun, const std::vector<uint16_t>& earthFirst) {
  ProductDesc d = calibrationProduct();
  MeasurementSet set = calibrationMeasurements(d, nEarth, nSun, 0);
  for (size_t i = 0; i < earthFirst.size() && i < set.pcd.size(); ++i) {
    set.pcd[i].tail.aux.peltier[0] = earthFirst[i];
    // The other three readings get 999, so using one of them, or a mean of all four, would spoil
    // the expected noise.
    for (int k = 1; k < 4; ++k) set.pcd[i].tail.aux.peltier[k] = 999;
  }
  // The sun records read 0, 30, 0, a different course from the earthshine ones, so the result
  // tells which region was read.
  for (size_t i = 0; i < set.scd.size(); ++i) set.scd[i].tail.aux.peltier[0] = i == 1 ? 30 : 0;
  addMeasurements(d, set);
  return buildProduct(d);
}

FunctionStatus peltierNoise(OpenProduct& op) {
  return Config__getPeltierNoise(&op.config, &op.product->FSR1, &op.product->SPH1, &op.product->FCD,
                                 1);
}

std::vector<float> noiseOf(const OpenProduct& op) {
  const FPA& fpa = op.product->FCD.FPA;
  return std::vector<float>(fpa.Noise, fpa.Noise + fpa.NoOfNoise);
}

}  // namespace

TEST(PeltierNoise, FromTheFirstSignedPeltierReadingOfEachRecordReadOnce) {
  // Preset filter: CoefficientsUsed 2, five taps of 1. Record 3 reads -30.
  OpenProduct op(peltierProduct(7, 0, {0, 0, 0, 0xFFE2, 0, 0, 0}), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  // Drops the byte counts gathered while opening the product, so that the counts below belong to
  // the Peltier reading alone.
  op.file->forget();
  LogCapture log;
  ASSERT_EQ(peltierNoise(op), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // 0xFFE2 is -30 as a signed 16-bit value, so the result is the first FpaCompute case with its
  // signs reversed. Read as unsigned it would be 65506.
  EXPECT_EQ(noiseOf(op), (std::vector<float>{8.25f, 7.5f, 6, -24, 6, 7.5f, 0}));
  for (int i = 0; i < 7; ++i) {
    const off_t at = op.config.FilePosPCD + i * op.config.RecordSizePCD;
    EXPECT_EQ(op.file->bytesIn(at, at + op.config.RecordSizePCD), 737u) << i;
  }
  // The total over the whole product equals the seven records, so no other part of the product was
  // read.
  EXPECT_EQ(op.file->bytesIn(0, static_cast<off_t>(op.built.bytes.size())), 7u * 737u);
}

TEST(PeltierNoise, SunRunsTakeTheSunRegion) {
  OpenProduct op(peltierProduct(7, 3, {0, 0, 0, 0xFFE2, 0, 0, 0}), PRODUCT_SUN);
  ASSERT_EQ(op.status, SUCCESS);
  ASSERT_EQ(peltierNoise(op), SUCCESS);
  // Three values from the three sun records, as in the last FpaCompute case; the seven earthshine
  // records would have given seven values.
  EXPECT_EQ(noiseOf(op), (std::vector<float>{-10, 20, -10}));
}

TEST(PeltierNoise, EmptyOrShortRegionsLeaveTheRecordWithoutNoise) {
  // No records at all and exactly CoefficientsUsed records: both return SUCCESS, because missing
  // noise is not an error.
  for (int n : {0, 2}) {
    OpenProduct op(peltierProduct(n, 0, {}), PRODUCT_EARTHSHINE);
    ASSERT_EQ(op.status, SUCCESS);
    LogCapture log;
    EXPECT_EQ(peltierNoise(op), SUCCESS);
    EXPECT_EQ(op.product->FCD.FPA.NoOfNoise, 0);
    EXPECT_EQ(op.product->FCD.FPA.Noise, nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(PeltierNoise, Failures) {
  OpenProduct op(peltierProduct(4, 0, {}), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  {
    op.config.ProductType = PRODUCT_INFO;
    LogCapture log;
    EXPECT_EQ(peltierNoise(op), FATAL);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{"5.7__2516 illegal Product Type"}));
    EXPECT_EQ(log.lines()[0].module, "Config");
    EXPECT_EQ(log.lines()[0].system, "EXTRACT_DATA");
    op.config.ProductType = PRODUCT_EARTHSHINE;
  }
  {
    // The product cut inside its third earthshine record.
    Bytes cut(op.built.bytes.begin(),
              op.built.bytes.begin() + op.config.FilePosPCD + 2 * 737 + 100);
    CountingStream shorter(cut);
    op.config.Level_1_ProductStream = shorter.stream();
    LogCapture log;
    EXPECT_EQ(peltierNoise(op), FATAL);
    const auto lines = linesOf(log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"5.2__113 Can't read the PCD of the given FilePos " +
                                            std::to_string(op.config.FilePosPCD + 2 * 737) +
                                            " from the Level 1 Product",
                                        "5.3__434 Can't read PCD for getting peltier values",
                                        "5.7__2543 error getting Peltier value of BAND_1A"}));
    EXPECT_EQ(op.product->FCD.FPA.Noise, nullptr);
    op.config.Level_1_ProductStream = op.file->stream();
  }
  {
    float values[4];
    LogCapture log;
    EXPECT_EQ(FPA__GetPeltier(op.file->stream(), PRODUCT_INFO, &op.product->SPH1,
                              op.config.FilePosPCD, 737, 4, values, 1),
              FATAL);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{"5.3__477 Unknown product type"}));
    EXPECT_EQ(log.lines()[0].module, "SPH1");
  }
}

TEST(PeltierNoise, EveryEarthshineMeasurementWithoutNoiseKeepsItsSignal) {
  // A region of exactly CoefficientsUsed records.
  OpenProduct op(peltierProduct(2, 0, {100, 0}), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  ASSERT_EQ(peltierNoise(op), SUCCESS);
  for (int16_t m : {0, 1}) {
    DetectorRow signal{};
    signal.fill(1100.0f);
    // Two records with CoefficientsUsed 2 left no noise, so there is nothing to subtract for
    // either measurement.
    FPA__Apply(&op.product->FCD.FPA, m, 12.0f, view(BAND_1A, 10, 399), signal);
    EXPECT_EQ(signal[10], 1100.0f);
  }
}

// ------------------------------------------------------------ straylight

namespace {

// A characteristic with every effect off: uniform level 0 and ghosts of energy 0 with a symmetry
// pixel inside the row. Each test then switches on just what it examines.
struct Straylight {
  StraylightCharacteristic s{};
  Straylight(int16_t width) {
    for (auto& channel : s.Ghost)
      for (StraylightGhost& g : channel) g = {512, 512, 0.0f, 0.0f};
    s.TriangleConvolutionWidth = width;
  }
};

}  // namespace

TEST(StrayLight, UniformLevelTimesTheMeanRateOverTheUsedBands) {
  // No ghost energy: every pixel of a used band loses u times its band's
  // time, u = level x the mean rate over the pixels of the used bands, taken
  // once every rate is in place. Where two bands overlap, a pixel holds the
  // second band's rate, counts in both bands' pixels and loses u (ta + tb).
  struct Case {
    const char* what;
    int channel;
    BandView first, second;  // the channel's bands; second unused on channels 2 and 3
    float ta, tb, level;
    // The signal: base everywhere, in the first band's pixels a, in the
    // second band's pixels b (b where they overlap); ramp adds the pixel.
    float base, a, b;
    bool ramp;
    std::vector<std::pair<int, float>> expected;  // pixel, signal after the step
    float tolerance;
  };
  // Band 1a 10..399 (12 s) and band 1b 300..1018 (1.5 s) on a row 1000 + p:
  // the sums of 1000 + p are 334805 over 10..299, 134950 over 300..399 (twice)
  // and 1057871 over 400..1018, so with level 0.01
  // u = 0.01 (334805 / 12 + 2 * 134950 / 1.5 + 1057871 / 1.5) / 1109.
  const double u = 0.01 * (334805.0 / 12.0 + 2.0 * 134950.0 / 1.5 + 1057871.0 / 1.5) / 1109.0;
  auto rampAfter = [u](int p, double t) { return static_cast<float>(1000.0 + p - u * t); };
  const Case cases[] = {
      // Band 1a: pixels 0..9, 30 counts in 1.5 s (rate 20); band 1b: pixels
      // 10..19, 120 counts in 3 s (rate 40). Mean rate 30, level 0.5: u = 15.
      {"side by side",
       0,
       view(BAND_1A, 0, 9),
       view(BAND_1B, 10, 19),
       1.5f,
       3.0f,
       0.5f,
       77.0f,
       30.0f,
       120.0f,
       false,
       {{0, 7.5f}, {9, 7.5f}, {10, 75.0f}, {19, 75.0f}, {20, 77.0f}},
       0.0f},
      // Band 1b absent (time 0): only band 1a's pixels enter the mean (u = 10)
      // and get corrected.
      {"band 1b absent",
       0,
       view(BAND_1A, 0, 9),
       view(BAND_1B, 10, 19),
       1.5f,
       0.0f,
       0.5f,
       77.0f,
       30.0f,
       120.0f,
       false,
       {{0, 15.0f}, {10, 120.0f}},
       0.0f},
      // Channel 2 has one band: the second time is not used (u = 5).
      {"channel 3, one band",
       2,
       view(BAND_3, 0, 1023),
       view(BAND_4, 0, 0),
       2.0f,
       5.0f,
       1.0f,
       10.0f,
       10.0f,
       10.0f,
       false,
       {{0, 0.0f}, {1023, 0.0f}},
       0.0f},
      // 8 counts on 0..14: rates 4 on 0..4 (2 s) and 2 on 5..14 (4 s); the
      // band-1a pixels sum 5 * 4 + 5 * 2, the band-1b pixels 10 * 2: mean 2.5,
      // u = 1.25.
      {"overlap, longer second time",
       0,
       view(BAND_1A, 0, 9),
       view(BAND_1B, 5, 14),
       2.0f,
       4.0f,
       0.5f,
       77.0f,
       8.0f,
       8.0f,
       false,
       {{0, 5.5f}, {4, 5.5f}, {5, 0.5f}, {9, 0.5f}, {10, 3.0f}, {14, 3.0f}, {15, 77.0f}},
       0.0f},
      // Rates 2 on 0..4 (4 s) and 4 on 5..14 (2 s): (5 * 2 + 5 * 4 + 10 * 4) / 20
      // = 3.5, u = 1.75.
      {"overlap, shorter second time",
       1,
       view(BAND_2A, 0, 9),
       view(BAND_2B, 5, 14),
       4.0f,
       2.0f,
       0.5f,
       77.0f,
       8.0f,
       8.0f,
       false,
       {{0, 1.0f}, {4, 1.0f}, {5, -2.5f}, {9, -2.5f}, {10, 4.5f}, {14, 4.5f}, {15, 77.0f}},
       0.0f},
      {"overlap, ramp",
       0,
       view(BAND_1A, 10, 399),
       view(BAND_1B, 300, 1018),
       12.0f,
       1.5f,
       0.01f,
       0.0f,
       0.0f,
       0.0f,
       true,
       {{9, 1009.0f},
        {10, rampAfter(10, 12.0)},
        {299, rampAfter(299, 12.0)},
        {300, rampAfter(300, 13.5)},
        {399, rampAfter(399, 13.5)},
        {400, rampAfter(400, 1.5)},
        {1018, rampAfter(1018, 1.5)},
        {1019, 2019.0f}},
       2e-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Straylight sl(3);
    sl.s.UniformLevel[c.channel] = c.level;
    DetectorRow signal{};
    signal.fill(c.base);
    for (int i = c.first.first; i <= c.first.last; ++i) signal[i] = c.a;
    if (c.channel < 2)
      for (int i = c.second.first; i <= c.second.last; ++i) signal[i] = c.b;
    if (c.ramp)
      for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) signal[i] += 1000.0f + static_cast<float>(i);
    StrayLight__Correction(&sl.s, c.channel, signal, c.ta, c.tb, table({c.first, c.second}));
    for (const auto& [pixel, value] : c.expected) {
      if (c.tolerance == 0.0f)
        EXPECT_EQ(signal[pixel], value) << "pixel " << pixel;
      else
        EXPECT_NEAR(signal[pixel], value, c.tolerance) << "pixel " << pixel;
    }
  }
  EXPECT_NEAR(u, 8.2334, 5e-5);
}

TEST(StrayLight, NoLevelAndNoGhostEnergyLeavesTheSignal) {
  Straylight sl(5);
  DetectorRow signal{};
  for (int i = 0; i < 1024; ++i) signal[i] = static_cast<float>(i % 17);
  DetectorRow before = signal;
  StrayLight__Correction(&sl.s, 1, signal, 1.5f, 1.5f,
                         table({view(BAND_2A, 10, 71), view(BAND_2B, 72, 1023)}));
  EXPECT_EQ(signal, before);
}

TEST(StrayLight, GhostIsTheRateMirroredAboutItsSymmetryPixel) {
  // Band 4 on pixels 0..9, rate i + 1 over 2 s; ghost 0 at pixel 4 with
  // 50 % energy: G = 4.5 4 3.5 3 2.5 2 1.5 1 0.5 0, width 1 keeps it.
  Straylight sl(1);
  sl.s.Ghost[3][0] = {4, 0, 0.0f, 50.0f};
  DetectorRow signal{};
  for (int i = 0; i < 10; ++i) signal[i] = 2.0f * static_cast<float>(i + 1);
  // Pixel p receives the rate of pixel 2 * 4 - p. Pixel 0 takes 0.5 * 9 = 4.5 from pixel 8 and
  // ends at 2 - 4.5 * 2 = -7; pixel 9 would need pixel -1, so it gets nothing and keeps 20.
  StrayLight__Correction(&sl.s, 3, signal, 2.0f, 2.0f, table({view(BAND_4, 0, 9)}));
  const float expected[10] = {-7, -4, -1, 2, 5, 8, 11, 14, 17, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(signal[i], expected[i]) << i;
  EXPECT_EQ(signal[10], 0.0f);

  // Symmetry 0 adds e R[0] to pixel 0 only; the second ghost adds too.
  Straylight edge(1);
  edge.s.Ghost[3][1] = {0, 0, 0.0f, 100.0f};
  DetectorRow ones{};
  for (int i = 0; i < 10; ++i) ones[i] = 1.0f;
  StrayLight__Correction(&edge.s, 3, ones, 1.0f, 1.0f, table({view(BAND_4, 0, 9)}));
  EXPECT_EQ(ones[0], 0.0f);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(ones[i], 1.0f) << i;
}

TEST(StrayLight, GhostSmoothedWithTheTriangleOverEachBand) {
  // Counts only at pixel 6 (6 in 1 s); a ghost at pixel 3 with full energy
  // mirrors them onto pixel 0, the first pixel of band 4 (0..9).
  struct Case {
    int16_t width;
    float pixel0, pixel1, pixel2;
  };
  const Case cases[] = {
      {1, -6, 0, 0},      // the identity
      {2, -4, -1.5f, 0},  // weights 1, 0.5 at the edge: 6 / 1.5; (0.5 * 6) / 2
      {0, -6, 0, 0},      // no usable kernel: the identity
      {-3, -6, 0, 0},
  };
  for (const Case& c : cases) {
    Straylight sl(c.width);
    sl.s.Ghost[3][0] = {3, 0, 0.0f, 100.0f};
    DetectorRow signal{};
    signal[6] = 6.0f;
    StrayLight__Correction(&sl.s, 3, signal, 1.0f, 1.0f, table({view(BAND_4, 0, 9)}));
    EXPECT_EQ(signal[0], c.pixel0) << c.width;
    EXPECT_EQ(signal[1], c.pixel1) << c.width;
    EXPECT_EQ(signal[2], c.pixel2) << c.width;
    EXPECT_EQ(signal[6], 6.0f) << c.width;
  }
  // Width 2 inside the band: a ghost value 8 at pixel 2 spreads 2, 4, 2.
  Straylight sl(2);
  sl.s.Ghost[3][0] = {4, 0, 0.0f, 100.0f};
  DetectorRow signal{};
  signal[6] = 8.0f;
  StrayLight__Correction(&sl.s, 3, signal, 1.0f, 1.0f, table({view(BAND_4, 0, 9)}));
  EXPECT_EQ(signal[1], -2.0f);
  EXPECT_EQ(signal[2], -4.0f);
  EXPECT_EQ(signal[3], -2.0f);
  EXPECT_EQ(signal[0], 0.0f);
}

TEST(StrayLight, GhostsOutsideTheRowAreRefusedBeforeAnyMeasurement) {
  struct Case {
    int channel, ghost;
    int16_t symmetry;
    float energy;
    std::string line;  // empty: accepted
  };
  const Case cases[] = {
      {0, 0, -5, 0.0f, ""},
      {1, 1, 2000, -1.0f, ""},
      {3, 1, 1023, 1.0f, ""},
      {2, 0, 0, 1.0f, ""},
      {2, 1, 1024, 1.0f,
       "4.2_310 Invalid straylight ghost 1 of channel 3: Symmetry 1024 (allowed 0 to 1023)"},
      {0, 0, -1, 0.5f,
       "4.2_310 Invalid straylight ghost 0 of channel 1: Symmetry -1 (allowed 0 to 1023)"},
  };
  for (const Case& c : cases) {
    Straylight sl(1);
    sl.s.Ghost[c.channel][c.ghost] = {c.symmetry, 0, 0.0f, c.energy};
    Config config{};
    LogCapture log;
    // Without the straylight step nothing is refused.
    EXPECT_EQ(StrayLight__CheckGhosts(&config, &sl.s), SUCCESS);
    config.calibrationFilter[CAL_STRAYLIGHT] = 1;
    const FunctionStatus status = StrayLight__CheckGhosts(&config, &sl.s);
    if (c.line.empty()) {
      EXPECT_EQ(status, SUCCESS) << c.symmetry;
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(status, FATAL) << c.symmetry;
      EXPECT_EQ(linesOf(log), std::vector<std::string>{c.line});
      EXPECT_EQ(log.lines()[0].module, "StrayLight");
      EXPECT_EQ(log.lines()[0].system, "EXTRACT_DATA");
      // The step itself never writes outside the row for such a ghost.
      DetectorRow signal{};
      signal.fill(1.0f);
      BandTable whole{};
      for (int b = 0; b < NUMBER_OF_BANDS; ++b) whole[static_cast<size_t>(b)] = view(b, 0, 1023);
      StrayLight__Correction(&sl.s, c.channel, signal, 1.0f, 1.0f, whole);
      EXPECT_EQ(signal[0], 1.0f);
      EXPECT_EQ(signal[1023], 1.0f);
    }
  }
}

// ------------------------------------------------- the preset, end to end

TEST(DetectorCorrections, PresetMeasurementWorkedByHand) {
  // Counts 1100, dark current 100, gain 2, no straylight, no FPA factor for
  // 1.5 s: (1100 - 100) * 2 = 2000 on every pixel of every band.
  ProductDesc d = calibrationProduct();
  addMeasurements(d, calibrationMeasurements(d, 2, 0, 0));
  OpenProduct op(buildProduct(d), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  ASSERT_EQ(peltierNoise(op), SUCCESS);
  auto edr = std::make_unique<EDR>();
  EDR__Init(&op.config, -1, edr.get());
  edr->DR.MeasurementNumber = 1;
  ASSERT_EQ(
      EDR__getSpectrumDataLevel_1_Product(edr.get(), &op.grids, &op.config, op.product.get(), 1),
      SUCCESS);
  const FCD& fcd = op.product->FCD;
  const BandTable bands = BandTable__of(&fcd);
  DR& dr = edr->DR;
  for (const BandView& v : bands) {
    const float t = dr.Band[v.band].IntegrationTime;
    EXPECT_EQ(t, preset::INTEGRATION_TIME);
    EXPECT_EQ(QualityCheck__CheckSaturation(v, dr.Signal[v.channel], dr.PixelFlag[v.channel]), 0);
    LeakageC__Apply(&fcd.LeakageC[edr->PixelPar.LeakageParameterIndex], v, dr.Signal[v.channel]);
    FPA__Apply(&fcd.FPA, static_cast<int16_t>(dr.MeasurementNumber), t, v, dr.Signal[v.channel]);
    FixedC__Apply(&fcd.FixedC, v, dr.Signal[v.channel]);
  }
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    StrayLight__Correction(&fcd.StraylightCharacteristic, c, dr.Signal[c], 1.5f, 1.5f, bands);
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p)
      ASSERT_EQ(dr.Signal[c][p], 2000.0f) << c << " " << p;
  float pmd[16];
  for (float& r : pmd) r = preset::PMD_READOUT;
  LeakageC__ApplyPMD(&fcd.LeakageC[0], 2, pmd);
  EXPECT_EQ(pmd[15], 470.0f);
}
