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

#include "expected_texts.h"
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
const char* const BAND_NAMES[10] = {"Band 1a", "Band 1b",  "Band 2a",       "Band 2b",       "Band 3",
                                    "Band 4",  "Blind 1a", "Straylight 1a", "Straylight 1b", "Straylight 2a"};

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
  const std::vector<std::string> expected = linesOf(
      header + "TYSKV0004200011A12345 L1BCDEFGHIJKLMNO\nTYR Information\n"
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

// A raw ground pixel block of Band 1a alone (-b ynnnnnnnnn).
size_t checkRawPixel(const std::vector<std::string>& lines, size_t at, int m) {
  const std::vector<std::string> expected =
      linesOf(strfmt("Ground Pixel %4d 1 %d\n", m + 1, m % 4) + geolocationOf(m) + rawPmdBlock());
  for (size_t i = 0; i < expected.size(); ++i, ++at) {
    EXPECT_LT(at, lines.size());
    if (at >= lines.size()) return at;
    EXPECT_EQ(lines[at], expected[i]) << "line " << at;
  }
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
  const ProgramRun r = run({"-k", "-d", "-c", "", "-b", "ynnnnnnnnn", "-p", "5", "7", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out_0005.el1", "out_0006.el1", "out_0007.el1",
                                                         "product.l1", "skarv.err"}));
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
  const ProgramRun r = run({"-k", "-n", "-c", "", "-b", "ynnnnnnnnn", "-p", "1", "2", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"out.sun", "out_0001.el1", "out_0002.el1", "product.l1", "skarv.err"}));
  const auto sun = file("out.sun");
  const auto header = linesOf(RAW_HEADER);
  ASSERT_GT(sun.size(), header.size());
  EXPECT_EQ(std::vector<std::string>(sun.begin(), sun.begin() + static_cast<long>(header.size())), header);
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
  const ProgramRun r = run({"-a", "-k", "-c", "", "-b", "ynnnnnnnnn", "-p", "3", "8", "product.l1", "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out.afn", "out_0003.el1", "out_0004.el1",
                                                         "out_0007.el1", "product.l1", "skarv.err"}));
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
        const auto block = linesOf(strfmt("Ground Pixel %4d 0 %d\n", m + 1, m % 4) + geolocationOf(m) +
                                   rawPmdBlock());
        for (const std::string& l : block) {
          ASSERT_LT(at, lines.size());
          EXPECT_EQ(lines[at++], l);
        }
      }
    }
    EXPECT_EQ(at, lines.size());
  }
}

}  // namespace
