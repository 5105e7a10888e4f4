// The solar spectrum's lines of the output files on records filled by
// hand, against texts worked out from the files' format: every blank, zero
// and digit counts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/solar_lines.h"
#include "tests/common/failing_stream.h"
#include "tests/common/log_capture.h"
#include "tests/common/written_text.h"

namespace {

using skarv_test::LogField;

// Day 19372 since 1950 is 15 January 2003.
constexpr uint32_t DAY = 19372;
constexpr uint32_t TEN_O_CLOCK = 36000000;

std::vector<std::string> chain(const LogCapture& log) { return skarv_test::systemChain(log); }

// ---------------------------------------------------------------------------
// The "Solar Spectrum" line.

TEST(SolarSpectrumLine, DateOfTheMeanSunReference) {
  auto fcd = std::make_unique<FCD>();
  fcd->IntensityC.SunMeanReferenceDate = {DAY, TEN_O_CLOCK + 123};
  LogCapture log;
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(SFS__Write(s, nullptr, fcd.get()), SUCCESS); }),
            "Solar Spectrum 15-JAN-2003 10:00:00.123\n");
  EXPECT_TRUE(log.lines().empty());
}

TEST(SolarSpectrumLine, DateWithoutTextGivesThePlaceholderAndError) {
  auto fcd = std::make_unique<FCD>();
  fcd->IntensityC.SunMeanReferenceDate = {DAY, 86400000};
  LogCapture log;
  EXPECT_EQ(textOf([&](FILE* s) { EXPECT_EQ(SFS__Write(s, nullptr, fcd.get()), ERROR); }),
            "Solar Spectrum dd.mmm.yyyy hh:mm:ss.sss\n");
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "LEVEL_0_TO_1 SFS 5.1__63 ERROR converting the UTC time of Solar Spectrum"}));
}

TEST(SolarSpectrumLine, WriteErrorOfTheLine) {
  auto fcd = std::make_unique<FCD>();
  fcd->IntensityC.SunMeanReferenceDate = {DAY, 0};
  FailingStream full(0);
  LogCapture log;
  EXPECT_EQ(SFS__Write(full.get(), nullptr, fcd.get()), FATAL);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA SFS 5.1__75 FATAL Can't write SFS into exract level 1 file"}));
}

// ---------------------------------------------------------------------------
// Solar spectrum lines.

// Bands 1a (pixels 10-11) and 1b (20-21) share channel 1; 2a (0) and 2b (1)
// channel 2; band 3 (5-6) and band 4 (0) have a channel each. The blind and
// straylight bands lie outside the solar range. Pixel p of channel c has the
// wavelength 300 + 100 c + p / 2 and the irradiance 1000 c + p.
struct HandSolar {
  ConfigPtr config{Config__new()};
  std::unique_ptr<FCD> fcd = std::make_unique<FCD>();
  std::unique_ptr<SDR> sdr = std::make_unique<SDR>();
  std::unique_ptr<DetectorRows> wavelengths = std::make_unique<DetectorRows>();
  SpectralC sets[2]{};

  HandSolar() {
    // Bands 1a to 4 selected, as an earthshine run selects them by default.
    for (int b = 0; b < NUMBER_OF_BANDS; ++b) config->bandself[b] = b <= BAND_4 ? 1 : 0;
    config->SDR_StartBand = BAND_1A;
    config->SDR_EndBand = BAND_4;
    const BCR bcr[10] = {{0, 10, 11}, {0, 20, 21},  {1, 0, 0},    {1, 1, 1},    {2, 5, 6},
                         {3, 0, 0},   {0, 0, 1023}, {0, 0, 1023}, {0, 0, 1023}, {1, 0, 1023}};
    for (int b = 0; b < 10; ++b) fcd->BCR[b] = bcr[b];
    for (int c = 0; c < 4; ++c) sets[1].SpectralError[c] = 0.1 * (c + 1);
    fcd->Nspec = 2;
    fcd->SpectralC = sets;
    fcd->SpectralCalibrationIndex = 1;
    for (size_t c = 0; c < 4; ++c)
      for (size_t p = 0; p < 1024; ++p) {
        (*wavelengths)[c][p] = 300.0f + 100.0f * c + 0.5f * p;
        sdr->Irradiance[c][p] = 1000.0f * c + p;
        sdr->Error1[c][p] = 0.5f;
        sdr->Error2[c][p] = -1.0f;
      }
    sdr->PixelFlag[0][21] = 9;
  }
};

const char* const HAND_SOLAR =
    "Channel 1 305.0000 310.5000 0004 0.1000 0 0 0 0\n"
    "305.0000 1.00000e+01 5.00000e-01 -1.00000e+00 0\n"
    "305.5000 1.10000e+01 5.00000e-01 -1.00000e+00 0\n"
    "310.0000 2.00000e+01 5.00000e-01 -1.00000e+00 0\n"
    "310.5000 2.10000e+01 5.00000e-01 -1.00000e+00 9\n"
    "Channel 2 400.0000 400.5000 0002 0.2000 0 0 0 0\n"
    "400.0000 1.00000e+03 5.00000e-01 -1.00000e+00 0\n"
    "400.5000 1.00100e+03 5.00000e-01 -1.00000e+00 0\n"
    "Channel 3 502.5000 503.0000 0002 0.3000 0 0 0 0\n"
    "502.5000 2.00500e+03 5.00000e-01 -1.00000e+00 0\n"
    "503.0000 2.00600e+03 5.00000e-01 -1.00000e+00 0\n"
    "Channel 4 600.0000 600.0000 0001 0.4000 0 0 0 0\n"
    "600.0000 3.00000e+03 5.00000e-01 -1.00000e+00 0\n";

TEST(SolarChannelLines, ChannelLinesOverTheBandsOfEachChannel) {
  HandSolar h;
  // The band filter plays no part.
  for (int& b : h.config->bandself) b = 0;
  LogCapture log;
  EXPECT_EQ(textOf([&](FILE* s) {
              EXPECT_EQ(
                  SDR__write(h.sdr.get(), h.wavelengths.get(), s, h.config.get(), h.fcd.get()),
                  SUCCESS);
            }),
            HAND_SOLAR);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SolarChannelLines, WriteErrorAfterAPixelLine) {
  HandSolar h;
  FailingStream stream(60);
  LogCapture log;
  EXPECT_EQ(SDR__write(h.sdr.get(), h.wavelengths.get(), stream.get(), h.config.get(), h.fcd.get()),
            FATAL);
  // The first pixel line is the first one the stream cannot take whole.
  EXPECT_EQ(stream.text(), std::string(HAND_SOLAR).substr(0, 60));
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "EXTRACT_DATA SDR 5.3__684 FATAL Can't write SDR into exract level 1 file"}));
}

}  // namespace
