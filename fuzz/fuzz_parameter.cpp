// Fuzz target: the fuzzed bytes as the degradation and asymmetric BSDF
// parameter file, read by each of its readers.
#include <cstdint>
#include <string>

#include "calibration/degradation_parameter.h"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratchPath("parameter.txt");
  fuzz::writeFile(path, data, size);
  fuzz::InputLog log;

  float version = 0.0f;
  DegradationParameter__ReadVersion(path.c_str());
  DegradationParameter__GetVersion(&version);
  return 0;
}
