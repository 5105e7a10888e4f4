// Fuzz target: the fuzzed bytes as the degradation and asymmetric BSDF
// parameter file, read by each of its readers: the version reader of the
// option parser, the degradation reader (whose factors are then asked for a
// few times and wavelengths of every channel) and the reader of the
// asymmetric BSDF parameters, for a product before and one after the
// highest version of the seeds.
#include <cstdint>
#include <string>

#include "calibration/degradation_parameter.h"
#include "fuzz/scratch.h"
#include "product/fcd.h"
#include "support/band.h"
#include "support/utc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratchPath("parameter.txt");
  fuzz::writeFile(path, data, size);
  fuzz::InputLog log;

  float version = 0.0f;
  DegradationParameter__ReadVersion(path.c_str(), &version);

  DegradationParameter parameters{};
  if (DegradationParameter__new(&parameters, path.c_str(), &version) == SUCCESS) {
    // 12 May 1999 and 15 January 2003 (days since 1 January 1950).
    const UTC times[] = {UTC{17663, 43200000}, UTC{19372, 36000000}};
    const double wavelengths[] = {240.0, 400.0, 790.0};
    for (const UTC& t : times)
      for (int channel = 0; channel < NUMBER_OF_CHANNELS; ++channel)
        for (double wavelength : wavelengths) {
          double p = 0.0;
          DegradationParameter__getP(&parameters, channel, wavelength, &t, &p);
        }
  }
  DegradationParameter__delete(&parameters);

  BSDF bsdf{};
  bsdf.Coefficient[2] = 0.5f;
  for (const char* software : {"1.50 ", "9.99 "}) {
    DegradationParameter bsdfParameters{};
    BSDF__LoadAzimuthCorrectionParameters(&bsdfParameters, path.c_str(), bsdf, software);
  }
  return 0;
}
