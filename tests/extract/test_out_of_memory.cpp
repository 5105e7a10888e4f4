// Runs that run out of memory: the program, with an operator new that
// refuses one allocation (refused_allocation.cpp), on a preset product with
// a degradation parameter file and a long integration. Each refusal ends the
// run FATAL with a line of the memory kind first and the usual chain after
// it, exit code 1 and the files written so far left as they were (the
// numerical library's own vectors and matrices end the process at once with
// -1, by that library's convention); only the output buffer may be refused
// without harm, the run then writes the same files. Never a signal, never a
// run that succeeds with a file cut short.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/degradation_parameter.h"
#include "calibration/edr.h"
#include "calibration/kurucz.h"
#include "expected_texts.h"
#include "product/pixel_par.h"
#include "run_program.h"
#include "support/band.h"
#include "tests/extract/refused_allocation.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/spectral_sets.h"

namespace fs = std::filesystem;

namespace {

const std::string MEMORY =
    "skarv 5.7__2290 FATAL Can't allocate memory for the extraction: memory ran out";
const std::string EXTRACT_FAILED = "Config 5.7__1413 FATAL Can't write Extract Product";
const std::string FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";
const std::string MEMORY_KIND = "Can't allocate memory ";
const std::string NUMERICAL_VECTOR =
    "vector 5.1_44 FATAL Can't allocate memory for a vector object";
const std::string NUMERICAL_MATRIX =
    "matrix 5.1_45 FATAL Can't allocate memory for a matrix object";

// Three time ranges, the product's day in the second; every factor 1. The
// asymmetric BSDF correction applies up to the product's version.
std::string parameterFile() {
  std::string text = "Version\n2.0\n";
  const char* const ranges[3][2] = {{"01-JAN-1971", "31-DEC-1989"},
                                    {"01-JAN-1990", "31-DEC-2009"},
                                    {"01-JAN-2010", "01-JAN-2036"}};
  for (const auto& r : ranges)
    text += std::string("Time_range\n") + r[0] + "\n" + r[1] +
            "\nLambda_0\n300\n400\n500\n600\nDim\n1 1\n1 1\n1 1\n1 1\n"
            "Channel_1\n1\nChannel_2\n1\nChannel_3\n1\nChannel_4\n1\n";
  text +=
      "T_0\n01-JAN-2000 "
      "12:00:00.000\nhighest_BSDF_version\n2.21\n\nBSDF_a0\n0.001\nnum_BSDF_a1\n3\n"
      "BSDF_a1\n300 0.01\n500 0.02\n700 0.03\n";
  return text;
}

// The sample product, whose solar spectrum the cross-correlation calibrates,
// with six ground pixels whose band 1a integrates 6 s, so that the fifth is
// preceded by a history of three.
// With measurementSet 1 the second spectral set is a copy of the fixed
// data's and every measurement names it, so that the measurement's grid is
// made by its reading.
skarv_test::BuiltProduct product(int16_t measurementSet = 0) {
  skarv_test::ProductDesc d = skarv_test::smallProduct();
  skarv_test::SpectralDesc& fixedSet =
      d.fcd.spectral.at(static_cast<size_t>(d.fcd.spectralCalibrationIndex));
  std::memcpy(fixedSet.coefficient, skarv_test::TABLE_SPECTRAL_SET, sizeof fixedSet.coefficient);
  if (measurementSet != 0) d.fcd.spectral.at(static_cast<size_t>(measurementSet)) = fixedSet;
  skarv_test::setRealisticSunReference(d, skarv_test::SAMPLE_SUN_SHIFT_NM);
  skarv_test::MeasurementSet set = skarv_test::sampleMeasurements(d, 6, 0, 0);
  for (auto& r : set.bands[BAND_1A]) r.integrationTime = 64;
  for (auto& r : set.pcd) r.spectralIndex = measurementSet;
  skarv_test::addMeasurements(d, set);
  return skarv_test::buildProduct(d);
}

const std::vector<std::string> ARGS = {"skarv", "-e", "par.txt",    "-p",
                                       "5",     "5",  "product.l1", "out"};
constexpr size_t HISTORY_RECORDS = 3;

// The extract header of the run: every default step of earthshine, the
// degradation and the asymmetric correction of the file's version.
std::string header() {
  return extractHeader(std::string(EARTHSHINE_NAMES) + "Degradation_2.00  Asym_BSDF_2.00  ",
                       UNITS_PHOTON);
}

struct Outcome {
  ProgramRun run;
  std::vector<std::string> log;              // module, id, status, description
  std::string firstSystem;                   // of the first log line
  std::map<std::string, std::string> files;  // the run's own files, by name
  std::vector<std::string> large;            // the program's allocation list
};

// One run in a folder of its own; refused names the refused allocation
// (0: none) among those of exactly size bytes (0: among the large ones).
Outcome runRefusing(long refused, size_t size = 0, int16_t measurementSet = 0) {
  static const skarv_test::BuiltProduct products[2] = {product(0), product(1)};
  const skarv_test::BuiltProduct& built = products[measurementSet];
  TempDir dir;
  TempDir capture;
  EXPECT_TRUE(built.writeFile((dir / "product.l1").string()));
  writeFile(dir / "par.txt", parameterFile());
  const fs::path list = capture / "allocations";
  setenv(ALLOCATION_LIST_VARIABLE, list.c_str(), 1);
  if (refused > 0) setenv(REFUSED_ALLOCATION_VARIABLE, std::to_string(refused).c_str(), 1);
  if (size > 0) setenv(REFUSED_SIZE_VARIABLE, std::to_string(size).c_str(), 1);
  Outcome o;
  o.run = runProgram(dir.path(), ARGS);
  unsetenv(ALLOCATION_LIST_VARIABLE);
  unsetenv(REFUSED_ALLOCATION_VARIABLE);
  unsetenv(REFUSED_SIZE_VARIABLE);
  o.log = logSummary(dir / "skarv.err");
  const auto lines = skarv_test::readLog((dir / "skarv.err").string());
  if (!lines.empty()) o.firstSystem = lines.front().system;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "product.l1" && name != "par.txt" && name != "skarv.err")
      o.files[name] = readFile(e.path());
  }
  std::istringstream in(readFile(list));
  for (std::string line; std::getline(in, line);) o.large.push_back(line);
  return o;
}

const Outcome& reference() {
  static const Outcome o = runRefusing(0);
  return o;
}

// What every refused run must show: the same files as without refusal and
// no line, or a FATAL chain that begins with the memory kind and ends the
// run's way, exit code 1 and only files that the whole run writes too,
// each as far as it got.
void expectSoundEnd(const Outcome& o, const std::string& what) {
  const Outcome& ref = reference();
  EXPECT_EQ(ref.run.out.compare(0, o.run.out.size(), o.run.out), 0) << what << ": standard output";
  if (o.run.exitCode == 0) {
    EXPECT_EQ(o.log, std::vector<std::string>{}) << what;
    EXPECT_EQ(o.files, ref.files) << what;
    return;
  }
  ASSERT_FALSE(o.log.empty()) << what;
  EXPECT_NE(o.log.front().find(" FATAL " + MEMORY_KIND), std::string::npos)
      << what << ": " << o.log.front();
  if (o.run.exitCode == 255) {
    // The numerical library ends the process at once, with -1, when its
    // vectors and matrices get no memory.
    EXPECT_TRUE(o.log == std::vector<std::string>{NUMERICAL_VECTOR} ||
                o.log == std::vector<std::string>{NUMERICAL_MATRIX})
        << what << ": " << testing::PrintToString(o.log);
  } else {
    ASSERT_EQ(o.run.exitCode, 1) << what << ": " << o.run.err;
    EXPECT_EQ(o.log.back(), FAILED) << what;
    EXPECT_TRUE(isFatalEnd(o.run.err)) << what << ": " << o.run.err;
  }
  for (const auto& [name, text] : o.files) {
    const auto whole = ref.files.find(name);
    ASSERT_NE(whole, ref.files.end()) << what << ": " << name;
    EXPECT_EQ(whole->second.compare(0, text.size(), text), 0)
        << what << ": " << name << " is not a part of it";
  }
}

TEST(OutOfMemory, TheRunWithoutRefusalSucceeds) {
  const Outcome& ref = reference();
  ASSERT_EQ(ref.run.exitCode, 0) << ref.run.err;
  EXPECT_EQ(ref.log, std::vector<std::string>{});
  EXPECT_EQ(ref.run.out, header());
  ASSERT_EQ(ref.files.count("out.el1"), 1u);
  EXPECT_EQ(ref.files.at("out.el1").compare(0, header().size(), header()), 0);
}

// Each big block, refused, with the lines of its own reader or of the
// extraction, which the memory line begins when no reader looks for it.
struct Refusal {
  const char* name;
  size_t size;
  long ordinal;                  // among the allocations of this size
  std::vector<std::string> log;  // empty: the run succeeds unchanged
};

const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> all = {
      // The file keeps the buffer of its stream.
      {"OutputBuffer", 1 << 20, 1, {}},
      // The spectrum of the measurements, one record for the whole loop.
      {"MeasurementSpectrum", sizeof(EDR), 1, {MEMORY, FAILED}},
      // The wavelength rows of the solar spectrum take the first block of a
      // grid's size, the product's one grid the second.
      {"Grid",
       DETECTOR_PIXELS * sizeof(float),
       2,
       {"skarv 5.2__85 FATAL Can't allocate memory for Grids", EXTRACT_FAILED, FAILED}},
      // The ranges double their room: the third range needs room for four.
      {"ParameterFileRanges", 4 * sizeof(DegradationTimeRange), 1, {MEMORY, FAILED}},
      // The reference spectrum of the first cross-correlation window it
      // copies in this size.
      {"CrossCorrelationSpectra",
       static_cast<size_t>(n_kurucz[3]) * sizeof(float),
       1,
       {"SDR 5.3__446 FATAL Can't allocate memory for the cross-correlation spectra",
        EXTRACT_FAILED, FAILED}},
      {"History",
       HISTORY_RECORDS * sizeof(PixelPar),
       1,
       {"EDR 5.3__2049 FATAL Can't allocate memory PixelPar_s in Get_PCD_History",
        "EDR 5.3__950 FATAL Can't read Geolocations of Band",
        "EDR 5.3__598 FATAL Can't read spectrum from level 1 product",
        "Config 5.7__2135 FATAL Cannot process EDR in extract level 1 product", EXTRACT_FAILED,
        FAILED}},
      // The header's text, taken whole from its stream when the stream is
      // closed, into room for it and its terminator.
      {"HeaderText",
       header().size() + 1,
       1,
       {MEMORY, "Config 5.7__1923 FATAL Can't write Extract Header in extract level 1 product",
        EXTRACT_FAILED, FAILED}},
      // The solar spectrum's text, which doubles its room as it grows, when
      // it passes 128 KiB.
      {"SolarSpectrumText",
       (1 << 17) + 1,
       1,
       {MEMORY, "SDR 5.3__684 FATAL Can't write SDR into exract level 1 file",
        "Config 5.7__1989 FATAL Can't write SDR in extract level 1 product", EXTRACT_FAILED,
        FAILED}},
  };
  return all;
}

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedBlock : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedBlock, EndsWithItsLines) {
  const Refusal& c = GetParam();
  const Outcome o = runRefusing(c.ordinal, c.size);
  // The refusal took place.
  EXPECT_NE(std::find(o.large.begin(), o.large.end(), std::to_string(c.size) + " refused"),
            o.large.end());
  EXPECT_EQ(o.log, c.log);
  EXPECT_EQ(o.run.exitCode, c.log.empty() ? 0 : 1) << o.run.err;
  if (!c.log.empty() && c.log.front() == MEMORY) {
    EXPECT_EQ(o.firstSystem, "EXTRACT_DATA");
  }
  expectSoundEnd(o, c.name);
}

INSTANTIATE_TEST_SUITE_P(Runs, RefusedBlock, testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// The transform library ends the process itself when it has no memory; the
// run's FATAL end comes first, with no message of the library's own.
TEST(OutOfMemory, TheTransformLibraryWithoutMemoryEndsTheRunFatal) {
  setenv(REFUSED_TRANSFORM_VARIABLE, "1", 1);
  const Outcome o = runRefusing(0);
  unsetenv(REFUSED_TRANSFORM_VARIABLE);
  EXPECT_EQ(o.log, (std::vector<std::string>{MEMORY, FAILED}));
  EXPECT_EQ(o.firstSystem, "EXTRACT_DATA");
  EXPECT_EQ(o.run.exitCode, 1);
  EXPECT_TRUE(isFatalEnd(o.run.err)) << o.run.err;
  expectSoundEnd(o, "transform library");
}

// The grid of a set that only a measurement names is made by the
// measurement's reading; refused, it ends the run with the grids' line and
// the loop's, and no line of the reading. Each block of a grid's size is
// refused in turn: only that grid gives this chain.
TEST(OutOfMemory, TheGridOfAMeasurementsSetEndsWithTheGridsLineAndTheLoops) {
  const Outcome whole = runRefusing(0, 0, 1);
  ASSERT_EQ(whole.run.exitCode, 0) << whole.run.err;
  EXPECT_EQ(whole.log, std::vector<std::string>{});
  const std::string gridSize = std::to_string(DETECTOR_PIXELS * sizeof(float));
  const long blocks = std::count(whole.large.begin(), whole.large.end(), gridSize);
  const std::vector<std::string> chain = {
      "skarv 5.2__85 FATAL Can't allocate memory for Grids",
      "Config 5.7__2135 FATAL Cannot process EDR in extract level 1 product", EXTRACT_FAILED,
      FAILED};
  int found = 0;
  for (long k = 1; k <= blocks; ++k) {
    const Outcome o = runRefusing(k, DETECTOR_PIXELS * sizeof(float), 1);
    if (o.log == chain) ++found;
  }
  EXPECT_EQ(found, 1);
}

// Every large allocation of the run, refused in turn.
TEST(OutOfMemory, EveryLargeAllocationRefusedInTurnEndsSoundly) {
  const std::vector<std::string>& sizes = reference().large;
  ASSERT_GE(sizes.size(), 8u);
  std::set<std::string> firstLines;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Outcome o = runRefusing(static_cast<long>(i + 1));
    const std::string what = "allocation " + std::to_string(i + 1) + " of " + sizes[i] + " bytes";
    ASSERT_EQ(o.large.size() > i ? o.large[i] : "", sizes[i] + " refused") << what;
    expectSoundEnd(o, what);
    if (!o.log.empty()) firstLines.insert(o.log.front());
  }
  // The blocks of the run's work, of the grids, of the cross-correlation
  // and of the fit in its windows are among them.
  EXPECT_EQ(firstLines,
            (std::set<std::string>{
                MEMORY, "skarv 5.2__85 FATAL Can't allocate memory for Grids",
                "SDR 5.3__446 FATAL Can't allocate memory for the cross-correlation spectra",
                NUMERICAL_MATRIX}));
}

}  // namespace
