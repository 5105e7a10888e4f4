// Writes the seed corpora of the fuzz targets into FOLDER/product,
// FOLDER/extraction, FOLDER/options and FOLDER/parameter: small valid
// products of each kind made by the test product builder (and a few damaged
// ones), small products of the builder's calibration preset with their band
// data, command lines of every form of the usage, and small parameter files.
//
//   fuzz_write_seeds FOLDER
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/damage.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/sample_product.h"

namespace fs = std::filesystem;
using namespace skarv_test;

namespace {

bool writeBytes(const fs::path& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool writeText(const fs::path& path, const std::string& text) {
  return writeBytes(path, Bytes(text.begin(), text.end()));
}

// The sample product kept small: one set of each counted array of the fixed
// calibration data, its per-pixel arrays zero (so the files compress to
// little in the repository), and the band data blocks left out unless asked
// for (the static read and the selection only place them).
ProductDesc seedProduct(int nEarth, int nSun, int nMoon, bool withBands) {
  ProductDesc p = sampleProduct(nEarth, nSun, nMoon);
  FixedCalibrationDesc& f = p.fcd;
  f.leakage.resize(1);
  f.keyData.resize(1);
  f.spectral.resize(1);
  f.spectralCalibrationIndex = 0;
  p.sph.references.resize(1);
  for (std::vector<float>* row :
       {&f.responseF2SMDep, &f.pixelGain, &f.instrumentResponse, &f.sunMeanReference,
        &f.sunMeanReferenceError, &f.leakage[0].darkCurrent, &f.keyData[0].etaOmega,
        &f.keyData[0].radianceResponse})
    std::fill(row->begin(), row->end(), 0.0f);
  if (!withBands)
    for (RegionDesc& band : p.bands) band.records.clear();
  return p;
}

// A command line as the target reads it: the words after the program name,
// each ended by a zero byte.
std::string commandLine(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += '\0';
    text += words[i];
  }
  return text;
}

const char* const PARAMETER_FILES[] = {
    // Degradation and asymmetric BSDF parameters, one time range.
    "Degradation and BSDF parameters\n"
    "Version\n"
    "2.10\n"
    "T_0\n"
    "03-JUL-1995 12:01:21.445\n"
    "Time_range\n"
    "01-JAN-1996\n"
    "31-DEC-2010\n"
    "Lambda_0\n"
    "300.0\n"
    "400.0\n"
    "550.0\n"
    "700.0\n"
    "Dim\n"
    "2 2\n"
    "1 1\n"
    "3 1\n"
    "1 2\n"
    "Channel_1\n"
    "1.0 -0.0001\n"
    "0.001 0.0\n"
    "Channel_2\n"
    "1.0\n"
    "Channel_3\n"
    "1.0 0.0 0.0\n"
    "Channel_4\n"
    "1.0\n"
    "0.0002\n"
    "highest_BSDF_version\n"
    "2.0\n"
    "2.5\n"
    "\n"
    "BSDF_a0\n"
    "0.01\n"
    "num_BSDF_a1\n"
    "3\n"
    "BSDF_a1\n"
    "250.0 0.1\n"
    "500.0 0.2\n"
    "790.0 0.3\n",
    // Two time ranges with tabs between the numbers.
    "Version\n"
    "1.5\n"
    "T_0\n"
    "03-JUL-1995 12:01:21.445\n"
    "Time_range\n"
    "01-JAN-1996\n"
    "31-DEC-2002\n"
    "Lambda_0\n"
    "300\n400\n550\n700\n"
    "Dim\n"
    "1 1\n1 1\n1 1\n1 1\n"
    "Channel_1\n1\n"
    "Channel_2\n1\n"
    "Channel_3\n1\n"
    "Channel_4\n1\n"
    "Time_range\n"
    "01-JAN-2003\n"
    "31-DEC-2012\n"
    "Lambda_0\n"
    "300\n400\n550\n700\n"
    "Dim\n"
    "2 1\n2 1\n2 1\n2 1\n"
    "Channel_1\n1\t0.5\n"
    "Channel_2\n1\t0.5\n"
    "Channel_3\n1\t0.5\n"
    "Channel_4\n1\t0.5\n",
    // The version only.
    "Version\n3.0\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "fuzz_write_seeds");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  for (const char* sub : {"product", "extraction", "options", "parameter"})
    fs::create_directories(root / sub, error);
  bool ok = !error;

  struct Seed {
    const char* name;
    int earth, sun, moon;
    bool bands;
  };
  const Seed seeds[] = {
      {"complete", 4, 1, 1, true}, {"earthshine", 12, 0, 0, false}, {"sun", 0, 3, 0, false},
      {"moon", 0, 0, 3, false},    {"static_only", 0, 0, 0, false}, {"all_kinds", 8, 2, 2, false},
  };
  for (const Seed& s : seeds)
    ok = ok && writeBytes(root / "product" / s.name,
                          buildProduct(seedProduct(s.earth, s.sun, s.moon, s.bands)).bytes);
  // Damaged products, the same on every run.
  for (uint64_t k = 1; k <= 3; ++k) {
    BuiltProduct built = buildProduct(seedProduct(8, 2, 2, false));
    Dice dice{k};
    damageStaticPart(built, dice);
    ok = ok && writeBytes(root / "product" / ("damaged_static_" + std::to_string(k)), built.bytes);
  }
  for (uint64_t k = 1; k <= 3; ++k) {
    BuiltProduct built = buildProduct(seedProduct(8, 2, 2, false));
    Dice dice{100 + k};
    damageMeasurements(built.bytes, built.at, 8, dice);
    ok = ok && writeBytes(root / "product" / ("damaged_records_" + std::to_string(k)), built.bytes);
  }

  // Whole products to extract: the calibration preset with a few
  // measurements of each kind, so that a run is short.
  const Seed presets[] = {
      {"earthshine", 3, 0, 0, true},
      {"sun", 0, 2, 0, true},
      {"moon", 0, 0, 2, true},
      {"all_kinds", 2, 1, 1, true},
  };
  for (const Seed& s : presets) {
    ProductDesc d = calibrationProduct();
    addMeasurements(d, calibrationMeasurements(d, s.earth, s.sun, s.moon));
    ok = ok && writeBytes(root / "extraction" / s.name, buildProduct(d).bytes);
  }

  const std::vector<std::vector<std::string>> lines = {
      {"-i", "in.l1"},
      {"-g", "-p", "1", "8", "in.l1"},
      {"-g", "-r", "60", "-10", "40", "30", "in.l1"},
      {"-c", "LAFSNPIU", "-b", "YYYYYYNNNN", "-x", "YNYN", "-j", "-p", "1", "20", "in.l1", "out"},
      {"-a", "-t", "15-JAN-2003_10:00:00", "15-JAN-2003_10:05:00.25", "-k", "in.l1", "out"},
      {"-d", "-w", "-e", "p", "-q", "41", "600", "10", "in.l1", "out"},
      {"-n", "-f", "p", "-h", "in.l1", "-"},
      {"-s", "-c", "LFSNBI", "-e", "p", "-p", "1", "2", "in.l1", "out"},
      {"-m", "-x", "NNNY", "-t", "15-JAN-2003_08:00:00.5", "16-JAN-2003_08:00:00", "in.l1", "out"},
      {"-ks", "-qw", "in.l1", "out"},
  };
  for (size_t i = 0; i < lines.size(); ++i)
    ok = ok &&
         writeText(root / "options" / ("line_" + std::to_string(i + 1)), commandLine(lines[i]));

  for (size_t i = 0; i < std::size(PARAMETER_FILES); ++i)
    ok =
        ok && writeText(root / "parameter" / ("file_" + std::to_string(i + 1)), PARAMETER_FILES[i]);

  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
