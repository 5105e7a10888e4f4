// Whole extractions through the built program on products of the test
// builder's calibration preset: the files of each output mode, their header
// blocks, group lines and measurement blocks, and the failures that end a
// run.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "calibration/edr.h"
#include "expected_texts.h"
#include "extract/config.h"
#include "extract/driver.h"
#include "extract/extraction_loop.h"
#include "extract/options.h"
#include "extract/selection.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "run_program.h"
#include "support/band.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/spectral_sets.h"

namespace fs = std::filesystem;

namespace {

const std::string P = "skarv";
const std::string FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";

using Edit = std::function<void(skarv_test::MeasurementSet&)>;

// The calibration preset with nEarth ground pixels, nSun sun and nMoon moon
// measurements, changed by edit before it is encoded.
skarv_test::BuiltProduct presetProduct(int nEarth, int nSun, int nMoon, const Edit& edit = {}) {
  skarv_test::ProductDesc d = skarv_test::calibrationProduct();
  skarv_test::MeasurementSet set = skarv_test::calibrationMeasurements(d, nEarth, nSun, nMoon);
  if (edit) edit(set);
  skarv_test::addMeasurements(d, set);
  return skarv_test::buildProduct(d);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line + "[no line break]");
  return lines;
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Wavelength of pixel p of channel c in the preset's spectral set, summed
// in ascending powers in double and stored as a float.
float presetWavelength(int c, int p) {
  double sum = 0, power = 1;
  for (double a : skarv_test::TABLE_SPECTRAL_SET[c]) {
    sum += a * power;
    power *= p;
  }
  return static_cast<float>(sum);
}

// The preset's band configuration: first and last pixel of each band.
const int FIRST[10] = {10, 400, 10, 72, 0, 0, 0, 5, 1019, 0};
const int LAST[10] = {399, 1018, 71, 1023, 1023, 1023, 4, 9, 1023, 9};
const int CHANNEL[10] = {0, 0, 1, 1, 2, 3, 0, 0, 0, 1};
const char* const BAND_NAMES[10] = {"Band 1a",       "Band 1b",      "Band 2a",  "Band 2b",
                                    "Band 3",        "Band 4",       "Blind 1a", "Straylight 1a",
                                    "Straylight 1b", "Straylight 2a"};

// "hh:mm:ss.mmm" of a millisecond of the day.
std::string clock(long ms) {
  return strfmt("%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms % 3600000 / 60000, ms % 60000 / 1000,
                ms % 1000);
}

// Ground pixel m of the preset starts at 10:00:00 + 1.5 m s.
long pixelTime(int m) { return 36000000L + 1500L * m; }

// The seven geolocation lines of ground pixel m of the builder's sample
// geometry (angles 30 + p .. 132, height 800, radius 6371, glint on the
// centre kind, centre latitude -60 + 0.25 (m / 4), longitude by kind).
std::string geolocationOf(int m) {
  const int kind = m % 4;
  const double lat = -60.0 + 0.25 * (m / 4);
  const double lon = kind == 0 ? 20.0 : kind == 2 ? -20.0 : 0.0;
  const double w = kind == 3 ? 30.0 : 8.0;
  std::string s = "15-JAN-2003 " + clock(pixelTime(m)) + "\n";
  s += " 30.00 100.00  31.00 101.00  32.00 102.00\n";
  s += " 40.00 110.00  41.00 111.00  42.00 112.00\n";
  s += " 50.00 120.00  51.00 121.00  52.00 122.00\n";
  s += " 60.00 130.00  61.00 131.00  62.00 132.00\n";
  s += strfmt("800.00 6371.00 %d\n", kind == 1 ? 1 : 0);
  s += strfmt("%6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n", lat - 0.5, lon - w,
              lat - 0.5, lon + w, lat + 0.5, lon - w, lat + 0.5, lon + w, lat, lon);
  return s;
}

// The raw PMD block of the preset: every readout 500, no PMD step.
std::string rawPmdBlock() {
  std::string s = "PMD 0 0 0\n";
  for (int i = 0; i < 16; ++i) s += "5.00000e+02 5.00000e+02 5.00000e+02 \n";
  return s;
}

// The banner, header, identification, orbit and solar block of an extract
// file: the exact lines up to the solar spectrum's date, then the solar
// channels checked by their counts and line forms. Returns the index of the
// first line after the block.
size_t checkHeaderBlock(const std::vector<std::string>& lines, const std::string& header,
                        bool solar) {
  const std::vector<std::string> expected =
      linesOf(header +
              "TYSKV0004200011A12345 L1BCDEFGHIJKLMNO\nTYR Information\n"
              "18262  01000  12346   7000.500000  -1200.250000      3.750000"
              "     -1.500000      7.250000      0.062500\n"
              "0.125000 0.250000 0.375000 -0.500000 -0.750000 -1.000000 -7 3\n"
              "12345.625000 1.500000 2.500000 3.500000 4.500000 5.500000 6.500000 \n");
  EXPECT_GE(lines.size(), expected.size());
  if (lines.size() < expected.size()) return lines.size();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  size_t at = expected.size();
  if (!solar) return at;
  return at;
}

// A pixel line: wavelength, three numbers and a one-digit flag.
bool isPixelLine(const std::string& line) {
  float w, v, e1, e2;
  int flag, end = 0;
  return std::sscanf(line.c_str(), "%f %e %e %e %d%n", &w, &v, &e1, &e2, &flag, &end) == 5 &&
         static_cast<size_t>(end) == line.size() && line[8] == ' ' && line[line.size() - 2] == ' ';
}

// Solar spectrum lines: the date line, then per channel a channel line with
// the pixel count of its bands and that many pixel lines.
size_t checkSolarBlock(const std::vector<std::string>& lines, size_t at) {
  EXPECT_LT(at, lines.size());
  if (at >= lines.size()) return at;
  EXPECT_EQ(lines[at], "Solar Spectrum 01-JAN-2000 01:00:00.000");
  ++at;
  const int counts[4] = {390 + 619, 62 + 952, 1024, 1024};
  for (int c = 0; c < 4; ++c) {
    EXPECT_LT(at, lines.size());
    if (at >= lines.size()) return at;
    // Without the cross-correlation the solar wavelengths are the fixed
    // data's set.
    const int firstBand[4] = {BAND_1A, BAND_2A, BAND_3, BAND_4};
    const int lastBand[4] = {BAND_1B, BAND_2B, BAND_3, BAND_4};
    EXPECT_EQ(lines[at], strfmt("Channel %d %08.4f %08.4f %04d 0.0000 0 0 0 0", c + 1,
                                presetWavelength(c, FIRST[firstBand[c]]),
                                presetWavelength(c, LAST[lastBand[c]]), counts[c]));
    ++at;
    for (int j = 0; j < counts[c] && at < lines.size(); ++j, ++at)
      if (!isPixelLine(lines[at])) {
        ADD_FAILURE() << "solar pixel line " << at << ": " << lines[at];
        return at;
      }
  }
  return at;
}

// A raw band (-c ""): its band line and one pixel line per pixel with the
// counts times the co-adding factor (1) and the preset's wavelengths.
size_t checkRawBand(const std::vector<std::string>& lines, size_t at, int band) {
  const int c = CHANNEL[band];
  EXPECT_LT(at, lines.size());
  if (at >= lines.size()) return at;
  EXPECT_EQ(lines[at], strfmt("%2s    1.50000 %08.4f %08.4f %4d 0.0000 0 0 0 0 0", BAND_NAMES[band],
                              presetWavelength(c, FIRST[band]), presetWavelength(c, LAST[band]),
                              LAST[band] - FIRST[band] + 1));
  ++at;
  for (int p = FIRST[band]; p <= LAST[band]; ++p, ++at) {
    if (at >= lines.size()) {
      ADD_FAILURE() << "file ends in band " << band;
      return at;
    }
    const std::string start = strfmt("%08.4f 1.10000e+03 ", presetWavelength(c, p));
    if (lines[at].compare(0, start.size(), start) != 0 || lines[at].back() != '0') {
      ADD_FAILURE() << "pixel " << p << " of band " << band << ": " << lines[at];
      return at;
    }
  }
  return at;
}

std::string groupLine(const char* kind, long beginMs, long endMs, int count) {
  return strfmt("%s %s %s %04d", kind, clock(beginMs - 1500).c_str(), clock(endMs).c_str(), count);
}

// The lines of text, exactly, from line at on. Returns the index of the
// first line after them.
size_t checkLines(const std::vector<std::string>& lines, size_t at, const std::string& text) {
  for (const std::string& expected : linesOf(text)) {
    EXPECT_LT(at, lines.size());
    if (at >= lines.size()) return at;
    EXPECT_EQ(lines[at], expected) << "line " << at;
    ++at;
  }
  return at;
}

// A raw ground pixel block of Band 1a alone (-b ynnnnnnnnn).
size_t checkRawPixel(const std::vector<std::string>& lines, size_t at, int m) {
  at = checkLines(
      lines, at,
      strfmt("Ground Pixel %4d 1 %d\n", m + 1, m % 4) + geolocationOf(m) + rawPmdBlock());
  return checkRawBand(lines, at, BAND_1A);
}

// -c "" -k: no calibration switch at all, so the names line is empty.
const std::string RAW_HEADER = extractHeader("", UNITS_NONE);

class Extraction : public testing::Test {
 protected:
  void write(const skarv_test::BuiltProduct& p) {
    ASSERT_TRUE(p.writeFile((dir / "product.l1").string()));
  }
  ProgramRun run(std::vector<std::string> args, const char* stdoutPath = nullptr) {
    args.insert(args.begin(), P);
    return runProgram(dir.path(), args, "/dev/null", stdoutPath);
  }
  std::vector<std::string> log() { return logSummary(dir / "skarv.err"); }
  std::vector<std::string> file(const std::string& name) { return linesOf(readFile(dir / name)); }
  TempDir dir;
};

TEST_F(Extraction, OneFileOfRawCounts) {
  write(presetProduct(6, 0, 0));
  const ProgramRun r = run({"-k", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out.el1", "product.l1", "skarv.err"}));
  EXPECT_EQ(r.out, RAW_HEADER);
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(0), pixelTime(5), 6));
  for (int m = 0; m < 6; ++m) at = checkRawPixel(lines, at, m);
  EXPECT_EQ(at, lines.size());
}

TEST_F(Extraction, SplitModeOneFilePerMeasurement) {
  write(presetProduct(8, 0, 0));
  const ProgramRun r =
      run({"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-p", "5", "7", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out_0005.el1", "out_0006.el1", "out_0007.el1", "product.l1",
                                   "skarv.err"}));
  for (int m = 4; m <= 6; ++m) {
    const auto lines = file(strfmt("out_%04d.el1", m + 1));
    size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(m), pixelTime(m), 1));
    at = checkRawPixel(lines, at, m);
    EXPECT_EQ(at, lines.size());
  }
}

TEST_F(Extraction, NoSunModeWritesTheSolarSpectrumOnce) {
  write(presetProduct(4, 0, 0));
  const ProgramRun r =
      run({"-k", "-n", "-c", "", "-b", "ynnnnnnnnn", "-p", "1", "2", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out.sun", "out_0001.el1", "out_0002.el1",
                                                        "product.l1", "skarv.err"}));
  const auto sun = file("out.sun");
  const auto header = linesOf(RAW_HEADER);
  ASSERT_GT(sun.size(), header.size());
  EXPECT_EQ(std::vector<std::string>(sun.begin(), sun.begin() + static_cast<long>(header.size())),
            header);
  EXPECT_EQ(checkSolarBlock(sun, header.size()), sun.size());
  for (int m = 0; m < 2; ++m) {
    const auto lines = file(strfmt("out_%04d.el1", m + 1));
    size_t at = checkHeaderBlock(lines, RAW_HEADER, false);
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(m), pixelTime(m), 1));
    EXPECT_EQ(checkRawPixel(lines, at, m), lines.size());
  }
}

// Measurements C I I C I C (I lacks Band 1a) at 3 to 8, the range aligned
// to start after the complete 2: new albedo files start with the first, the
// second and the fifth; each pass has its own group line, rewritten where it
// stands.
TEST_F(Extraction, AlbedoGroupsAndTheirList) {
  const std::set<int> incomplete = {0, 3, 4, 6};
  write(presetProduct(8, 0, 0, [&](skarv_test::MeasurementSet& s) {
    for (int m : incomplete) s.pcd[static_cast<size_t>(m)].tail.scienceDataIndex[BAND_1A] = -1;
  }));
  const ProgramRun r =
      run({"-a", "-k", "-c", "", "-b", "ynnnnnnnnn", "-p", "3", "8", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out.afn", "out_0003.el1", "out_0004.el1", "out_0007.el1",
                                   "product.l1", "skarv.err"}));
  EXPECT_EQ(readFile(dir / "out.afn"), "out_0003.el1\nout_0004.el1\nout_0007.el1\n");
  const std::vector<std::vector<int>> groups = {{2}, {3, 4, 5}, {6, 7}};
  for (const auto& group : groups) {
    const auto lines = file(strfmt("out_%04d.el1", group[0] + 1));
    size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
    for (int m : group) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(m), pixelTime(m), 1));
      if (!incomplete.count(m)) {
        at = checkRawPixel(lines, at, m);
      } else {
        // No band of the selection: a parameter block with band count 0.
        at = checkLines(
            lines, at,
            strfmt("Ground Pixel %4d 0 %d\n", m + 1, m % 4) + geolocationOf(m) + rawPmdBlock());
      }
    }
    EXPECT_EQ(at, lines.size());
  }
}

// Output "-": every pass goes to standard output after the program's own
// header; a stream that can be positioned gets each group line rewritten
// where it stands, never over an earlier block.
TEST_F(Extraction, StandardOutputTakesEveryPass) {
  write(presetProduct(4, 0, 0));
  const std::string out = (dir / "stdout.txt").string();
  const ProgramRun r = run(
      {"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-p", "2", "3", "product.l1", "-"}, out.c_str());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"product.l1", "skarv.err", "stdout.txt"}));
  const auto lines = file("stdout.txt");
  const size_t header = linesOf(RAW_HEADER).size();
  ASSERT_GT(lines.size(), header);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(header)),
            linesOf(RAW_HEADER));
  const std::vector<std::string> rest(lines.begin() + static_cast<long>(header), lines.end());
  size_t at = 0;
  for (int m = 1; m <= 2; ++m) {
    at = checkSolarBlock(
        rest,
        checkHeaderBlock(std::vector<std::string>(rest.begin() + static_cast<long>(at), rest.end()),
                         RAW_HEADER, true) +
            at);
    ASSERT_LT(at, rest.size());
    EXPECT_EQ(rest[at++], groupLine("Earthshine Spectrum", pixelTime(m), pixelTime(m), 1));
    at = checkRawPixel(rest, at, m);
  }
  EXPECT_EQ(at, rest.size());
}

// With "-" the side files take their names from "-" too.
TEST_F(Extraction, StandardOutputNamesTheSunFileFromTheDash) {
  write(presetProduct(2, 0, 0));
  const std::string out = (dir / "stdout.txt").string();
  const ProgramRun r =
      run({"-k", "-n", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "-"}, out.c_str());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"-.sun", "product.l1", "skarv.err", "stdout.txt"}));
}

// Kinds 0 1 2 3 0 1 with east (0) filtered out: four blocks written, the
// first group line's estimate 6 rewritten to 4.
TEST_F(Extraction, KindFilterCountsOnlyWrittenBlocks) {
  write(presetProduct(6, 0, 0));
  const ProgramRun r = run({"-k", "-c", "", "-b", "ynnnnnnnnn", "-x", "nyyy", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(0), pixelTime(5), 4));
  for (int m : {1, 2, 3, 5}) at = checkRawPixel(lines, at, m);
  EXPECT_EQ(at, lines.size());
}

// Centres at latitude -60 (0 to 3) and -59.75 (4, 5), longitudes 20, 0,
// -20, 0 by kind: the rectangle holds 1 and 3. The selection keeps 1 to 5;
// 2, 4 and 5 are processed but not written.
TEST_F(Extraction, RectangleWritesTheMeasurementsInside) {
  write(presetProduct(6, 0, 0));
  const ProgramRun r = run(
      {"-k", "-c", "", "-b", "ynnnnnnnnn", "-r", "-60.1", "-1", "-59.9", "1", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(1), pixelTime(5), 2));
  for (int m : {1, 3}) at = checkRawPixel(lines, at, m);
  EXPECT_EQ(at, lines.size());
}

// In the split mode a pass whose measurement lies outside gets no group
// line: its file holds the header block alone.
TEST_F(Extraction, RectangleInSplitModeLeavesOutsidePassesWithoutGroupLine) {
  write(presetProduct(4, 0, 0));
  const ProgramRun r = run({"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-r", "-60.1", "-1", "-59.9",
                            "1", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out_0002.el1", "out_0003.el1", "out_0004.el1", "product.l1",
                                   "skarv.err"}));
  for (int m = 1; m <= 3; ++m) {
    const auto lines = file(strfmt("out_%04d.el1", m + 1));
    size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
    if (m == 2) {
      EXPECT_EQ(at, lines.size());
      continue;
    }
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(m), pixelTime(m), 1));
    EXPECT_EQ(checkRawPixel(lines, at, m), lines.size());
  }
}

// Band selections: 2b and 3 selected, 2b absent from measurement 1: its
// band count is 1 and it has only the band 3 line.
TEST_F(Extraction, BandSelectionAndAnAbsentBand) {
  write(presetProduct(2, 0, 0, [](skarv_test::MeasurementSet& s) {
    s.pcd[1].tail.scienceDataIndex[BAND_2B] = -1;
  }));
  const ProgramRun r = run({"-k", "-c", "", "-b", "nnnyynnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(0), pixelTime(1), 2));
  for (int m = 0; m < 2; ++m) {
    at = checkLines(lines, at,
                    strfmt("Ground Pixel %4d %d %d\n", m + 1, m == 0 ? 2 : 1, m % 4) +
                        geolocationOf(m) + rawPmdBlock());
    if (m == 0) at = checkRawBand(lines, at, BAND_2B);
    at = checkRawBand(lines, at, BAND_3);
  }
  EXPECT_EQ(at, lines.size());
}

// Sun measurements start at 09:00:00 a minute apart with angles (60 + s, 30)
// and BSDF angles (45, 10); the even ones are used in the sun reference.
TEST_F(Extraction, SunMeasurements) {
  write(presetProduct(0, 2, 0));
  const ProgramRun r = run({"-s", "-k", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out.sl1", "product.l1", "skarv.err"}));
  const auto lines = file("out.sl1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Sunshine Spectrum", 32400000, 32460000, 2));
  for (int s = 0; s < 2; ++s) {
    at = checkLines(
        lines, at,
        strfmt("Sun Measurements %4d 1\n15-JAN-2003 %s\n%6.2f  30.00\n 45.00  10.00\n%d\n", s + 1,
               clock(32400000 + 60000L * s).c_str(), 60.0 + s, s == 0 ? 1 : 0) +
            rawPmdBlock());
    at = checkRawBand(lines, at, BAND_1A);
  }
  EXPECT_EQ(at, lines.size());
}

// Moon measurements start at 08:00:00 with sun angles (70 + n, 40), moon
// angles (20 + n, 5) and the illuminated fraction 0.75.
TEST_F(Extraction, MoonMeasurements) {
  write(presetProduct(0, 0, 2));
  const ProgramRun r = run({"-m", "-k", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out.ml1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Moonshine Spectrum", 28800000, 28860000, 2));
  for (int n = 0; n < 2; ++n) {
    at = checkLines(
        lines, at,
        strfmt("Moon Measurements %4d 1\n15-JAN-2003 %s\n%6.2f  40.00\n%6.2f   5.00\n0.75000\n",
               n + 1, clock(28800000 + 60000L * n).c_str(), 70.0 + n, 20.0 + n) +
            rawPmdBlock());
    at = checkRawBand(lines, at, BAND_1A);
  }
  EXPECT_EQ(at, lines.size());
}

// A 6 s integration covers the three ground pixels before it: in the split
// mode each gets a parameter block with band count 0 before the
// measurement's own, the group line begins with the oldest and counts 4.
TEST_F(Extraction, HistoryBlocksOfALongIntegration) {
  write(presetProduct(6, 0, 0, [](skarv_test::MeasurementSet& s) {
    for (auto& r : s.bands[BAND_1A]) r.integrationTime = 64;
  }));
  const ProgramRun r =
      run({"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-p", "5", "5", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out_0005.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(1), pixelTime(4), 4));
  std::string blocks;
  for (int m = 1; m <= 3; ++m)
    blocks += strfmt("Ground Pixel %4d 0 %d\n", m + 1, m % 4) + geolocationOf(m);
  blocks += strfmt("Ground Pixel    5 1 0\n") + geolocationOf(4) + rawPmdBlock();
  at = checkLines(lines, at, blocks);
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at].substr(0, 19), "Band 1a    6.00000 ");
}

// The calibration dumps: the fixed data's dump and one parameter dump per
// measurement, each file after the extract header.
TEST_F(Extraction, DumpsBesideTheExtraction) {
  write(presetProduct(2, 0, 0));
  const ProgramRun r = run({"-w", "-k", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out.el1", "out.fcd", "out.pcd", "product.l1", "skarv.err"}));
  const std::string pcd = readFile(dir / "out.pcd");
  EXPECT_EQ(pcd.compare(0, RAW_HEADER.size(), RAW_HEADER), 0);
  EXPECT_GT(pcd.size(), RAW_HEADER.size());
}

// The default calibration of earthshine (all steps but B) on the preset.
TEST_F(Extraction, FullyCalibratedRun) {
  write(presetProduct(3, 0, 0));
  const ProgramRun r = run({"-k", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const std::string header = extractHeader(
      "Leakage FPA Fixed Straylight Normalize Polarization Intensity Unit_Conversion ",
      UNITS_PHOTON);
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, header, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(0), pixelTime(2), 3));
  // Per measurement: parameter line, 7 geolocation lines, 17 PMD lines and
  // the six default bands with their pixels.
  size_t perMeasurement = 1 + 7 + 17;
  for (int b = 0; b < 6; ++b) perMeasurement += 1 + static_cast<size_t>(LAST[b] - FIRST[b] + 1);
  EXPECT_EQ(lines.size() - at, 3 * perMeasurement);
  EXPECT_EQ(lines[at], "Ground Pixel    1 6 0");
}

// The pixel lines of a band of the first measurement block, from its band
// line on ("Band 1b ..."): pixel i of the band is element i.
std::vector<std::string> bandPixelLines(const std::vector<std::string>& lines,
                                        const std::string& name, int count) {
  for (size_t at = 0; at < lines.size(); ++at)
    if (lines[at].compare(0, name.size() + 1, name + " ") == 0 && at + count < lines.size())
      return std::vector<std::string>(lines.begin() + static_cast<long>(at) + 1,
                                      lines.begin() + static_cast<long>(at) + 1 + count);
  return {};
}

// Band 1b moved onto 300..1018, over band 1a (10..399) integrated for 12 s,
// and a uniform straylight level of 0.01 on channel 1. After the dark
// current (once per band, so twice on 300..399) the signal is 1000, 900 on
// 300..399; the rates are 1000 / 12 on 10..299, 900 / 1.5 on 300..399 and
// 1000 / 1.5 on 400..1018, and the mean over both bands' pixels counts
// 300..399 twice. A shared pixel loses u (12 + 1.5), one of band 1b alone
// u 1.5.
TEST_F(Extraction, StraylightOfOverlappingBandsWithDifferentTimes) {
  skarv_test::ProductDesc d = skarv_test::calibrationProduct();
  d.fcd.bcr[BAND_1B].start = 300;
  d.fcd.uniformLevel[0] = 0.01f;
  skarv_test::MeasurementSet set = skarv_test::calibrationMeasurements(d, 2, 0, 0);
  for (auto& r : set.bands[BAND_1A]) r.integrationTime = 128;
  skarv_test::addMeasurements(d, set);
  write(skarv_test::buildProduct(d));
  const ProgramRun r =
      run({"-c", "LS", "-k", "-p", "1", "1", "-b", "nynnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const double u =
      0.01 * (290 * 1000.0 / 12.0 + 2 * 100 * 900.0 / 1.5 + 619 * 1000.0 / 1.5) / 1109.0;
  const auto pixels = bandPixelLines(file("out.el1"), "Band 1b", 719);
  ASSERT_EQ(pixels.size(), 719u);
  const struct {
    int pixel;
    double value;
    const char* text;  // the value as the line shows it
  } checks[] = {{300, 900 - 13.5 * u, "8.32216e+02"},
                {399, 900 - 13.5 * u, "8.32216e+02"},
                {400, 1000 - 1.5 * u, "9.92468e+02"},
                {1018, 1000 - 1.5 * u, "9.92468e+02"}};
  for (const auto& c : checks) {
    const std::string& line = pixels[static_cast<size_t>(c.pixel - 300)];
    EXPECT_EQ(line.substr(0, 20), strfmt("%08.4f %011.5e", presetWavelength(0, c.pixel), c.value))
        << c.pixel;
    EXPECT_EQ(line.substr(9, 11), c.text) << c.pixel;
  }
}

// A polarisation record whose PMD 1 wavelength is not a number: that value
// takes no part in the curve, q stays finite and, with the preset's eta of
// 1, the factor (1 + 1) / (2 (q 0 + 1)) is 1 whatever q is: every pixel
// keeps its 1100 counts with finite errors.
TEST_F(Extraction, PolarisationValueWithoutWavelength) {
  write(presetProduct(2, 0, 0, [](skarv_test::MeasurementSet& s) {
    for (auto& pcd : s.pcd) pcd.pol.wavelength[0] = std::nanf("");
  }));
  const ProgramRun r =
      run({"-c", "P", "-k", "-p", "1", "2", "-b", "nnnyynnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out.el1");
  int measured = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    if (line.find(" 1.10000e+03 ") != 8) continue;
    ++measured;
    float w, v, e1, e2;
    int flag = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%f %e %e %e %d", &w, &v, &e1, &e2, &flag), 5) << line;
    EXPECT_TRUE(std::isfinite(e1) && std::isfinite(e2) && flag == 0) << line;
  }
  // Bands 2b and 3 of both ground pixels.
  EXPECT_EQ(measured, 2 * (952 + 1024));
}

// With -q -a the albedo list names the files of the albedo groups, which
// the quality-assurance mode never creates.
TEST_F(Extraction, QualityAssuranceAlbedoListNamesFilesNeverMade) {
  write(presetProduct(4, 0, 0, [](skarv_test::MeasurementSet& s) {
    s.pcd[2].tail.scienceDataIndex[BAND_1A] = -1;
  }));
  const ProgramRun r =
      run({"-q", "-a", "-k", "-c", "", "-b", "ynnnnnnnnn", "-p", "2", "4", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out.afn", "out.qa1", "product.l1", "skarv.err"}));
  EXPECT_FALSE(readFile(dir / "out.afn").empty());
}

// The parameter file denies the asymmetric correction: no line, and the
// extract file's header carries no "Asym_BSDF_" (standard output's header
// was written before the file was read).
TEST_F(Extraction, DeniedAsymmetricCorrectionLeavesTheHeaders) {
  write(presetProduct(1, 0, 0));
  writeFile(dir / "par.txt",
            "Version\n2.0\nhighest_BSDF_version\n2.20\n\nBSDF_a0\n0.001\nnum_BSDF_a1\n3\nBSDF_a1\n"
            "300 0.01\n500 0.02\n700 0.03\n");
  const ProgramRun r =
      run({"-f", "par.txt", "-k", "-c", "", "-b", "ynnnnnnnnn", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(r.out, extractHeader("Asym_BSDF_2.00  ", UNITS_NONE));
  const auto lines = file("out.el1");
  checkHeaderBlock(lines, RAW_HEADER, true);
}

// The group line of a continued albedo file is rewritten where it stands:
// with the east kind filtered out, the pass of measurement 5 (0-based 4, in
// the file started by 4) keeps its line, now counting 0, between the blocks
// of 4 and 6.
TEST_F(Extraction, ContinuedAlbedoFileRewritesItsGroupLineInPlace) {
  const std::set<int> incomplete = {0, 3, 4, 6};
  write(presetProduct(8, 0, 0, [&](skarv_test::MeasurementSet& s) {
    for (int m : incomplete) s.pcd[static_cast<size_t>(m)].tail.scienceDataIndex[BAND_1A] = -1;
  }));
  const ProgramRun r = run({"-a", "-k", "-c", "", "-b", "ynnnnnnnnn", "-x", "nyyy", "-p", "3", "8",
                            "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  const auto lines = file("out_0004.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  const auto bandless = [&](int m) {
    for (const std::string& l : linesOf(strfmt("Ground Pixel %4d 0 %d\n", m + 1, m % 4) +
                                        geolocationOf(m) + rawPmdBlock())) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], l);
    }
  };
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(3), pixelTime(3), 1));
  bandless(3);
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(4), pixelTime(4), 0));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(5), pixelTime(5), 1));
  at = checkRawPixel(lines, at, 5);
  EXPECT_EQ(at, lines.size());
}

// A -q step as large as the largest int processes the first measurement
// and ends the pass without overflowing its index.
TEST_F(Extraction, QualityAssuranceStepOfTheLargestInt) {
  write(presetProduct(3, 0, 0));
  const ProgramRun r = run({"-q", "2147483647", "600", "10", "-k", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out.qa1", "product.l1", "skarv.err"}));
}

// Grids of the sets in use: a product of three spectral sets whose fixed
// data name set 2 and whose measurement 1 names set 1. The grids hold the
// fixed data's set; the reading of each measurement, as the loop reads it,
// adds the set it names.
TEST(GridsInUse, OnlyTheSetsNamedAreComputed) {
  skarv_test::ProductDesc d = skarv_test::calibrationProduct();
  d.fcd.spectral.resize(3, d.fcd.spectral[0]);
  d.fcd.spectral[1].coefficient[2][0] = 1000.0;
  d.fcd.spectralCalibrationIndex = 2;
  skarv_test::MeasurementSet set = skarv_test::calibrationMeasurements(d, 2, 0, 0);
  set.pcd[0].spectralIndex = 2;
  set.pcd[1].spectralIndex = 1;
  skarv_test::addMeasurements(d, set);
  const skarv_test::BuiltProduct built = skarv_test::buildProduct(d);
  FILE* stream = built.openStream();
  Level_1_ProductPtr p(Level_1_Product__new());
  ASSERT_EQ(Level_1_Product__readStatic(p.get(), stream, 1), SUCCESS);
  ConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), PRODUCT_EARTHSHINE);
  c->Level_1_ProductStream = stream;
  const FSR1& fsr = p->FSR1;
  const ProductRegion earth = Level_1_Product__region(&fsr, PRODUCT_EARTHSHINE);
  ASSERT_EQ(Config__init(c.get(), PRODUCT_EARTHSHINE, earth.readTime, earth.start, earth.count,
                         earth.recordSize, Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec,
                         fsr.BDR_Rec_Size, 1),
            SUCCESS);
  Grids g;
  ASSERT_EQ(Grids__init(&g, &p->FCD), SUCCESS);
  EXPECT_EQ(g.count, 3);
  EXPECT_FALSE(Grids__computed(&g, 0));
  EXPECT_FALSE(Grids__computed(&g, 1));
  ASSERT_TRUE(Grids__computed(&g, 2));
  auto edr = std::make_unique<EDR>();
  EDR__Init(c.get(), -1, edr.get());
  edr->DR.MeasurementNumber = 0;
  ASSERT_EQ(EDR__getSpectrumDataLevel_1_Product(edr.get(), &g, c.get(), p.get(), 1), SUCCESS);
  EXPECT_FALSE(Grids__computed(&g, 1)) << "measurement 0 names the fixed data's set";
  EDR__clearHistory(edr.get());
  edr->DR.MeasurementNumber = 1;
  ASSERT_EQ(EDR__getSpectrumDataLevel_1_Product(edr.get(), &g, c.get(), p.get(), 1), SUCCESS);
  EXPECT_TRUE(Grids__computed(&g, 1));
  EXPECT_FALSE(Grids__computed(&g, 0)) << "no measurement names set 0";
  // Channel 2 of set 1 starts at 1000 nm; pixel 100 of channel 0 of set 2
  // is the preset's polynomial.
  EXPECT_EQ(Grids__row(&g, 1, 2)[0], 1000.0f);
  EXPECT_EQ(Grids__row(&g, 2, 0)[100], presetWavelength(0, 100));
  c->Level_1_ProductStream = nullptr;
  fclose(stream);
}

// An empty range (none of the command-line selections gives one, so the
// selection's result is set by hand) still gets its group line in the
// single-file mode, counted 0 in the first and the final line.
TEST_F(Extraction, EmptyRangeGetsItsGroupLine) {
  write(presetProduct(2, 0, 0));
  const std::string product = (dir / "product.l1").string(), out = (dir / "out").string();
  ConfigPtr c(Config__new());
  Filter__setDefaultValues(c.get(), PRODUCT_EARTHSHINE);
  c->pixelFlag = 1;
  c->xCorrelationFlag = 0;
  for (int i = 0; i < NUMBER_OF_CALIBRATIONS; ++i) c->calibrationFilter[i] = 0;
  c->inputFilename = product.c_str();
  c->outputFilename = out.c_str();
  c->SDR_StartBand = BAND_1A;
  c->SDR_EndBand = BAND_4;
  c->StartBand = BAND_1A;
  c->EndBand = STRAYLIGHT_2A;
  Level_1_ProductPtr p(Level_1_Product__new());
  ASSERT_EQ(Config__openLevel_1_ProductStream(c.get()), SUCCESS);
  ASSERT_EQ(Level_1_Product__readStatic(p.get(), c->Level_1_ProductStream, 1), SUCCESS);
  const FSR1& fsr = p->FSR1;
  const ProductRegion earth = Level_1_Product__region(&fsr, PRODUCT_EARTHSHINE);
  skarv_test::LogCapture capture;
  ASSERT_EQ(Config__init(c.get(), PRODUCT_EARTHSHINE, earth.readTime, earth.start, earth.count,
                         earth.recordSize, Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec,
                         fsr.BDR_Rec_Size, 1),
            SUCCESS);
  c->FirstMeasPixel = 1;
  c->LastMeasPixel = 0;
  c->BeginTime = c->EndTime = UTC{skarv_test::SAMPLE_DAY, static_cast<uint32_t>(pixelTime(1))};
  LoopFlags flags = LOOP_FLAGS_AT_START;
  EXPECT_EQ(Config__extractSpectra(c.get(), p.get(), 1, &flags), SUCCESS);
  EXPECT_TRUE(capture.lines().empty());
  fclose(c->Level_1_ProductStream);
  const auto lines = file("out.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, extractHeader("", UNITS_NONE), true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++], groupLine("Earthshine Spectrum", pixelTime(1), pixelTime(1), 0));
  EXPECT_EQ(at, lines.size());
}

// ---------------------------------------------------------------------------
// Failures: the log's last lines, exit code 1.

const std::string EXTRACT_FAILED = "Config 5.7__1413 FATAL Can't write Extract Product";
const std::string CANNOT_PROCESS =
    "Config 5.7__2135 FATAL Cannot process EDR in extract level 1 product";
const std::string NO_SPECTRUM = "EDR 5.3__598 FATAL Can't read spectrum from level 1 product";

struct FailureCase {
  const char* name;
  Edit edit;
  std::function<void(skarv_test::BuiltProduct&)> damage;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> tail;
};

void makeDirectory(const TempDir& d, const char* name) { fs::create_directory(d / name); }

const std::vector<std::string> RAW = {"-k", "-c", "", "-b", "ynnnnnnnnn"};

std::vector<std::string> with(std::vector<std::string> front,
                              const std::vector<std::string>& back = {"product.l1", "out"}) {
  std::vector<std::string> all = RAW;
  all.insert(all.end(), front.begin(), front.end());
  all.insert(all.end(), back.begin(), back.end());
  return all;
}

const FailureCase kFailures[] = {
    // The index is checked before the set's grid is wanted.
    {"SpectralIndexOutOfRangeInTheMiddle",
     [](skarv_test::MeasurementSet& s) { s.pcd[2].spectralIndex = 1; },
     {},
     with({}),
     {},
     {"EDR 5.3__831 FATAL PCD or SCD or MCD, Spectral Calibration Parameter Index out of range",
      NO_SPECTRUM, CANNOT_PROCESS, EXTRACT_FAILED, FAILED}},
    {"BandIndexOutOfRangeInTheMiddle",
     [](skarv_test::MeasurementSet& s) { s.pcd[2].tail.scienceDataIndex[BAND_1A] = 4; },
     {},
     with({}),
     {},
     {"EDR 5.3__895 FATAL Invalid Band index detected", NO_SPECTRUM, CANNOT_PROCESS, EXTRACT_FAILED,
      FAILED}},
    {"CutBandRecordInTheMiddle",
     {},
     [](skarv_test::BuiltProduct& b) { b.truncate(b.at.bands[STRAYLIGHT_1B] + 2 * 18 + 10); },
     with({}),
     {},
     {"DR 5.1__187 FATAL Can't read Band  8 from level 1 product file",
      "EDR 5.3__934 FATAL Can't read Band ( 8) Data from Level 1 Product file", NO_SPECTRUM,
      CANNOT_PROCESS, EXTRACT_FAILED, FAILED}},
    {"FullDeviceShowsAtTheClose",
     {},
     {},
     with({}),
     [](const TempDir& d) { fs::create_symlink("/dev/full", d / "out.el1"); },
     {"Config 5.7__2268 FATAL Can't close out.el1", EXTRACT_FAILED, FAILED}},
    {"AlbedoListNotOpened",
     {},
     {},
     with({"-a"}),
     [](const TempDir& d) { makeDirectory(d, "out.afn"); },
     {"Config 5.7__1818 FATAL Can't open output file 'out.afn'", EXTRACT_FAILED, FAILED}},
    {"SunFileNotOpened",
     {},
     {},
     with({"-n"}),
     [](const TempDir& d) { makeDirectory(d, "out.sun"); },
     {"Config 5.7__1837 FATAL Can't open output file 'out.sun'", EXTRACT_FAILED, FAILED}},
    {"ExtractFileNotOpened",
     {},
     {},
     with({}),
     [](const TempDir& d) { makeDirectory(d, "out.el1"); },
     {"Config 5.7__1896 FATAL Can't open output file 'out.el1'", EXTRACT_FAILED, FAILED}},
    {"DegradationParametersNotRead",
     {},
     {},
     with({"-e", "par.txt"}),
     [](const TempDir& d) {
       writeFile(d / "par.txt", "Version\n2.0\nTime_range\n01-XYZ-2000\n01-JAN-2001\n");
     },
     {"Config 5.7__1745 FATAL Can't calculate Degradation parameters", EXTRACT_FAILED, FAILED}},
    {"AsymmetricParametersNotRead",
     {},
     {},
     with({"-f", "par.txt"}),
     [](const TempDir& d) {
       writeFile(d / "par.txt",
                 "Version\n2.0\nhighest_BSDF_version\n2.21\n\nBSDF_a0\n0.001\nnum_BSDF_a1\n2\n"
                 "BSDF_a1\n300 0.01\n500 0.02\n");
     },
     {"Config 5.4__1745 FATAL Can't read BSDF azimuth dependancy parameters", EXTRACT_FAILED,
      FAILED}},
};

class ExtractionFailure : public Extraction, public testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractionFailure, EndsWithItsChain) {
  const FailureCase& c = GetParam();
  skarv_test::BuiltProduct p = presetProduct(4, 0, 0, c.edit);
  if (c.damage) c.damage(p);
  write(p);
  if (c.prepare) c.prepare(dir);
  const ProgramRun r = run(c.args);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const auto lines = log();
  ASSERT_GE(lines.size(), c.tail.size()) << testing::PrintToString(lines);
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.tail.size()), lines.end()),
            c.tail)
      << testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Runs, ExtractionFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A history record whose time has no text form (the measurement's own time
// would already stop its calibration): its block is written with the
// placeholder, then the run ends FATAL with the partial file left in place
// and the group line as first written.
TEST_F(Extraction, TimeWithoutTextEndsTheRunAfterItsBlock) {
  write(presetProduct(6, 0, 0, [](skarv_test::MeasurementSet& s) {
    for (auto& r : s.bands[BAND_1A]) r.integrationTime = 64;
    s.pcd[3].geo.milliseconds = 86400000;
  }));
  const ProgramRun r =
      run({"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-p", "5", "5", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(log(),
            (std::vector<std::string>{
                "Geolocation 5.1__64 ERROR converting the UTC time of Geolocation",
                "PixelPar 5.1__350 FATAL Can't write Geolocation record",
                "EDR 5.3__1054 FATAL Can't write spectrum parameter into exract level 1 file",
                "EDR 5.3__718 FATAL Can't write spectrum parameter",
                "Config 5.7__2205 FATAL Can't write EDR in extract level 1 product", EXTRACT_FAILED,
                FAILED}));
  const auto lines = file("out_0005.el1");
  size_t at = checkSolarBlock(lines, checkHeaderBlock(lines, RAW_HEADER, true));
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at++].substr(0, 20), "Earthshine Spectrum ");
  std::string blocks;
  for (int m = 1; m <= 2; ++m)
    blocks += strfmt("Ground Pixel %4d 0 %d\n", m + 1, m % 4) + geolocationOf(m);
  const std::string third = geolocationOf(3);
  blocks +=
      "Ground Pixel    4 0 3\ndd.mmm.yyyy hh:mm:ss.sss\n" + third.substr(third.find('\n') + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(at), lines.end()),
            linesOf(blocks));
}

}  // namespace
