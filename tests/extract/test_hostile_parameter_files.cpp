// Hostile degradation/BSDF parameter files (-e, -f) through the built
// program: numbers that are not finite or beyond single precision, lines and
// files beyond what a parameter file may hold, sources without end and too
// many time ranges. Each ends the run with its reader's FATAL line and exit 1,
// or, read while the options are parsed, rejects the command line; a version
// that does not read is kept. No run writes a nan or an infinity.
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "run_program.h"
#include "tests/calibration/parameter_file.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string P = "skarv";
const std::string DEGRADATION_FAILED =
    "Config 5.7__1745 FATAL Can't calculate Degradation parameters";
const std::string BSDF_FAILED =
    "Config 5.4__1745 FATAL Can't read BSDF azimuth dependancy parameters";
const std::string EXTRACT_FAILED = "Config 5.7__1413 FATAL Can't write Extract Product";
const std::string FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";

// A file every reader accepts: one range over every date of the preset, its
// four channels, T_0, and the asymmetric BSDF parameters of a correction that
// applies to any product version.
const std::string VALID =
    "Version\n1.50\n"
    "Time_range\n01-JAN-1971\n01-JAN-2036\n"
    "Lambda_0\n300\n400\n500\n600\n"
    "Dim\n2 2\n1 2\n2 1\n1 1\n"
    "Channel_1\n1 0.001\n0.0001 0\n"
    "Channel_2\n1.5\n0.25\n"
    "Channel_3\n1 0.5\n"
    "Channel_4\n1\n"
    "T_0\n01-JAN-2000 12:00:00.000\n"
    "highest_BSDF_version\n99\n\n"
    "BSDF_a0\n0.001\n"
    "num_BSDF_a1\n3\n"
    "BSDF_a1\n300 0.01\n500 0.02\n700 0.03\n";
const long VALID_LINES = 38;

// VALID with its one text `from` replaced by `to`.
std::string replaced(const std::string& from, const std::string& to) {
  std::string text = VALID;
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("not in the file: " + from);
  return text.replace(at, from.size(), to);
}

std::string degradationInconsistent(const std::string& what) {
  return "DegradationParameter 5.5__392 FATAL Degradation parameter file inconsistent - " + what;
}

std::string bsdfNotFinite(const std::string& what, const std::string& line) {
  return "BSDF 5.3__83 FATAL Invalid value of " + what +
         " in the asymmetric BSDF parameters, not a finite single-precision number: " + line;
}

std::string bsdfNotRead(const std::string& what) {
  return "BSDF 5.3__80 FATAL Can't read parameters for asymmetric BSDF correction - " + what;
}

// The files too large to write per case: written once, removed at the end.
const char* fileOverTheBound() {
  static const ParameterFileText file = [] {
    std::string text = VALID;
    const std::string comment = "#" + std::string(1022, '-') + "\n";
    while (text.size() <= 16u * 1024 * 1024) text += comment;
    return ParameterFileText(text);
  }();
  return file.path();
}

const char* rangesOverTheBound() {
  static const ParameterFileText file = [] {
    std::string text = "Version\n1.50\nT_0\n01-JAN-2000 12:00:00.000\n";
    for (int i = 0; i < 32768; ++i) text += "Time_range\n01-JAN-1971\n01-JAN-2036\n";
    return ParameterFileText(text);
  }();
  return file.path();
}

struct Hostile {
  std::string name;
  std::string option;  // -e or -f
  // The file the option names: a text written into the run's folder, or a
  // path of its own.
  std::string text;
  std::function<const char*()> path;
  int exitCode;
  // The run's whole log (a rejected command line leaves no log file).
  std::vector<std::string> log;
  // The calibration names of a run that ends well, in the extract file.
  std::string names;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

Hostile refused(std::string name, std::string option, std::string text, std::string line) {
  const std::string& stage = option == "-e" ? DEGRADATION_FAILED : BSDF_FAILED;
  return {std::move(name),
          std::move(option),
          std::move(text),
          {},
          1,
          {std::move(line), stage, EXTRACT_FAILED, FAILED},
          ""};
}

Hostile refusedFrom(std::string name, std::string option, std::function<const char*()> path,
                    std::string line) {
  Hostile h = refused(std::move(name), std::move(option), "", std::move(line));
  h.path = std::move(path);
  return h;
}

// Read while the options are parsed: the command line is rejected with the
// usage alone, before any log exists.
Hostile rejected(std::string name, std::string option, std::string text, const char* path) {
  return {std::move(name),
          std::move(option),
          std::move(text),
          path ? std::function<const char*()>([path] { return path; }) : nullptr,
          4,
          {},
          ""};
}

std::vector<Hostile> hostileFiles() {
  std::vector<Hostile> cases;
  const struct {
    const char* name;
    const char* text;
  } values[] = {{"NaN", "nan"}, {"MinusNaN", "-nan"}, {"Infinity", "inf"}, {"BeyondFloat", "1e39"}};
  for (const auto& v : values) {
    const std::string n = v.name, t = v.text;
    cases.push_back(refused("Lambda0" + n, "-e",
                            replaced("Lambda_0\n300\n", "Lambda_0\n" + t + "\n"),
                            degradationInconsistent("value of Lambda_0 is not a number: " + t)));
    cases.push_back(refused("Matrix" + n, "-e",
                            replaced("Channel_1\n1 0.001\n", "Channel_1\n1 " + t + "\n"),
                            degradationInconsistent("value of Channel_1 is not a number: 1 " + t)));
    cases.push_back(refused("BsdfA0" + n, "-f",
                            replaced("BSDF_a0\n0.001\n", "BSDF_a0\n" + t + "\n"),
                            bsdfNotFinite("BSDF_a0", t)));
    cases.push_back(refused("BsdfA1" + n, "-f", replaced("500 0.02\n", "500 " + t + "\n"),
                            bsdfNotFinite("BSDF_a1 pair 2", "500 " + t)));
    cases.push_back(refused("BsdfA1Wavelength" + n, "-f", replaced("700 0.03\n", t + " 0.03\n"),
                            bsdfNotFinite("BSDF_a1 pair 3", t + " 0.03")));
    cases.push_back(
        refused("HighestVersion" + n, "-f",
                replaced("highest_BSDF_version\n99\n", "highest_BSDF_version\n" + t + "\n"),
                bsdfNotFinite("highest_BSDF_version", t)));
    // The version the option parser reads stays 0; a later one that the
    // degradation reader meets leaves the 1.50 read before it.
    cases.push_back({"FirstVersion" + n,
                     "-f",
                     replaced("Version\n1.50\n", "Version\n" + t + "\n"),
                     {},
                     0,
                     {},
                     "Asym_BSDF_0.00  "});
    cases.push_back({"LaterVersion" + n,
                     "-e",
                     VALID + "Version\n" + t + "\n",
                     {},
                     0,
                     {},
                     "Degradation_1.50  Asym_BSDF_1.50  "});
  }
  const std::string longLine = std::string(70000, 'x') + "\n";
  const std::string afterValid = strfmt("line %ld longer than 65536 characters", VALID_LINES + 1);
  cases.push_back(refused("LineOverTheBoundDegradation", "-e", VALID + longLine,
                          degradationInconsistent(afterValid)));
  cases.push_back(refused("LineOverTheBoundBsdf", "-f", VALID + longLine, bsdfNotRead(afterValid)));
  cases.push_back(refusedFrom("FileOverTheBoundDegradation", "-e", fileOverTheBound,
                              degradationInconsistent("file larger than 16777216 bytes")));
  cases.push_back(refusedFrom("FileOverTheBoundBsdf", "-f", fileOverTheBound,
                              bsdfNotRead("file larger than 16777216 bytes")));
  cases.push_back(refusedFrom("TooManyTimeRanges", "-e", rangesOverTheBound,
                              "DegradationParameter 5.5__394 FATAL Degradation parameter file "
                              "inconsistent - more than 32767 time ranges"));
  cases.push_back(rejected("LineOverTheBoundBeforeTheVersion", "-e", longLine + VALID, nullptr));
  cases.push_back(rejected("EndlessZeros", "-f", "", "/dev/zero"));
  cases.push_back(rejected("EndlessRandomBytes", "-e", "", "/dev/urandom"));
  return cases;
}

// The preset with one ground pixel, written once.
const std::string& product() {
  static const std::string path = [] {
    skarv_test::ProductDesc d = skarv_test::calibrationProduct();
    skarv_test::addMeasurements(d, skarv_test::calibrationMeasurements(d, 1, 0, 0));
    static const TempDir dir;
    const std::string p = (dir / "product.l1").string();
    if (!skarv_test::buildProduct(d).writeFile(p)) std::abort();
    return p;
  }();
  return path;
}

bool holdsNonFinite(const std::string& text) {
  return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

class HostileParameterFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileParameterFile, RefusedOrVersionKept) {
  const Hostile& c = GetParam();
  TempDir dir;
  std::string file = "par.txt";
  if (c.path)
    file = c.path();
  else
    writeFile(dir / file, c.text);
  const ProgramRun r = runProgram(dir.path(), {P, "-k", "-c", "", "-b", "ynnnnnnnnn", "-p", "1",
                                               "1", c.option, file, product(), "out"});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  if (c.exitCode == 4) {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage(P));
    EXPECT_FALSE(fs::exists(dir / "skarv.err")) << "no log is open while the options are parsed";
    return;
  }
  EXPECT_EQ(logSummary(dir / "skarv.err"), c.log);
  EXPECT_FALSE(holdsNonFinite(r.out)) << r.out;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "par.txt" || name == "skarv.err") continue;
    EXPECT_FALSE(holdsNonFinite(readFile(e.path()))) << name;
  }
  if (c.exitCode == 0) {
    const std::string header = "Calibrations Applied\n" + c.names + "\nUnits\n";
    EXPECT_NE(readFile(dir / "out.el1").find(header), std::string::npos) << "the kept version";
    EXPECT_EQ(r.out, extractHeader(c.names, UNITS_NONE));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileParameterFile, testing::ValuesIn(hostileFiles()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
