// The whole quality-assurance file (-q) of small runs through the program,
// against texts worked out by hand from the file's format: the extract
// header, the wavelength table, per pass the solar spectrum, the table
// heading once, and one table line per sampled earthshine measurement.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "run_program.h"
#include "support/band.h"
#include "support/text.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string P = "skarv";

// Small bands, so that the solar spectrum has few lines: channel 1 holds
// bands 1a (pixels 10-29) and 1b (30-31), channel 2 bands 2a (10-29) and 2b
// (590-610), band 3 is 590-610 and band 4 of 8 pixels 595-602.
const skarv_test::BandConfDesc QA_BANDS[NUMBER_OF_BANDS] = {
    {0, 10, 29},   {0, 30, 31}, {1, 10, 29}, {1, 590, 610}, {2, 590, 610},
    {3, 595, 602}, {0, 0, 4},   {0, 5, 9},   {0, 32, 33},   {1, 0, 9}};

// The calibration preset (dark current 100, gain 2, 1.5 s, instrument
// response 4, sun mean reference 1000 with relative error 10, PMD readouts
// 500 less offsets 10, 20, 30) with the bands above, one linear spectral set
// (channel c, pixel p: 300 + 100 c + p / 2 nm; spectral errors 0.1 to 0.4)
// and the reference dated 15 January 2003 10:00:00.123. Earthshine
// measurement r counts 1100 + p + r at pixel p of bands 1a and 2a and
// 1100 + r in the other bands; polarisation p1 0.5, p2 0.25, p3 0.75, p7
// 0.8, except measurement 41 whose p1 is 99.99; measurement 0 has the sun
// at a zenith angle of exactly 96 degrees, measurement 20 at 96.5; the
// measurement numbered noBand4 has no band 4.
skarv_test::BuiltProduct qaProduct(int nEarth, int nSun, int noBand4 = -1,
                                   uint32_t sunMeanMilliseconds = 36000123) {
  skarv_test::ProductDesc d = skarv_test::calibrationProduct();
  std::copy(std::begin(QA_BANDS), std::end(QA_BANDS), d.fcd.bcr);
  skarv_test::SpectralDesc s;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    s.coefficient[c][0] = 300.0 + 100.0 * c;
    s.coefficient[c][1] = 0.5;
    s.spectralError[c] = 0.1 * (c + 1);
  }
  d.fcd.spectral = {s};
  d.fcd.spectralCalibrationIndex = 0;
  d.fcd.sunMeanDateDays = skarv_test::SAMPLE_DAY;
  d.fcd.sunMeanDateMilliseconds = sunMeanMilliseconds;

  skarv_test::MeasurementSet set = skarv_test::calibrationMeasurements(d, nEarth, nSun, 0);
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    for (size_t r = 0; r < set.bands[b].size(); ++r) {
      auto& counts = set.bands[b][r].counts;
      for (size_t p = 0; p < counts.size(); ++p)
        counts[p] = static_cast<uint16_t>(1100 + r + (b == BAND_1A || b == BAND_2A ? p : 0));
    }
  for (skarv_test::PcdDesc& m : set.pcd) {
    float* c = m.pol.coefficient;
    c[0] = 0.5f, c[1] = 0.25f, c[2] = 0.75f, c[6] = 0.8f;
  }
  if (nEarth > 41) set.pcd[41].pol.coefficient[0] = 99.99f;
  set.pcd[0].geo.northSun[1][0] = 96.0f;
  if (nEarth > 20) set.pcd[20].geo.northSun[1][0] = 96.5f;
  if (noBand4 >= 0) set.pcd[static_cast<size_t>(noBand4)].tail.scienceDataIndex[BAND_4] = -1;
  skarv_test::addMeasurements(d, set);
  return skarv_test::buildProduct(d);
}

const std::string HEADER = extractHeader("Leakage Fixed Normalize ", UNITS_NONE);

// The polynomial at pixels 10 and 1013 of each channel.
const std::string WAVELENGTH_TABLE =
    "\n\nFirst and last wavelength per channel\n\n"
    "Channel_1         Channel_2         Channel_3         Channel_4         \n"
    "305.000  806.500  405.000  906.500  505.000  1006.500 605.000  1106.500 \n";

// Irradiance 1000 / 4 = 250; error 1: 10 * 250; error 2:
// sqrt((10000 / 4)^2 + (1000 * (0.5 / 3 * 4) / 4^2)^2) = 2500.347.
std::string solarPixel(int channel, int pixel) {
  return strfmt("%08.4f 2.50000e+02 2.50000e+03 2.50035e+03 0\n",
                300.0 + 100.0 * channel + 0.5 * pixel);
}

// One pass: two empty lines, the "Solar Spectrum" line, an empty line, then
// per channel its line and the pixel lines of its bands.
std::string solarSpectrum() {
  std::string text = "\n\nSolar Spectrum 15-JAN-2003 10:00:00.123\n\n";
  const struct {
    int first, last, count;  // the channel's extent over its bands
    std::vector<std::pair<int, int>> bands;
  } channels[NUMBER_OF_CHANNELS] = {
      {10, 31, 22, {{10, 29}, {30, 31}}},
      {10, 610, 41, {{10, 29}, {590, 610}}},
      {590, 610, 21, {{590, 610}}},
      {595, 602, 8, {{595, 602}}},
  };
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    const auto& ch = channels[c];
    text += strfmt("Channel %d %08.4f %08.4f %04d 0.%d000 0 0 0 0\n", c + 1,
                   300.0 + 100.0 * c + 0.5 * ch.first, 300.0 + 100.0 * c + 0.5 * ch.last, ch.count,
                   c + 1);
    for (const auto& [first, last] : ch.bands)
      for (int p = first; p <= last; ++p) text += solarPixel(c, p);
  }
  return text;
}

std::string heading(int ratioPixel) {
  return "\n\nMean values of first channel pixels - Ratios of fractional polarisation values - "
         "Ratios of PMD values and radiances\n\n"
         "Pixel# Mean_Ch1 Mean_Ch2 Mean_Ch3 Mean_Ch4 p1/p7    p2/p1    p3/p1    "
         "S_PMD1       S_PMD2       S_PMD3 \n" +
         std::string(72, ' ') +
         strfmt("/Ch2(%-4d)   /Ch3(%-4d)   /Ch4(%-4d)\n\n", ratioPixel, ratioPixel, ratioPixel);
}

// Table lines, worked out by hand. The signal of a pixel with counts n after
// leakage, gain and normalisation is (n - 100) * 2 / 1.5 in single precision;
// the PMD sums over all 16 readouts (1.5 s) are 16 * 490, 16 * 480 and
// 16 * 470, divided by the signal of measurement r at the ratio pixel,
// (1000 + r) * 2 / 1.5.
const std::string RATIOS = "0.625    0.500    1.500    ";
const std::string NO_RATIOS = "0.000    0.000    0.000    ";

std::string runOf(const std::vector<std::string>& args, int nEarth, int nSun, TempDir& dir,
                  ProgramRun* run, int noBand4 = -1) {
  EXPECT_TRUE(qaProduct(nEarth, nSun, noBand4).writeFile((dir / "product.l1").string()));
  *run = runProgram(dir.path(), args);
  return readFile(dir / "out.qa1");
}

void expectCleanRun(const ProgramRun& run, TempDir& dir) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logSummary(dir / "skarv.err"), std::vector<std::string>{});
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path()))
    files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"product.l1", "out.qa1", "skarv.err"}));
}

// The defaults: every 41st measurement (0 and 41 of 43), the ratio pixel
// 600, means of 10 pixels. Band 4 has 8 pixels (span 7): from it on, the
// means take 7 pixels. Measurement 0: band 1a and 2a (1000 + 4.5) * 2 / 1.5,
// bands 3 and 4 1000 * 2 / 1.5; PMD 7840 / 1333.333, 7680 / 1333.333,
// 7520 / 1333.333 (sun at exactly 96 degrees). Measurement 41 (p1 invalid):
// (1000 + 3 + 41) * 2 / 1.5, 1041 * 2 / 1.5 = 1388; PMD 7840 / 1388, ...
TEST(QualityAssuranceFile, DefaultNumbers) {
  TempDir dir;
  ProgramRun run;
  const std::string qa = runOf({P, "-q", "-c", "LFN", "-k", "product.l1", "out"}, 43, 0, dir, &run);
  expectCleanRun(run, dir);
  EXPECT_EQ(qa, HEADER + WAVELENGTH_TABLE + solarSpectrum() + heading(600) +
                    "0      1339.333 1339.333 1333.333 1333.333 " + RATIOS +
                    "5.88         5.76         5.64         \n"
                    "41     1392.000 1392.000 1388.000 1388.000 " +
                    NO_RATIOS + "5.6484       5.5331       5.4179       \n");
}

// Every 20th measurement (0, 20, 40), ratio pixel 599, means of 3 pixels:
// (1000 + 1 + r) * 2 / 1.5 and (1000 + r) * 2 / 1.5; measurement 20 has the
// sun at 96.5 degrees, so its PMD ratios are 0.
TEST(QualityAssuranceFile, OtherNumbers) {
  TempDir dir;
  ProgramRun run;
  const std::string qa =
      runOf({P, "-q", "20", "599", "3", "-c", "LFN", "-k", "product.l1", "out"}, 43, 0, dir, &run);
  expectCleanRun(run, dir);
  EXPECT_EQ(qa, HEADER + WAVELENGTH_TABLE + solarSpectrum() + heading(599) +
                    "0      1334.667 1334.667 1333.333 1333.333 " + RATIOS +
                    "5.88         5.76         5.64         \n"
                    "20     1361.333 1361.333 1360.000 1360.000 " +
                    RATIOS +
                    "0            0            0            \n"
                    "40     1388.000 1388.000 1386.667 1386.667 " +
                    RATIOS + "5.6538       5.5385       5.4231       \n");
}

// With -d every measurement is a pass of its own: each pass writes the
// solar spectrum, the heading follows only the first. Band 4 shrinks the
// means to 7 pixels in the first pass already. Measurement 3 lacks band 4:
// no table line.
TEST(QualityAssuranceFile, SplitModeSpectrumEveryPassHeadingOnce) {
  TempDir dir;
  ProgramRun run;
  const std::string qa = runOf(
      {P, "-q", "-d", "-p", "1", "4", "-c", "LFN", "-k", "product.l1", "out"}, 4, 0, dir, &run, 3);
  expectCleanRun(run, dir);
  // Measurements 1 and 2: (1000 + 3 + r) * 2 / 1.5 and (1000 + r) * 2 / 1.5;
  // PMD 7840 / 1334.667 = 5.8741, ...; 7840 / 1336 = 5.8683, ...
  EXPECT_EQ(qa, HEADER + WAVELENGTH_TABLE + solarSpectrum() + heading(600) +
                    "0      1339.333 1339.333 1333.333 1333.333 " + RATIOS +
                    "5.88         5.76         5.64         \n" + solarSpectrum() +
                    "1      1338.667 1338.667 1334.667 1334.667 " + RATIOS +
                    "5.8741       5.7542       5.6344       \n" + solarSpectrum() +
                    "2      1340.000 1340.000 1336.000 1336.000 " + RATIOS +
                    "5.8683       5.7485       5.6287       \n" + solarSpectrum());
}

// A sun run has the heading and no table lines.
TEST(QualityAssuranceFile, SunRunHeadingWithoutLines) {
  TempDir dir;
  ProgramRun run;
  const std::string qa =
      runOf({P, "-s", "-q", "1", "-c", "LFN", "-k", "product.l1", "out"}, 2, 2, dir, &run);
  expectCleanRun(run, dir);
  EXPECT_EQ(qa, HEADER + WAVELENGTH_TABLE + solarSpectrum() + heading(600));
}

// Band 3 left out by the band filter: the gate fails for every measurement,
// the file has its heading and no table line.
TEST(QualityAssuranceFile, UnselectedBandNoTableLines) {
  TempDir dir;
  ProgramRun run;
  const std::string qa = runOf(
      {P, "-q", "1", "-b", "yyyynyyyyy", "-c", "LFN", "-k", "product.l1", "out"}, 3, 0, dir, &run);
  expectCleanRun(run, dir);
  EXPECT_EQ(qa, HEADER + WAVELENGTH_TABLE + solarSpectrum() + heading(600));
}

// A reference date without text form: the "Solar Spectrum" line holds the
// placeholder, its ERROR line is logged, and the run goes on to its end.
TEST(QualityAssuranceFile, SolarDateWithoutTextDoesNotStopTheRun) {
  TempDir dir;
  ASSERT_TRUE(qaProduct(1, 0, -1, 86400000).writeFile((dir / "product.l1").string()));
  const ProgramRun run = runProgram(dir.path(), {P, "-q", "-c", "LFN", "-k", "product.l1", "out"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      logSummary(dir / "skarv.err"),
      (std::vector<std::string>{"SFS 5.1__63 ERROR converting the UTC time of Solar Spectrum"}));
  std::string solar = solarSpectrum();
  solar.replace(solar.find("15-JAN-2003 10:00:00.123"), 24, "dd.mmm.yyyy hh:mm:ss.sss");
  EXPECT_EQ(readFile(dir / "out.qa1"), HEADER + WAVELENGTH_TABLE + solar + heading(600) +
                                           "0      1339.333 1339.333 1333.333 1333.333 " + RATIOS +
                                           "5.88         5.76         5.64         \n");
}

// A file that takes no byte: the stream's buffer (the header and the
// wavelength table fit in it) first overflows inside the solar spectrum of
// the first pass.
TEST(QualityAssuranceFile, WriteErrorInTheSolarSpectrumEndsTheRun) {
  TempDir dir;
  ASSERT_TRUE(qaProduct(3, 0).writeFile((dir / "product.l1").string()));
  fs::create_symlink("/dev/full", dir / "out.qa1");
  const ProgramRun run =
      runProgram(dir.path(), {P, "-q", "1", "-c", "LFN", "-k", "product.l1", "out"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(
      logSummary(dir / "skarv.err"),
      (std::vector<std::string>{"QA 5.2__221 FATAL Can't write SDR into exract level 1 file",
                                "Config 5.7__1864 FATAL Can't write SDR in extract level 1 product",
                                "Config 5.7__1413 FATAL Can't write Extract Product",
                                "skarv 5.3__270 FATAL Error extracting level 1 product"}));
}

}  // namespace
