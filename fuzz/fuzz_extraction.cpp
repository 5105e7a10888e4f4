// Fuzz target: the fuzzed bytes as a Level 1 product file, extracted as a
// whole run of the program would extract it, under a few fixed command
// lines: earthshine with every calibration step, sun with the degradation
// and the asymmetric BSDF correction of a fixed parameter file, moon, and
// earthshine with -d, -q and -w. The outputs go to a scratch folder emptied
// before each run, the log to the scratch log of the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/config.h"
#include "extract/driver.h"
#include "extract/options.h"
#include "fuzz/scratch.h"
#include "support/band.h"

namespace {

// The parameter file of the sun runs: one time range around the seeds'
// measurements (January 2003) and a highest BSDF version above theirs, so
// both corrections are applied.
const char PARAMETER_FILE[] =
    "Version\n"
    "2.10\n"
    "T_0\n"
    "03-JUL-1995 12:01:21.445\n"
    "Time_range\n"
    "01-JAN-1996\n"
    "31-DEC-2010\n"
    "Lambda_0\n"
    "300.0\n400.0\n550.0\n700.0\n"
    "Dim\n"
    "2 1\n2 1\n2 1\n2 1\n"
    "Channel_1\n1.0 -0.0001\n"
    "Channel_2\n1.0 -0.0001\n"
    "Channel_3\n1.0 -0.0001\n"
    "Channel_4\n1.0 -0.0001\n"
    "highest_BSDF_version\n"
    "9.99\n"
    "9.99\n"
    "\n"
    "BSDF_a0\n"
    "0.01\n"
    "num_BSDF_a1\n"
    "3\n"
    "BSDF_a1\n"
    "250.0 0.1\n"
    "500.0 0.2\n"
    "790.0 0.3\n";

// The option words before the input and output names; "PAR" stands for the
// parameter file.
const std::vector<std::vector<const char*>> OPTION_SETS = {
    {"-c", "LAFSNPIU", "-j"},
    {"-s", "-c", "LAFSNIBU", "-e", "PAR"},
    {"-s", "-f", "PAR"},
    {"-m"},
    {"-d"},
    {"-q"},
    {"-w"},
};

// Closes what a failed run leaves open in its configuration (a run that
// succeeds has closed its side files; the product stays open in both).
void closeStreams(Config* config) {
  for (FILE** stream : {&config->Level_1_ProductStream, &config->FCD_DumpStream,
                        &config->xCD_DumpStream, &config->QA_Stream}) {
    if (*stream) std::fclose(*stream);
    *stream = nullptr;
  }
}

// One run of the program on the product under an option set, from a fresh
// configuration and an empty output folder.
void extract(const std::vector<const char*>& options, const std::string& productName,
             const std::string& parameterName, const std::string& outputFolder) {
  std::error_code error;
  std::filesystem::remove_all(outputFolder, error);
  if (!std::filesystem::create_directory(outputFolder, error)) std::abort();
  const std::string outputName = outputFolder + "/out";

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("skarv"));
  for (const char* word : options)
    argv.push_back(const_cast<char*>(std::string(word) == "PAR" ? parameterName.c_str() : word));
  argv.push_back(const_cast<char*>(productName.c_str()));
  argv.push_back(const_cast<char*>(outputName.c_str()));
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  ConfigPtr config(Config__new());
  if (!config) std::abort();
  if (Filter__parseUserParameters(config.get(), &config->ProductType, argc, argv.data()) !=
      SUCCESS) {
    std::fputs("fuzz_extraction: an option set of the target is refused\n", stderr);
    std::abort();
  }
  // The bands of a run, as the program's entry sets them.
  config->SDR_StartBand = BAND_1A;
  config->SDR_EndBand = BAND_4;
  config->StartBand = BAND_1A;
  config->EndBand = STRAYLIGHT_2A;
  Config__extract(config.get(), 1, LOOP_FLAGS_AT_START);
  closeStreams(config.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string productName = fuzz::scratchPath("product.l1");
  static const std::string parameterName = [] {
    const std::string name = fuzz::scratchPath("parameter.txt");
    fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(PARAMETER_FILE),
                    sizeof PARAMETER_FILE - 1);
    return name;
  }();
  static const std::string outputFolder = fuzz::scratchPath("out");
  fuzz::writeFile(productName, data, size);
  fuzz::InputLog log;
  for (const auto& options : OPTION_SETS)
    extract(options, productName, parameterName, outputFolder);
  return 0;
}
