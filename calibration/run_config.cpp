/*
 * Creates and frees the run configuration and turns a string of calibration letters into its
 * switches.
 */
#include "calibration/run_config.h"

#include <cctype>
#include <new>

Config* Config__new() { return new (std::nothrow) Config{}; }

void Config__delete(Config* config) { delete config; }

int Filter__setCalibration(Config* config, const char* letters, int productType) {
  int* f = config->calibrationFilter;
  // Clearing first makes the letters replace any earlier choice, and an empty string is valid with
  // every switch off. A refused letter ends the scan at once, so "LP" for a sun product returns 0
  // with the leakage switch already on.
  for (int i = 0; i < NUMBER_OF_CALIBRATIONS; ++i) f[i] = 0;
  for (const char* p = letters; *p; ++p) {
    switch (std::toupper(static_cast<unsigned char>(*p))) {
      case 'L': f[CAL_LEAKAGE] = 1; break;
      case 'A': f[CAL_FPA] = 1; break;
      case 'F': f[CAL_FIXED] = 1; break;
      case 'S': f[CAL_STRAYLIGHT] = 1; break;
      case 'N': f[CAL_NORMALIZE] = 1; break;
      case 'P':
        if (productType != PRODUCT_EARTHSHINE) return 0;
        f[CAL_POLARIZATION] = 1;
        break;
      case 'I': f[CAL_INTENSITY] = 1; break;
      case 'B':
        if (productType != PRODUCT_SUN) return 0;
        f[CAL_BSDF] = 1;
        break;
      case 'U': f[CAL_UNIT_CONVERSION] = 1; break;
      default: return 0;
    }
  }
  return 1;
}
