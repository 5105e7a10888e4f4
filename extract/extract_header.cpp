/*
 * Writes the banner and the header that names the applied calibrations and the units that result
 * from them. Filter__writeExtractHeader prints the banner first, then the calibration names, then
 * the line chosen by unitsLine from the same filter flags.
 */
#include "extract/extract_header.h"

const char* PhotonUnits__Get() {
  return "Wavelength [nm], Irradiance [photons/s.cm^2.nm], Radiance [photons/s.sr.cm^2.nm]";
}

const char* WattUnits__Get() {
  return "Wavelength [nm], Irradiance [mW/m^2.nm], Radiance [mW/sr.m^2.nm]";
}

FunctionStatus Filter__writeORLA_Header(FILE* s) {
  fputs("/*---------------------------------------------------------------------------*\\\n", s);
  // The format pads or cuts the version to exactly five characters, which keeps the banner line's
  // length fixed.
  fprintf(s, "**  TARN Level 0-to-1 Extracting * Version %-5.5s  **\n", SKARV_VERSION);
  fputs("\\*---------------------------------------------------------------------------*/\n", s);
  return ferror(s) ? FATAL : SUCCESS;
}

namespace {

// Units are named only when the steps they depend on are switched on; polarization counts for
// earthshine and BSDF for sun, while moon needs neither. FPA has no influence.
const char* unitsLine(const Config* c, int productType) {
  const int* f = c->calibrationFilter;
  const char* none = "Wavelength [-], Irradiance [-], Radiance [-]";
  if (!f[CAL_LEAKAGE] || !f[CAL_FIXED] || !f[CAL_STRAYLIGHT]) return none;
  if (!f[CAL_NORMALIZE] || !f[CAL_INTENSITY]) return none;
  if (productType == PRODUCT_EARTHSHINE && !f[CAL_POLARIZATION]) return none;
  if (productType == PRODUCT_SUN && !f[CAL_BSDF]) return none;
  // Tested before the unit conversion, so an albedo run shows this line whether or not that step
  // is on.
  if (c->albedoFlag) return "Wavelength [nm], Irradiance [mW/m^2.nm], Albedo [-]";
  if (f[CAL_UNIT_CONVERSION]) return PhotonUnits__Get();
  return WattUnits__Get();
}

}  // namespace

FunctionStatus Filter__writeExtractHeader(const Config* c, FILE* s, int productType) {
  // The result can be dropped because the ferror at the end still sees a failure of the banner.
  Filter__writeORLA_Header(s);
  fputs("Calibrations Applied\n", s);
  // The names follow the order of the calibration sequence, where BSDF comes
  // before Intensity.
  static const struct {
    int index;
    const char* word;
  } names[] = {{CAL_LEAKAGE, "Leakage "},
               {CAL_FPA, "FPA "},
               {CAL_FIXED, "Fixed "},
               {CAL_STRAYLIGHT, "Straylight "},
               {CAL_NORMALIZE, "Normalize "},
               {CAL_POLARIZATION, "Polarization "},
               {CAL_BSDF, "BSDF "},
               {CAL_INTENSITY, "Intensity "},
               {CAL_UNIT_CONVERSION, "Unit_Conversion "}};
  for (const auto& n : names)
    if (c->calibrationFilter[n.index]) fputs(n.word, s);
  if (c->radianceJumpFlag) fputs("Radiance_Jump_Correction ", s);
  if (c->xCorrelationFlag) fputs("Cross-Correlation ", s);
  const double version = c->degradation_par_version;
  // Version 1.2 prints as "1.20" padded to five characters. The extraction loop loads the
  // parameter file before it builds this header, so a denied BSDF correction has its flag at 0 and
  // is not listed.
  if (c->correctDegradationFlag == 1) fprintf(s, "Degradation_%-5.2f ", version);
  if (c->correct_BSDF_Flag == 1) fprintf(s, "Asym_BSDF_%-5.2f ", version);
  fputs("\nUnits\n", s);
  fputs(unitsLine(c, productType), s);
  fputs("\n", s);
  return ferror(s) ? FATAL : SUCCESS;
}
