// Texts of the program as its users see them, written out from the
// program's documentation for comparison.
#pragma once

#include <string>

#include "support/text.h"
#include "support/version.h"

// Builds the strings that a test holds against the program's output: banner, usage text, extract
// header and final error message. extractHeader puts the banner on top and takes one of the names
// lists and one of the units lines below as its arguments. isFatalEnd instead takes a finished
// message apart, because its process id differs from run to run. In the banner, "%-5.5s" fixes the
// version at five characters: "1.2" is padded with two blanks, "10.2.13" is cut to "10.2.".
inline std::string banner() {
  return "/*" + std::string(75, '-') + "*\\\n" +
         strfmt("**  TARN Level 0-to-1 Extracting * Version %-5.5s  **\n", SKARV_VERSION) + "\\*" +
         std::string(75, '-') + "*/\n";
}

// p is the program name as the message shows it, repeated before each of the four synopses. Output
// lines end only at "\n", not where the literals are split. Blanks count in a comparison,
// including the two in "[-x  x_filter]".
inline std::string usage(const std::string& p) {
  return "\nUsage:\n" + p + "\n\t-i [-g] [-q] input_file\nor\n" + p +
         "\n\t[-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] [-c "
         "c_filter]\n\t[-a] [-j] [-d] [-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
         "degradation_par_filename]\n\tinput_file output_file\nor\n" +
         p +
         "\n\t-s [-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] [-c "
         "c_filter]\n\t[-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
         "degradation_par_filename]\n\tinput_file output_file\nor\n" +
         p +
         "\n\t-m [-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] [-c "
         "c_filter]\n\t[-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
         "degradation_par_filename]\n\tinput_file output_file\n\n"
         "\nwhere:\n"
         "i display general product information\n"
         "g display geolocation information\n"
         "q display selected information\n"
         "b extract bands selected (b_filter = \"BBBBBBBBBB\" one \"B\" for band 1A, 1B,\n  2A, "
         "2B, 3, 4, blind 1a, straylight 1a, 1b and 2a, where B='y' or B='n')\n"
         "p extract ground pixels between p1 and p2 (from 1 to number of pixels)\n"
         "r extract ground pixels between corners upper left\n  and lower right (lat long in "
         "degrees)\n"
         "t extract ground pixels between t1 and t2 (format DD-MMM-YYYY_HH:MM:SS.m)\n"
         "c apply the calibration parameters selected (c_filter = \"LAFSNPIU\" for\n  "
         "earthshine, \"LAFSNBIU\" for sun packages or \"LAFSNIU\" for moon packages;\n  where: "
         "L=Leakage, A=FPA, F=Fixed, S=Straylight, N=Normalize, B=BSDF,\n  P=Polarization, "
         "I=Intensity, U=Unit_Conversion)\n"
         "x extract specific ground pixels (x_filter = \"XXXX\" one \"X\" for east,\n  center, "
         "west and back scan pixel, where X='y' or X='n')\n"
         "a compute albedos instead of radiances\n"
         "j correct radiance jumps\n"
         "d divide (split) output creating one file for each ground pixel\n  containing the sun- "
         "and earthshine-spectrum\n"
         "n divide (split) output creating one file without sun\n  spectrum for each ground pixel "
         "plus only one file with sun spectrum\n"
         "w write the calibration data records (FCD and PCDs) in a file\n"
         "s extract sun packages\n"
         "m extract moon packages\n"
         "e instrument degradation plus BSDF asymetric azimuth dependancy correction\n"
         "f BSDF asymetric azimuth dependancy correction\n"
         "k switch off X-correlation (default is on)\n";
}

constexpr const char* UNITS_NONE = "Wavelength [-], Irradiance [-], Radiance [-]";
// Differs from UNITS_WATT only in the last column, where the ratio has no unit.
constexpr const char* UNITS_ALBEDO = "Wavelength [nm], Irradiance [mW/m^2.nm], Albedo [-]";
// Areas are in cm^2 here but in m^2 in UNITS_WATT.
constexpr const char* UNITS_PHOTON =
    "Wavelength [nm], Irradiance [photons/s.cm^2.nm], Radiance [photons/s.sr.cm^2.nm]";
constexpr const char* UNITS_WATT =
    "Wavelength [nm], Irradiance [mW/m^2.nm], Radiance [mW/sr.m^2.nm]";

// The extract header with its names line (each name with its blank) and
// units line.
inline std::string extractHeader(const std::string& names, const std::string& units) {
  // Line breaks are added here, so both arguments come without one; empty names leave an empty
  // line above "Units".
  return banner() + "Calibrations Applied\n" + names + "\nUnits\n" + units + "\n";
}

// The names follow the letter order of the usage text's c_filter, with Cross-Correlation last. The
// closing blank belongs to the expected line.
constexpr const char* EARTHSHINE_NAMES =
    "Leakage FPA Fixed Straylight Normalize Polarization Intensity Unit_Conversion "
    "Cross-Correlation ";
// BSDF stands where the earthshine list has Polarization; FPA and Unit_Conversion are not named.
constexpr const char* SUN_NAMES =
    "Leakage Fixed Straylight Normalize BSDF Intensity Cross-Correlation ";
// Neither BSDF nor Polarization, but Unit_Conversion is listed.
constexpr const char* MOON_NAMES =
    "Leakage Fixed Straylight Normalize Intensity Unit_Conversion Cross-Correlation ";

// True when err is the final message of a failed run whose log is `log`,
// whatever its process id.
inline bool isFatalEnd(const std::string& err, const std::string& log = "skarv.err") {
  const std::string head =
      "FATAL problems found during the execution. See the messages in the log file '" + log +
      "' (Pid ";
  const std::string tail = ") for a detailed description\n";
  // The size test comes first: it keeps the subtraction from wrapping below zero, and its "<="
  // demands at least one character between head and tail. An empty id would otherwise pass the
  // digit check below.
  if (err.size() <= head.size() + tail.size() || err.compare(0, head.size(), head) != 0 ||
      err.compare(err.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  // With id 4711, err is four characters longer than head and tail together, and those four are
  // cut out.
  const std::string pid = err.substr(head.size(), err.size() - head.size() - tail.size());
  // npos means that nothing but digits was found; "47a1" gives position 2 and so false.
  return pid.find_first_not_of("0123456789") == std::string::npos;
}
