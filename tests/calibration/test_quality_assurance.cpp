// The quality-assurance file: the wavelength table at its top, the table
// heading, and the table lines written in two parts while a measurement is
// calibrated.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/quality_assurance.h"
#include "tests/common/log_capture.h"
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

// One run's QA file in memory with one hand-filled earthshine measurement:
//  bands 1a 5..199, 2a 10..299, 2b 300..1023, 3 20..1023, 4 30..1023, the
//  others 0..0, every band selected and present;
//  signal: channel 0 pixel i holds i, channel 1 holds 2.5 (4 at pixel 600),
//  channel 2 pixel i holds 10 i, channel 3 holds 1000.25;
//  polarisation p1 0.5, p2 0.25, p3 0.75, p7 0.8;
//  PMD k readout i holds (k + 1)(i + 1); bands 2b, 3, 4 integrated 1.5 s,
//  0.75 s and 0.1875 s; sun zenith 50 degrees at the second point.
struct QaRun {
  std::unique_ptr<FCD> fcd = std::make_unique<FCD>();
  std::unique_ptr<EDR> edr = std::make_unique<EDR>();
  std::unique_ptr<ChainState> state = std::make_unique<ChainState>();
  Config config{};
  char* buffer = nullptr;
  size_t size = 0;

  QaRun() {
    config.QA_Stream = open_memstream(&buffer, &size);
    if (config.QA_Stream == nullptr) throw std::runtime_error("no memory stream");
    config.qaPixelStep = 41;
    config.qaRatioPixel = 600;
    config.qaMeanPixels = 10;
    for (int& b : config.bandself) b = 1;
    const struct {
      int band;
      int16_t start, end;
    } ranges[] = {{BAND_1A, 5, 199},
                  {BAND_2A, 10, 299},
                  {BAND_2B, 300, 1023},
                  {BAND_3, 20, 1023},
                  {BAND_4, 30, 1023}};
    for (const auto& r : ranges) fcd->BCR[r.band] = BCR{0, r.start, r.end};

    edr->ProductType = PRODUCT_EARTHSHINE;
    measurement(5);
    PixelPar& par = edr->PixelPar;
    for (int16_t& index : par.ScienceDataIndex) index = 0;
    auto& signal = edr->DR.Signal;
    for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
      signal[0][i] = static_cast<float>(i);
      signal[1][i] = 2.5f;
      signal[2][i] = 10.0f * static_cast<float>(i);
      signal[3][i] = 1000.25f;
    }
    signal[1][600] = 4.0f;
    float* p = par.PolarizationC.Coefficient;
    p[0] = 0.5f, p[1] = 0.25f, p[2] = 0.75f, p[6] = 0.8f;
    for (int k = 0; k < NUMBER_OF_PMDS; ++k)
      for (int i = 0; i < PMD_READOUTS; ++i)
        par.AuxiliaryParameter.PMD[k][i] = static_cast<float>((k + 1) * (i + 1));
    edr->DR.Band[BAND_2B].IntegrationTime = 1.5f;
    edr->DR.Band[BAND_3].IntegrationTime = 0.75f;
    edr->DR.Band[BAND_4].IntegrationTime = 0.1875f;
    par.GeolocationC.NorthSunAngle[1].Zenith = 50.0f;
  }
  ~QaRun() {
    if (config.QA_Stream != nullptr) std::fclose(config.QA_Stream);
    std::free(buffer);
  }
  QaRun(const QaRun&) = delete;
  QaRun& operator=(const QaRun&) = delete;

  void measurement(int32_t number) {
    edr->PixelPar.MeasurementNumber = number;
    edr->DR.MeasurementNumber = number;
  }
  FunctionStatus leakage() { return QA__writeLeakage(&config, edr.get(), fcd.get(), state.get()); }
  FunctionStatus calibrated() { return QA__writeEDR(&config, edr.get(), state.get()); }
  // Both parts of the current measurement, as the chain calls them.
  void both() {
    EXPECT_EQ(leakage(), SUCCESS);
    EXPECT_EQ(calibrated(), SUCCESS);
  }
  std::string text() {
    std::fflush(config.QA_Stream);
    return std::string(buffer, size);
  }
};

// The line of the measurement as QaRun fills it, worked out by hand:
// means 95/10, 25/10, 2450/10, 10002.5/10; ratios 0.5/0.8, 0.25/0.5, 0.75/0.5;
// PMD sums 136 (16 readouts), 2 (9 + ... + 16) = 200 (8), 3 (15 + 16) = 93 (2)
// over the signals 4, 6000 and 1000.25.
const std::string MEANS = "9.500    2.500    245.000  1000.250 ";
const std::string POLARIZATION = "0.625    0.500    1.500    ";
const std::string PMD = "34           0.033333     0.092977     \n";
const std::string LINE_5 = "5      " + MEANS + POLARIZATION + PMD;

TEST(QualityAssuranceTable, OneWholeLineFromBothParts) {
  QaRun run;
  EXPECT_EQ(run.leakage(), SUCCESS);
  EXPECT_EQ(run.text(), "") << "the first part waits for the second";
  EXPECT_EQ(run.calibrated(), SUCCESS);
  EXPECT_EQ(run.text(), LINE_5);
}

TEST(QualityAssuranceTable, HeadingOncePerRunWithTheRatioPixel) {
  QaRun run;
  run.config.qaRatioPixel = 37;
  QA__writeHeading(&run.config, run.state.get());
  QA__writeHeading(&run.config, run.state.get());
  EXPECT_EQ(run.text(),
            "\n\nMean values of first channel pixels - Ratios of fractional polarisation values - "
            "Ratios of PMD values and radiances\n\n"
            "Pixel# Mean_Ch1 Mean_Ch2 Mean_Ch3 Mean_Ch4 p1/p7    p2/p1    p3/p1    "
            "S_PMD1       S_PMD2       S_PMD3 \n" +
                std::string(72, ' ') + "/Ch2(37  )   /Ch3(37  )   /Ch4(37  )\n\n");
  EXPECT_EQ(run.state->QA_HeaderWritten, 1);
}

// A measurement that fails the gate at both stages writes no line.
TEST(QualityAssuranceTable, GateFailuresWriteNothing) {
  const struct {
    const char* what;
    void (*change)(QaRun&);
  } cases[] = {
      {"band 2b not selected", [](QaRun& r) { r.config.bandself[BAND_2B] = 0; }},
      {"band 3 not selected", [](QaRun& r) { r.config.bandself[BAND_3] = 0; }},
      {"band 4 not selected", [](QaRun& r) { r.config.bandself[BAND_4] = 0; }},
      {"band 2b missing", [](QaRun& r) { r.edr->PixelPar.ScienceDataIndex[BAND_2B] = -1; }},
      {"band 3 missing", [](QaRun& r) { r.edr->PixelPar.ScienceDataIndex[BAND_3] = -1; }},
      {"band 4 missing", [](QaRun& r) { r.edr->PixelPar.ScienceDataIndex[BAND_4] = -1; }},
      {"channel 2 at 1e-19", [](QaRun& r) { r.edr->DR.Signal[1][600] = 1e-19f; }},
      {"channel 3 at 0", [](QaRun& r) { r.edr->DR.Signal[2][600] = 0.0f; }},
      {"channel 4 negative", [](QaRun& r) { r.edr->DR.Signal[3][600] = -1.0f; }},
      {"channel 4 not a number", [](QaRun& r) { r.edr->DR.Signal[3][600] = std::nanf(""); }},
      {"sun measurement", [](QaRun& r) { r.edr->ProductType = PRODUCT_SUN; }},
      {"moon measurement", [](QaRun& r) { r.edr->ProductType = PRODUCT_MOON; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QaRun run;
    c.change(run);
    run.both();
    EXPECT_EQ(run.text(), "");
  }
}

TEST(QualityAssuranceTable, SignalJustAboveTheLimitPasses) {
  QaRun run;
  const float above = std::nextafter(1e-19f, 1.0f);
  ASSERT_GT(static_cast<double>(above), 1e-19);
  ASSERT_LE(static_cast<double>(1e-19f), 1e-19);
  run.edr->DR.Signal[2][600] = above;
  run.both();
  EXPECT_EQ(run.text().substr(0, 7 + MEANS.size()), "5      " + MEANS);
}

// Band 1a and 2a are not part of the gate: without them the line is written
// with a mean of 0.
TEST(QualityAssuranceTable, MeanOfAnAbsentOrUnselectedBandIsZero) {
  QaRun run;
  run.config.bandself[BAND_1A] = 0;
  run.edr->PixelPar.ScienceDataIndex[BAND_2A] = -1;
  run.both();
  EXPECT_EQ(run.text(), "5      0.000    0.000    245.000  1000.250 " + POLARIZATION + PMD);
}

// Each stage tests the gate on the signal as it stands then; a line is
// written whole or not at all.
TEST(QualityAssuranceTable, OnlyOneStagePassingWritesNoHalfLine) {
  QaRun run;
  EXPECT_EQ(run.leakage(), SUCCESS);
  run.edr->DR.Signal[1][600] = 0.0f;  // the calibrated signal fails
  EXPECT_EQ(run.calibrated(), SUCCESS);
  EXPECT_EQ(run.text(), "");
  run.edr->DR.Signal[1][600] = 4.0f;
  EXPECT_EQ(run.calibrated(), SUCCESS);
  EXPECT_EQ(run.text(), "") << "the pending part was used up";

  run.measurement(6);
  run.edr->DR.Signal[1][600] = 0.0f;  // the normalised signal fails
  EXPECT_EQ(run.leakage(), SUCCESS);
  run.edr->DR.Signal[1][600] = 4.0f;
  EXPECT_EQ(run.calibrated(), SUCCESS);
  EXPECT_EQ(run.text(), "");
}

// A measurement processed but not written (outside the -r rectangle) leaves
// its first part behind; the next measurement's first part replaces it, so
// no line carries another measurement's means.
TEST(QualityAssuranceTable, UnwrittenMeasurementLeavesNothingBehind) {
  QaRun run;
  EXPECT_EQ(run.leakage(), SUCCESS);  // measurement 5, never written
  run.measurement(6);
  run.edr->DR.Signal[3][30] = 2000.25f;  // a first mean of its own for band 4
  EXPECT_EQ(run.leakage(), SUCCESS);
  EXPECT_EQ(run.calibrated(), SUCCESS);
  // band 4 mean: (2000.25 + 9 * 1000.25) / 10 = 1100.25
  EXPECT_EQ(run.text(), "6      9.500    2.500    245.000  1100.250 " + POLARIZATION + PMD);

  // A second part with no first part of its own number writes nothing.
  EXPECT_EQ(run.leakage(), SUCCESS);
  run.measurement(7);
  EXPECT_EQ(run.calibrated(), SUCCESS);
  EXPECT_EQ(run.text(), "6      9.500    2.500    245.000  1100.250 " + POLARIZATION + PMD);
}

// A value whose wavelength is not a finite number is as invalid as one
// outside [0, 1].
TEST(QualityAssuranceTable, PolarisationRatiosOnlyOfValidValues) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  const struct {
    float p1, p2, p3, p7;
    int nonFinite;  // index of a wavelength made non-finite, or -1
    float wavelength;
    const char* ratios;
  } cases[] = {
      {99.99f, 0.25f, 0.75f, 0.8f, -1, 0, "0.000    0.000    0.000    "},
      {0.5f, 0.25f, 0.75f, 1.5f, -1, 0, "0.000    0.500    1.500    "},
      {0.5f, -0.25f, 1.0f, 0.8f, -1, 0, "0.625    0.000    2.000    "},
      {0.5f, 0.25f, 1.01f, 0.8f, -1, 0, "0.625    0.500    0.000    "},
      {1.0f, 0.0f, 0.0f, 1.0f, -1, 0, "1.000    0.000    0.000    "},
      {0.5f, 0.25f, 0.75f, 0.8f, 0, NaN, "0.000    0.000    0.000    "},
      {0.5f, 0.25f, 0.75f, 0.8f, 6, INF, "0.000    0.500    1.500    "},
      {0.5f, 0.25f, 0.75f, 0.8f, 2, -INF, "0.625    0.500    0.000    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratios);
    QaRun run;
    PolarizationC& record = run.edr->PixelPar.PolarizationC;
    float* p = record.Coefficient;
    p[0] = c.p1, p[1] = c.p2, p[2] = c.p3, p[6] = c.p7;
    if (c.nonFinite >= 0) record.Wavelength[c.nonFinite] = c.wavelength;
    run.both();
    EXPECT_EQ(run.text(), "5      " + MEANS + c.ratios + PMD);
  }
}

TEST(QualityAssuranceTable, PmdRatiosBySunZenithAndIntegrationTime) {
  const struct {
    float zenith;
    float t2b, t3, t4;
    const char* ratios;
  } cases[] = {
      // zenith 96.5: all three 0; exactly 96: ratios
      {96.5f, 1.5f, 0.75f, 0.1875f, "0            0            0            \n"},
      {96.0f, 1.5f, 0.75f, 0.1875f, "34           0.033333     0.092977     \n"},
      // 3 s covers all 16 readouts as 1.5 s does; 0.09375 s one readout
      // (16, 2 * 16, 3 * 16); no time none.
      {50.0f, 3.0f, 0.09375f, 0.0f, "34           0.0053333    0            \n"},
      {50.0f, 0.09375f, 0.09375f, 0.09375f, "4            0.0053333    0.047988     \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratios);
    QaRun run;
    run.edr->PixelPar.GeolocationC.NorthSunAngle[1].Zenith = c.zenith;
    run.edr->DR.Band[BAND_2B].IntegrationTime = c.t2b;
    run.edr->DR.Band[BAND_3].IntegrationTime = c.t3;
    run.edr->DR.Band[BAND_4].IntegrationTime = c.t4;
    run.both();
    EXPECT_EQ(run.text(), "5      " + MEANS + POLARIZATION + c.ratios);
  }
}

// Band 4 of 8 pixels (span 7): band 4 already averages 7 pixels; from the
// next line on every band does, and the configuration keeps the 7.
TEST(QualityAssuranceTable, ShortBandShrinksTheMeanCountForTheRun) {
  QaRun run;
  run.fcd->BCR[BAND_4] = BCR{0, 30, 37};
  run.edr->DR.Signal[3][600] = 2.0f;  // the ratio pixel lies outside band 4 now
  for (int i = 30; i <= 36; ++i) run.edr->DR.Signal[3][i] = static_cast<float>(i);
  run.both();
  EXPECT_EQ(run.config.qaMeanPixels, 7);
  run.measurement(46);
  run.both();
  // band 4: (30 + ... + 36) / 7 = 33; PMD 3: 93 / 2
  // next line: (5 + ... + 11) / 7 = 8, 2.5, 10 (20 + ... + 26) / 7 = 230, 33
  const std::string pmd = "34           0.033333     46.5         \n";
  EXPECT_EQ(run.text(), "5      9.500    2.500    245.000  33.000   " + POLARIZATION + pmd +
                            "46     8.000    2.500    230.000  33.000   " + POLARIZATION + pmd);
}

// A one-pixel band (span 0) leaves one pixel to average, never none.
TEST(QualityAssuranceTable, OnePixelBandKeepsOnePixel) {
  QaRun run;
  run.fcd->BCR[BAND_1A] = BCR{0, 5, 5};
  run.both();
  run.measurement(6);
  run.both();
  EXPECT_EQ(run.config.qaMeanPixels, 1);
  // From band 1a on every mean is the band's first pixel: 5, 2.5, 200, 1000.25.
  EXPECT_EQ(run.text(), "5      5.000    2.500    200.000  1000.250 " + POLARIZATION + PMD +
                            "6      5.000    2.500    200.000  1000.250 " + POLARIZATION + PMD);
}

TEST(QualityAssuranceTable, FileNotOpenIsFatal) {
  LogCapture log;
  QaRun run;
  std::fclose(run.config.QA_Stream);
  run.config.QA_Stream = nullptr;
  EXPECT_EQ(run.leakage(), FATAL);
  EXPECT_EQ(run.calibrated(), FATAL);
  const std::vector<LogLine> expected = {
      {"LEVEL_0_TO_1", "QA", "5.2__298", "FATAL",
       "Can't write  Quality Assurance file (*.qad) is not open", ""},
      {"LEVEL_0_TO_1", "QA", "5.2__408", "FATAL",
       "Can't write  Quality Assurance file (*.qad) is not open", ""},
  };
  EXPECT_EQ(log.lines(), expected);
}

TEST(QualityAssuranceTable, PassingMeasurementsLogNothing) {
  LogCapture log;
  QaRun run;
  run.both();
  run.config.bandself[BAND_4] = 0;
  run.both();
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
