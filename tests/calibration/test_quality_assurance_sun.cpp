// The solar spectrum of each pass in the quality-assurance file, with the
// table heading after the first one, on a solar spectrum filled by hand.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/quality_assurance.h"
#include "tests/common/log_capture.h"

namespace {

using skarv_test::LogField;

std::vector<std::string> chain(const LogCapture& log) { return skarv_test::systemChain(log); }

// Bands 1a (pixel 10) and 1b (20) on channel 1, 2a (0) and 2b (1) on
// channel 2, band 3 (5) and band 4 (0); pixel p of channel c has the
// wavelength 300 + 100 c + p / 2 and the irradiance 1000 c + p; spectral
// errors 0.1 to 0.4; the mean sun reference dated 15 January 2003
// 10:00:00.123; the ratio pixel 600 as by default; the QA file in memory.
struct QaSun {
  ConfigPtr config{Config__new()};
  std::unique_ptr<FCD> fcd = std::make_unique<FCD>();
  std::unique_ptr<SDR> sdr = std::make_unique<SDR>();
  std::unique_ptr<DetectorRows> wavelengths = std::make_unique<DetectorRows>();
  std::unique_ptr<ChainState> state = std::make_unique<ChainState>();
  SpectralC set{};
  char* buffer = nullptr;
  size_t size = 0;

  QaSun() {
    config->qaInfoFlag = 1;
    config->qaRatioPixel = 600;
    config->SDR_StartBand = BAND_1A;
    config->SDR_EndBand = BAND_4;
    const BCR bcr[NUMBER_OF_BANDS] = {{0, 10, 10},  {0, 20, 20}, {1, 0, 0},    {1, 1, 1},
                                      {2, 5, 5},    {3, 0, 0},   {0, 0, 1023}, {0, 0, 1023},
                                      {0, 0, 1023}, {1, 0, 1023}};
    for (int b = 0; b < NUMBER_OF_BANDS; ++b) fcd->BCR[b] = bcr[b];
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) set.SpectralError[c] = 0.1 * (c + 1);
    fcd->Nspec = 1;
    fcd->SpectralC = &set;
    fcd->SpectralCalibrationIndex = 0;
    fcd->IntensityC.SunMeanReferenceDate = {19372, 36000123};
    for (size_t c = 0; c < NUMBER_OF_CHANNELS; ++c)
      for (size_t p = 0; p < PIXELS_PER_CHANNEL; ++p) {
        (*wavelengths)[c][p] = 300.0f + 100.0f * c + 0.5f * p;
        sdr->Irradiance[c][p] = 1000.0f * c + p;
        sdr->Error1[c][p] = 0.5f;
        sdr->Error2[c][p] = -1.0f;
      }
    sdr->PixelFlag[0][20] = 9;
    config->QA_Stream = open_memstream(&buffer, &size);
  }
  ~QaSun() {
    std::fclose(config->QA_Stream);
    config->QA_Stream = nullptr;
    fcd->SpectralC = nullptr;
    std::free(buffer);
  }
  QaSun(const QaSun&) = delete;
  QaSun& operator=(const QaSun&) = delete;

  FunctionStatus pass() {
    return QA__WriteSun(config.get(), fcd.get(), sdr.get(), wavelengths.get(), state.get());
  }
  std::string text() {
    std::fflush(config->QA_Stream);
    return std::string(buffer, size);
  }
};

const std::string SUN_LINE = "Solar Spectrum 15-JAN-2003 10:00:00.123\n";
const std::string CHANNEL_1 = "Channel 1 305.0000 310.0000 0002 0.1000 0 0 0 0\n";
const std::string SOLAR_LINES = CHANNEL_1 +
                                "305.0000 1.00000e+01 5.00000e-01 -1.00000e+00 0\n"
                                "310.0000 2.00000e+01 5.00000e-01 -1.00000e+00 9\n"
                                "Channel 2 400.0000 400.5000 0002 0.2000 0 0 0 0\n"
                                "400.0000 1.00000e+03 5.00000e-01 -1.00000e+00 0\n"
                                "400.5000 1.00100e+03 5.00000e-01 -1.00000e+00 0\n"
                                "Channel 3 502.5000 502.5000 0001 0.3000 0 0 0 0\n"
                                "502.5000 2.00500e+03 5.00000e-01 -1.00000e+00 0\n"
                                "Channel 4 600.0000 600.0000 0001 0.4000 0 0 0 0\n"
                                "600.0000 3.00000e+03 5.00000e-01 -1.00000e+00 0\n";
// The heading with the ratio pixel 600.
const std::string HEADING =
    "\n\nMean values of first channel pixels - Ratios of fractional polarisation values - "
    "Ratios of PMD values and radiances\n\n"
    "Pixel# Mean_Ch1 Mean_Ch2 Mean_Ch3 Mean_Ch4 p1/p7    p2/p1    p3/p1    "
    "S_PMD1       S_PMD2       S_PMD3 \n" +
    std::string(72, ' ') + "/Ch2(600 )   /Ch3(600 )   /Ch4(600 )\n\n";

// With -d every measurement is a pass: the spectrum each time, the heading
// only after the first.
TEST(QualityAssuranceSun, EveryPassTheSpectrumTheHeadingOnce) {
  QaSun q;
  LogCapture log;
  EXPECT_EQ(q.pass(), SUCCESS);
  EXPECT_EQ(q.text(), "\n\n" + SUN_LINE + "\n" + SOLAR_LINES + HEADING);
  EXPECT_EQ(q.pass(), SUCCESS);
  EXPECT_EQ(q.pass(), SUCCESS);
  const std::string again = "\n\n" + SUN_LINE + "\n" + SOLAR_LINES;
  EXPECT_EQ(q.text(), "\n\n" + SUN_LINE + "\n" + SOLAR_LINES + HEADING + again + again);
  EXPECT_TRUE(log.lines().empty());
}

TEST(QualityAssuranceSun, DateWithoutTextWritesThePlaceholderAndGoesOn) {
  QaSun q;
  q.fcd->IntensityC.SunMeanReferenceDate = {19372, 86400000};
  LogCapture log;
  EXPECT_EQ(q.pass(), SUCCESS);
  EXPECT_EQ(q.text(), "\n\nSolar Spectrum dd.mmm.yyyy hh:mm:ss.sss\n\n" + SOLAR_LINES + HEADING);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "LEVEL_0_TO_1 SFS 5.1__63 ERROR converting the UTC time of Solar Spectrum"}));
}

// The file takes the lines up to the first channel line and part of the
// first pixel line.
TEST(QualityAssuranceSun, WriteErrorAfterASpectrumLine) {
  QaSun q;
  std::fclose(q.config->QA_Stream);
  std::free(q.buffer);
  q.buffer = nullptr;
  const std::string fits = "\n\n" + SUN_LINE + "\n" + CHANNEL_1;
  std::vector<char> room(fits.size() + 10);
  q.config->QA_Stream = fmemopen(room.data(), room.size(), "w");
  ASSERT_NE(q.config->QA_Stream, nullptr);
  setvbuf(q.config->QA_Stream, nullptr, _IONBF, 0);
  LogCapture log;
  EXPECT_EQ(q.pass(), FATAL);
  EXPECT_EQ(std::string(room.data(), fits.size()), fits);
  EXPECT_EQ(q.state->QA_HeaderWritten, 0);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA QA 5.2__221 FATAL Can't write SDR into exract level 1 file"}));
  std::fclose(q.config->QA_Stream);
  q.config->QA_Stream = open_memstream(&q.buffer, &q.size);
}

}  // namespace
