// Fuzz target: the fuzzed bytes as the words of a command line (separated by
// zero bytes, after the program name), parsed as the program parses them;
// an accepted command line then gives its product type and the extract
// header of the run. The parameter file named with -e or -f is read from the
// scratch folder, which holds a valid one named "p".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extract/config.h"
#include "extract/extract_header.h"
#include "extract/options.h"
#include "fuzz/scratch.h"

namespace {

// More words than any command line of the program takes.
constexpr size_t MAX_WORDS = 40;

const char PARAMETER_FILE[] =
    "Degradation parameters\n"
    "Version\n"
    "2.1\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeFile(fuzz::scratchPath("p"), reinterpret_cast<const uint8_t*>(PARAMETER_FILE),
                  sizeof PARAMETER_FILE - 1);
  if (chdir(fuzz::scratchDir().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"skarv"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start <= text.size() && words.size() < MAX_WORDS;) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  fuzz::InputLog log;
  ConfigPtr config(Config__new());
  if (!config) std::abort();
  if (Filter__parseUserParameters(config.get(), &config->ProductType,
                                  static_cast<int>(words.size()), argv.data()) == SUCCESS) {
    int type = PRODUCT_ILLEGAL;
    Filter__getProductType(config.get(), &type);
    Filter__writeExtractHeader(config.get(), fuzz::sink(), config->ProductType);
  }
  return 0;
}
