// The command line as a user meets it: the built program run in a directory
// of its own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "run_program.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/product_builder.h"
#include "tests/testsupport/sample_product.h"

namespace fs = std::filesystem;

namespace {

// The program path as typed, handed to the run as args[0]. Messages, usage text and log file name
// follow from it, so the expected texts in the tests are built from P too. The tables below copy
// these strings while they are initialised, so the constants must stay above them.
const std::string P = "skarv";
// T1 lies a tenth of a second before T2. Passing T2 first therefore breaks the time order by the
// smallest step that one fraction digit can show, while T1 given twice is an accepted range.
const std::string T1 = "05-JAN-2004_13:45:10.5";
const std::string T2 = "05-JAN-2004_13:45:10.6";

// Files every run finds in its directory.
void addFixtures(const TempDir& dir) {
  // The 1.5 after the Version line comes back in the extract header as "Degradation_1.50" or
  // "Asym_BSDF_1.50".
  writeFile(dir / "par.txt", "Version\n1.5\nTime_range\n");
  // Without a Version line the file is still accepted and the header shows version 0.00.
  writeFile(dir / "nover.txt", "no version here\n");
  // A file whose name looks like an option: in "-f -s" the second word must be taken as the file
  // name. Its version 3 appears as "Asym_BSDF_3.00", which proves that this file was read.
  writeFile(dir / "-s", "Version\n3\n");
}

// Returns the bare names in dir without descending into subdirectories. The set makes comparisons
// independent of the order in which the file system lists them.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The three log lines of a product that cannot be opened, from the failing open outwards to the
// main program. The input name must be the word as typed on the command line, since the first line
// quotes it.
std::vector<std::string> openFailureChain(const std::string& input) {
  return {"Config 5.7__719 FATAL Can't open input file '" + input + "'",
          "Config 5.7__1221 FATAL Can't read Error reading level 1 product",
          "skarv 5.3__270 FATAL Error extracting level 1 product"};
}

// Takes the words by value, so the insertion at the front changes a copy and the shared table row
// stays as it is. An empty list becomes just {"skarv"}, a command line without any arguments.
std::vector<std::string> withProgram(std::vector<std::string> words) {
  words.insert(words.begin(), P);
  return words;
}

// ---------------------------------------------------------------------------
// Rejected command lines: per message the banner and the message, then the
// usage; exit 4; nothing on standard output; no log file.

struct Rejected {
  // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
  // but letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // The words after the program path; withProgram puts P in front.
  std::vector<std::string> args;
  // One entry for each message in the order printed; the test puts a banner before each of them.
  std::vector<std::string> messages;  // "%s" stands for the program path
};

// Replaces the first "%s" and no later one: "%s: requires an input_file\n" becomes "skarv:
// requires an input_file\n". A text without the mark, such as the one about jump correction, comes
// back unchanged.
std::string expand(std::string m) {
  const size_t at = m.find("%s");
  if (at != std::string::npos) m.replace(at, 2, P);
  return m;
}

// The order of the words is part of each case, because options are checked as they are met: "-n
// -a" is reported as "-n and -a", "-a -n" the other way round. Some rows expect a follow-up
// message or its absence. With "-p 5 x" the indices are 4 and -1, so the order check complains as
// well; with "-p x 0" both are -1 and it stays silent. In "-q 20" the lone number is handed back
// as the input name, hence the complaint about the output file.
const Rejected kRejected[] = {
    {"NoWords", {}, {"%s: requires an input_file\n"}},
    {"NoOutput", {"in"}, {"%s: requires an output_file\n"}},
    {"AlbedoAfterSplit", {"-d", "-a", "in", "out"}, {"%s: options -a and -d are incompatible\n"}},
    {"SplitAfterAlbedo", {"-a", "-d", "in", "out"}, {"%s: options -a and -d are incompatible\n"}},
    {"AlbedoAfterNoSun", {"-n", "-a", "in", "out"}, {"%s: options -n and -a are incompatible\n"}},
    {"NoSunAfterAlbedo", {"-a", "-n", "in", "out"}, {"%s: options -a and -n are incompatible\n"}},
    {"InfoAfterRectangle",
     {"-r", "1", "2", "3", "4", "-i", "in"},
     {"%s: option -i is incompatible with the other ones\n"}},
    {"RectangleAfterInfo",
     {"-i", "-r", "1", "2", "3", "4", "in"},
     {"%s: options -i and -r are incompatible -- r\n"}},
    {"ParameterFileAfterInfo",
     {"-i", "-e", "par.txt", "in"},
     {"%s: options -ig and -e are incompatible\n"}},
    {"SunAfterGeolocation", {"-g", "-s", "in"}, {"%s: options -ig and -s are incompatible\n"}},
    {"GeolocationAfterSun",
     {"-s", "-g", "in"},
     {"%s: option -g is incompatible with the other ones\n"}},
    {"MoonAfterSun", {"-s", "-m", "in", "out"}, {"%s: options -s and -m are incompatible\n"}},
    {"SunAfterMoon", {"-m", "-s", "in", "out"}, {"%s: options -m and -s are incompatible\n"}},
    {"PolarisationForSun",
     {"-s", "-c", "P", "in", "out"},
     {"%s: option requires a valid argument -- c\n"}},
    {"PolarisationForMoon",
     {"-m", "-c", "P", "in", "out"},
     {"%s: option requires a valid argument -- c\n"}},
    {"BsdfForEarthshine",
     {"-c", "B", "in", "out"},
     {"%s: option requires a valid argument -- c\n"}},
    {"PolarisationBeforeSun",
     {"-c", "LP", "-s", "in", "out"},
     {"%s: option requires a valid argument -- c\n"}},
    {"UnitLetterWithAlbedo",
     {"-a", "-c", "LU", "in", "out"},
     {"%s: options -c \"U\" and -a are incompatible\n"}},
    {"BandTextTooLong",
     {"-b", "YYYYYYYYYYY", "in", "out"},
     {"%s: option requires a valid argument -- b\n"}},
    {"BandTextBadLetter",
     {"-b", "YX", "in", "out"},
     {"%s: option requires a valid argument -- b\n"}},
    {"KindTextTooLong", {"-x", "YNNNN", "in", "out"}, {"%s: option requires a valid argument\n"}},
    {"JumpAfterOnePixel",
     {"-p", "5", "5", "-j", "in", "out"},
     {"Please process at least two pixels for jump correction (previous PMD readouts needed)\n"}},
    {"OnePixelAfterJump",
     {"-j", "-p", "5", "5", "in", "out"},
     {"Please process at least two pixels for jump correction (previous PMD readouts needed)\n"}},
    {"PixelStartAfterStop",
     {"-p", "6", "5", "in", "out"},
     {"%s: option with pixel start greater than pixel stop -- p\n"}},
    {"PixelOneWord", {"-p", "5"}, {"%s: option requires two arguments -- p\n"}},
    {"PixelNotANumber", {"-p", "x", "5", "in", "out"}, {"%s: option requires two integers -- p\n"}},
    {"TimeStartAfterStop",
     {"-t", T2, T1, "in", "out"},
     {"%s: option with time start greater than time stop -- t\n"}},
    {"TimeAfterPixels",
     {"-p", "1", "2", "-t", T1, T1, "in", "out"},
     {"%s: options -t and -p are incompatible -- p\n"}},
    {"PixelsAfterTime",
     {"-t", T1, T1, "-p", "1", "2", "in", "out"},
     {"%s: options -t and -p are incompatible -- p\n"}},
    {"LatitudeAbove90",
     {"-r", "91", "0", "0", "0", "in", "out"},
     {"%s: please specify latitudes between -90 and 90 degrees -- r\n"}},
    {"QaNumberHandedBack", {"-q", "20"}, {"%s: requires an output_file\n"}},
    {"ParameterFileLastWord",
     {"-e", "par.txt"},
     {"%s: option requires a parameter file name -- e\n"}},
    // -q numbers: a step of at least 1, a ratio pixel of a channel row, a
    // mean count of at least 1; attached text must be the first number.
    {"QaStepZero", {"-q", "0", "in", "out"}, {"%s: option requires a valid argument -- q\n"}},
    {"QaRatioPixelTooLarge",
     {"-q", "20", "1024", "in", "out"},
     {"%s: option requires a valid argument -- q\n"}},
    {"QaRatioPixelNegative",
     {"-q", "20", "-1", "in", "out"},
     {"%s: option requires a valid argument -- q\n"}},
    {"QaMeanPixelsZero",
     {"-q", "20", "600", "0", "in", "out"},
     {"%s: option requires a valid argument -- q\n"}},
    {"QaAttachedText", {"-q20x", "in", "out"}, {"%s: option requires a valid argument -- q\n"}},
    {"QaStepOverflow",
     {"-q", "99999999999", "in", "out"},
     {"%s: option requires a valid argument -- q\n"}},
    {"QaRatioOverflow",
     {"-q", "2", "99999999999", "in", "out"},
     {"%s: option requires a valid argument -- q\n"}},
    // -t: only the usage form, with up to three fraction digits.
    {"TimeOneDigitDay",
     {"-t", "5-JAN-2004_13:45:10.5", T1, "in", "out"},
     {"%s: option requires two valid time arguments -- t\n"}},
    // A refused stop time reads as the start of the epoch, which the order
    // check that follows then reports as well.
    {"TimeWithoutSeconds",
     {"-t", T1, "05-JAN-2004_13:45", "in", "out"},
     {"%s: option requires two valid time arguments -- t\n",
      "%s: option with time start greater than time stop -- t\n"}},
    {"TimeFourFractionDigits",
     {"-t", "05-JAN-2004_13:45:10.1234", T2, "in", "out"},
     {"%s: option requires two valid time arguments -- t\n"}},
    {"TimeBareDot",
     {"-t", "05-JAN-2004_13:45:10.", T2, "in", "out"},
     {"%s: option requires two valid time arguments -- t\n"}},
    {"TimeLowerCaseMonth",
     {"-t", "05-Jan-2004_13:45:10", T2, "in", "out"},
     {"%s: option requires two valid time arguments -- t\n"}},
    // -r: numbers that are not finite.
    {"LatitudeNotANumber",
     {"-r", "nan", "0", "0", "0", "in", "out"},
     {"%s: please specify latitudes between -90 and 90 degrees -- r\n"}},
    {"LatitudeInfinite",
     {"-r", "0", "0", "inf", "0", "in", "out"},
     {"%s: please specify latitudes between -90 and 90 degrees -- r\n"}},
    {"LongitudeInfinite",
     {"-r", "0", "inf", "0", "0", "in", "out"},
     {"%s: option requires four arguments (lat long lat long) -- r\n"}},
    {"LongitudeOverflow",
     {"-r", "0", "0", "0", "1e39", "in", "out"},
     {"%s: option requires four arguments (lat long lat long) -- r\n"}},
    // -p: numbers outside the int range.
    {"PixelStopOverflow",
     {"-p", "1", "99999999999", "in", "out"},
     {"%s: option requires two integers -- p\n"}},
    {"PixelStartUnderflow",
     {"-p", "-2147483648", "5", "in", "out"},
     {"%s: option requires two integers -- p\n"}},
    // Sun and moon records carry no albedo layout and no coordinates.
    {"SunWithAlbedo", {"-s", "-a", "in", "out"}, {"%s: options -s and -a are incompatible\n"}},
    {"SunWithRectangle",
     {"-r", "0", "0", "1", "1", "-s", "in", "out"},
     {"%s: options -s and -r are incompatible\n"}},
    {"MoonWithAlbedo", {"-a", "-m", "in", "out"}, {"%s: options -m and -a are incompatible\n"}},
    {"MoonWithRectangle",
     {"-m", "-r", "0", "0", "1", "1", "in", "out"},
     {"%s: options -m and -r are incompatible\n"}},
    // -p: a word without digits reads as 0, so its index is -1 for the
    // order check that follows.
    {"PixelStopNotANumber",
     {"-p", "5", "x", "in", "out"},
     {"%s: option requires two integers -- p\n",
      "%s: option with pixel start greater than pixel stop -- p\n"}},
    {"PixelStartNotANumberStopZero",
     {"-p", "x", "0", "in", "out"},
     {"%s: option requires two integers -- p\n"}},
    // Each option's own text after -i or -g.
    {"AlbedoAfterInfo", {"-i", "-a", "in"}, {"%s: options -ig and -a are incompatible\n"}},
    {"BandsAfterGeolocation",
     {"-g", "-b", "YY", "in"},
     {"%s: options -ig and -b are incompatible\n"}},
    {"LettersAfterInfo", {"-i", "-c", "L", "in"}, {"%s: options -ig and -c are incompatible\n"}},
    {"SplitAfterGeolocation", {"-g", "-d", "in"}, {"%s: options -ig and -d are incompatible\n"}},
    {"BsdfFileAfterGeolocation",
     {"-g", "-f", "par.txt", "in"},
     {"%s: options -ig and -f are incompatible\n"}},
    {"JumpAfterInfo", {"-i", "-j", "in"}, {"%s: options -ig and -j are incompatible\n"}},
    {"MoonAfterInfo", {"-i", "-m", "in"}, {"%s: options -ig and -m are incompatible\n"}},
    {"NoSunAfterGeolocation", {"-g", "-n", "in"}, {"%s: options -ig and -n are incompatible\n"}},
    {"QaAfterInfo", {"-i", "-q", "in"}, {"%s: options -ig and -q are incompatible\n"}},
    {"DumpsAfterGeolocation", {"-g", "-w", "in"}, {"%s: options -ig and -w are incompatible\n"}},
    {"PixelsAfterInfo",
     {"-i", "-p", "1", "2", "in"},
     {"%s: options -i and -p are incompatible -- p\n"}},
    {"TimesAfterInfo",
     {"-i", "-t", T1, T2, "in"},
     {"%s: options -i and -t are incompatible -- t\n"}},
    {"KindsAfterInfo", {"-i", "-x", "YN", "in"}, {"%s: options -i and -x are incompatible\n"}},
    {"InfoAfterPixels",
     {"-p", "1", "2", "-i", "in"},
     {"%s: option -i is incompatible with the other ones\n"}},
    {"InfoAfterKinds",
     {"-x", "Y", "-i", "in"},
     {"%s: option -i is incompatible with the other ones\n"}},
    {"GeolocationAfterDumps",
     {"-w", "-g", "in"},
     {"%s: option -g is incompatible with the other ones\n"}},
    {"GeolocationAfterBands",
     {"-b", "YY", "-g", "in"},
     {"%s: option -g is incompatible with the other ones\n"}},
    {"UnitLetterBeforeAlbedo",
     {"-c", "LU", "-a", "in", "out"},
     {"%s: options -c \"U\" and -a are incompatible\n"}},
    {"TimeOneWord", {"-t", T1}, {"%s: option requires two arguments -- t\n"}},
    {"BsdfFileLastWord", {"-f", "par.txt"}, {"%s: option requires a parameter file name -- f\n"}},
    // -r: each missing or unreadable value has its own text; a value that
    // is not a number stays to be read again for the next one.
    {"RectangleOneNumber",
     {"-r", "10"},
     {"%s: option requires four arguments (lat long lat long) -- r\n",
      "%s: option requires four arguments (lat long lat long) -- r\n",
      "%s: option requires four arguments (lat long lat long) -- r\n"}},
    {"RectangleTwoNumbers",
     {"-r", "10", "20"},
     {"%s: option requires four arguments (lat longlat long) -- r\n"}},
    {"RectangleThreeNumbers",
     {"-r", "10", "20", "30"},
     {"%s: option requires four arguments (lat long lat long) -- r\n"}},
    {"RectangleBadThirdValue",
     {"-r", "10", "20", "x", "40", "in", "out"},
     {"%s: option requires four arguments (lat longlat long) -- r\n",
      "%s: option requires four arguments (lat long lat long) -- r\n"}},
};

// Carries nothing but the table row. The plain TESTs of the same name further down do not use this
// class; they can share the name because the instantiated suite is registered as
// "Cli/RejectedLine".
class RejectedLine : public testing::TestWithParam<Rejected> {};

// Compares the whole of standard error, so an additional, missing or reordered message fails the
// case just as a wrong one does.
TEST_P(RejectedLine, BannerMessageUsageAndExit4) {
  const Rejected& r = GetParam();
  TempDir dir;
  addFixtures(dir);
  // Taken after the fixtures are written, so that the comparison at the end shows just what the
  // run itself added or removed.
  const auto before = entries(dir.path());
  const ProgramRun run = runProgram(dir.path(), withProgram(r.args));
  // Each message has a banner of its own, but the usage comes once at the end. For
  // TimeWithoutSeconds this gives banner, message, banner, message, usage.
  std::string err;
  for (const auto& m : r.messages) err += banner() + expand(m);
  err += usage(P);
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(entries(dir.path()), before) << "a rejected run leaves no log file";
}

// The lambda names each case after its row, for example
// "Cli/RejectedLine.BannerMessageUsageAndExit4/NoWords", so a single row can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Cli, RejectedLine, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers an unknown letter and an option that lacks its argument. Their messages start with the
// program path directly, unlike those in the table above, which follow a banner.
TEST(RejectedLine, OptionParserOwnDiagnosticsCarryNoBanner) {
  // The middle line is the counterexample: its "-b" comes after the names and must not be parsed
  // as an option at all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-z", "in", "out"}, std::vector<std::string>{"in", "out", "-b"},
        std::vector<std::string>{"-b"}}) {
    // No fixtures are written here, so the directory has to be empty after a rejected run.
    TempDir dir;
    const ProgramRun run = runProgram(dir.path(), withProgram(args));
    if (args[0] == "in") {
      // After the input name every word is positional: nothing to reject.
      EXPECT_NE(run.exitCode, 4);
      // This run gets past the command line and goes on to its input, so the checks below for a
      // rejected line do not apply to it.
      continue;
    }
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "");
    // Searches the whole text, not just its start, so a banner in front of the usage would be
    // found too.
    EXPECT_EQ(run.err.find(banner()), std::string::npos);
    // Compares the first six characters with "skarv:". The parser's own wording after them is left
    // open, so the test does not depend on it.
    EXPECT_EQ(run.err.compare(0, P.size() + 1, P + ":"), 0) << run.err;
    // Has to be an ASSERT: with a shorter text the unsigned subtraction in the next check would
    // wrap round and substr would throw instead of reporting a plain failure.
    ASSERT_GE(run.err.size(), usage(P).size());
    // Checks the tail of the text only, since the parser's message of unknown length stands before
    // the usage.
    EXPECT_EQ(run.err.substr(run.err.size() - usage(P).size()), usage(P));
    EXPECT_TRUE(entries(dir.path()).empty());
  }
}

// Both options that take a parameter file share this outcome. The notice goes to standard output
// and the usage to standard error, so each stream is compared as a whole and a text that moves to
// the other stream fails the test.
TEST(RejectedLine, MissingParameterFileGivesOnlyTheNoticeAndUsage) {
  for (const char* option : {"-e", "-f"}) {
    TempDir dir;
    // The directory has no fixtures, so "absent.par" does not exist. The input "in" is missing as
    // well, but the run must end before it gets that far, which the empty directory confirms: no
    // log was opened.
    const ProgramRun run = runProgram(dir.path(), {P, option, "absent.par", "in", "out"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, std::string("Degradation parameter file missing - download the latest "
                                   "version from\n") +
                           SKARV_PARAMETER_DOWNLOAD_LOCATION + "\n");
    EXPECT_EQ(run.err, usage(P));
    EXPECT_TRUE(entries(dir.path()).empty());
  }
}

// ---------------------------------------------------------------------------
// Accepted command lines: the extract header on standard output, then the
// run reads the product; without one it fails with the FATAL chain.

struct Accepted {
  // Last part of the test's name, under the same rules as in Rejected.
  const char* name;
  // The words after the program path, among them the name of a product that does not exist.
  std::vector<std::string> args;
  // The calibration names expected in the header, in its order and including the blanks after each
  // name; empty when no calibration is chosen.
  std::string names;
  // The units text of the header, which depends on the kind of measurement and on the calibration
  // letters.
  const char* units;
  // The input name expected in the first FATAL line. Rows leave it out unless the input is another
  // word, as after "--", where "-a" is the input name.
  std::string input = "missing.l1";
};

// Each row names a missing product: the command line is accepted, the header shows how it was
// understood, and the failed open ends the run early without a real product. The same letters can
// mean different units: "LFSNI" gives UNITS_NONE for earthshine and sun but UNITS_WATT for the
// moon, and adding "U" turns the moon's units to UNITS_PHOTON. In "-f -s" the second word is a
// file name, so the earthshine defaults stay, whereas the "s" grouped in "-ks" does select the
// sun.
const Accepted kAccepted[] = {
    {"EarthshineDefaults", {"missing.l1", "out"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"SunDefaults", {"-s", "missing.l1", "out"}, SUN_NAMES, UNITS_WATT},
    {"MoonDefaults", {"-m", "missing.l1", "out"}, MOON_NAMES, UNITS_PHOTON},
    {"GroupedSunCountsAsSun",
     {"-ks", "missing.l1", "out"},
     "Leakage Fixed Straylight Normalize BSDF Intensity ",
     UNITS_WATT},
    {"SunAsFileNameIsNoSun",
     {"-f", "-s", "missing.l1", "out"},
     std::string(EARTHSHINE_NAMES) + "Asym_BSDF_3.00  ",
     UNITS_PHOTON},
    {"SunAfterInputIsOutputName", {"missing.l1", "-s"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"DashOutputName", {"missing.l1", "-x"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"WordsAfterOutputIgnored",
     {"missing.l1", "out", "-z", "more"},
     EARTHSHINE_NAMES,
     UNITS_PHOTON},
    {"DoubleDashEndsOptions", {"--", "-a", "out"}, EARTHSHINE_NAMES, UNITS_PHOTON, "-a"},
    {"NoCalibration", {"-c", "", "-k", "missing.l1", "out"}, "", UNITS_NONE},
    {"EarthshineWithoutPolarisation",
     {"-c", "LFSNI", "missing.l1", "out"},
     "Leakage Fixed Straylight Normalize Intensity Cross-Correlation ",
     UNITS_NONE},
    {"NoStraylight",
     {"-c", "lafnpiu", "missing.l1", "out"},
     "Leakage FPA Fixed Normalize Polarization Intensity Unit_Conversion Cross-Correlation ",
     UNITS_NONE},
    {"MoonWatt",
     {"-m", "-c", "LFSNI", "missing.l1", "out"},
     "Leakage Fixed Straylight Normalize Intensity Cross-Correlation ",
     UNITS_WATT},
    {"MoonPhoton",
     {"-m", "-c", "LFSNIU", "missing.l1", "out"},
     "Leakage Fixed Straylight Normalize Intensity Unit_Conversion Cross-Correlation ",
     UNITS_PHOTON},
    {"SunWithoutBsdf",
     {"-s", "-c", "LFSNI", "missing.l1", "out"},
     "Leakage Fixed Straylight Normalize Intensity Cross-Correlation ",
     UNITS_NONE},
    {"Albedo",
     {"-a", "missing.l1", "out"},
     "Leakage FPA Fixed Straylight Normalize Polarization Intensity Cross-Correlation ",
     UNITS_ALBEDO},
    {"RadianceJump",
     {"-j", "missing.l1", "out"},
     "Leakage FPA Fixed Straylight Normalize Polarization Intensity Unit_Conversion "
     "Radiance_Jump_Correction Cross-Correlation ",
     UNITS_PHOTON},
    {"Degradation",
     {"-e", "par.txt", "missing.l1", "out"},
     std::string(EARTHSHINE_NAMES) + "Degradation_1.50  Asym_BSDF_1.50  ",
     UNITS_PHOTON},
    {"AsymmetricBsdf",
     {"-f", "par.txt", "missing.l1", "out"},
     std::string(EARTHSHINE_NAMES) + "Asym_BSDF_1.50  ",
     UNITS_PHOTON},
    {"ParameterFileWithoutVersion",
     {"-f", "nover.txt", "missing.l1", "out"},
     std::string(EARTHSHINE_NAMES) + "Asym_BSDF_0.00  ",
     UNITS_PHOTON},
    {"InfoListing", {"-i", "missing.l1", "ignored"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"InfoAndGeolocation", {"-g", "-i", "missing.l1"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"QaDefaultsBeforeNames", {"-q", "missing.l1", "out"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"QaAllNumbers", {"-q", "20", "300", "5", "missing.l1", "out"}, EARTHSHINE_NAMES, UNITS_PHOTON},
    {"RectangleOnPoles",
     {"-r", "90", "-1000", "-90", "1000", "missing.l1", "out"},
     EARTHSHINE_NAMES,
     UNITS_PHOTON},
    {"TimeForms",
     {"-t", "05-JAN-2004_13:45:10", "05-JAN-2004_13:45:10.123", "missing.l1", "out"},
     EARTHSHINE_NAMES,
     UNITS_PHOTON},
    {"SplitModes",
     {"-d", "-n", "-w", "-h", "-x", "YNNY", "-b", "yy", "missing.l1", "out"},
     EARTHSHINE_NAMES,
     UNITS_PHOTON},
};

// Holds no state of its own; it only ties the test below to the rows of kAccepted.
class AcceptedLine : public testing::TestWithParam<Accepted> {};

// Exit code 1 tells a run that failed on its product from one rejected for its command line, which
// ends with 4. The header must be complete even though the product cannot be opened, so it has to
// be written before the open.
TEST_P(AcceptedLine, HeaderOnStandardOutputThenTheFatalChain) {
  const Accepted& a = GetParam();
  TempDir dir;
  // Needed by the rows with "-e" and "-f"; without these files they would end in the notice about
  // a missing parameter file instead.
  addFixtures(dir);
  const ProgramRun run = runProgram(dir.path(), withProgram(a.args));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, extractHeader(a.names, a.units));
  EXPECT_TRUE(isFatalEnd(run.err, "skarv.err")) << run.err;
  // The whole log is compared, so an accepted line must not leave any warning before the three
  // lines of the chain.
  EXPECT_EQ(logSummary(dir / "skarv.err"), openFailureChain(a.input));
}

// Shares the prefix "Cli" with the other tables; the suite name keeps the cases apart.
INSTANTIATE_TEST_SUITE_P(Cli, AcceptedLine, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The log file.

TEST(LogFile, NamedFromTheProgramPath) {
  // The rule the cases pin down: directories are dropped, then the last dot and what follows give
  // way to ".err". So "tool.a.b" keeps its first part and becomes "tool.a.err", the dot in "dir.x"
  // plays no role, and ".hidden" is all extension and leaves just ".err".
  const struct {
    // Only the name the program is told; the built program is what runs, so none of these paths
    // has to exist.
    const char* path;
    // The log's name, expected in the run's own directory even when the path names another one.
    const char* log;
  } cases[] = {
      {"/opt/bin/tool", "tool.err"}, {"./tool.exe", "tool.err"}, {"tool.a.b", "tool.a.err"},
      {"tool", "tool.err"},          {"dir.x/.hidden", ".err"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramRun run = runProgram(dir.path(), {c.path, "missing.l1", "out"});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    // Comparing the whole directory also shows that no output file "out" is left behind when the
    // product cannot be opened.
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{c.log}) << c.path;
    EXPECT_TRUE(isFatalEnd(run.err, c.log)) << run.err;
  }
}

// A second run must not wipe the log of an earlier one.
TEST(LogFile, AppendsToAnExistingLog) {
  TempDir dir;
  writeFile(dir / "skarv.err", "earlier line\n");
  runProgram(dir.path(), {P, "missing.l1", "out"});
  const std::string log = readFile(dir / "skarv.err");
  // 13 is the length of "earlier line" with its newline; the old text must still be the very start
  // of the file.
  EXPECT_EQ(log.compare(0, 13, "earlier line\n"), 0);
  // One line from before and the three of the open failure.
  EXPECT_EQ(logSummary(dir / "skarv.err").size(), 4u);
}

// A directory in the place of the log makes the open fail for any user, the superuser included,
// which taking away permissions would not.
TEST(LogFile, ALogThatCannotBeOpenedEndsWithExit4) {
  TempDir dir;
  fs::create_directory(dir / "skarv.err");
  const ProgramRun run = runProgram(dir.path(), {P, "missing.l1", "out"});
  EXPECT_EQ(run.exitCode, 4);
  // The header is missing too, so the log has to be opened before anything goes to standard
  // output.
  EXPECT_EQ(run.out, "");
  // The first line comes without a banner and the second with one. The error number is taken from
  // EISDIR rather than written out, so the expected text follows the platform's value.
  EXPECT_EQ(run.err, "LOG ERROR - Log__Open: Can't open log file 'skarv.err'. Error " +
                         std::to_string(EISDIR) + "\n" + banner() +
                         "Error while initializing the log file. Start the system again\n");
}

// ---------------------------------------------------------------------------
// Inputs that cannot be read.

TEST(Input, NonSeekableInputFailsAtItsSize) {
  TempDir dir;
  // The null stdinPath makes runProgram supply an empty pipe as standard input. Opening
  // "/dev/stdin" succeeds on it, but a pipe has no position to seek to, so the run fails one step
  // later than for a missing file: at the file size.
  const ProgramRun run = runProgram(dir.path(), {P, "/dev/stdin", "out"}, nullptr);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(
      logSummary(dir / "skarv.err"),
      (std::vector<std::string>{"Config 5.7__726 FATAL Error getting file size of Level 1 Product",
                                "Config 5.7__1221 FATAL Can't read Error reading level 1 product",
                                "skarv 5.3__270 FATAL Error extracting level 1 product"}));
}

TEST(Input, UnreadableInputCannotBeOpened) {
  // The superuser may read a file whatever its mode, so the open would succeed and the expected
  // chain would not appear.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  writeFile(dir / "locked.l1", "x");
  // Takes away all permissions after the content is written; the file exists but its owner cannot
  // open it, which must give the same chain as a missing file.
  chmod((dir / "locked.l1").c_str(), 0);
  const ProgramRun run = runProgram(dir.path(), {P, "locked.l1", "out"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(logSummary(dir / "skarv.err"), openFailureChain("locked.l1"));
}

// Ten bytes can be opened and measured, so this run gets past both earlier failures and breaks off
// while reading the first records.
TEST(Input, ShortInputEndsInTheStaticReadChain) {
  TempDir dir;
  writeFile(dir / "short.l1", std::string(10, 'A'));
  const ProgramRun run = runProgram(dir.path(), {P, "short.l1", "out"});
  EXPECT_EQ(run.exitCode, 1);
  const auto log = logSummary(dir / "skarv.err");
  // Guards the index log.size() - 2 below and asks for at least one line on the failed read
  // itself. What that line says is not compared.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2],
            "Config 5.7__1235 FATAL Can't read  PIR, FSR1, SPH1, FCD from Level 1 Product");
  EXPECT_EQ(log.back(), "skarv 5.3__270 FATAL Error extracting level 1 product");
}

// ---------------------------------------------------------------------------
// Standard streams, the product and the log: no file the run opens takes the
// place of a closed standard stream, a write error of standard output fails
// the run, nothing is ever written into the product, and a product that
// cannot be positioned is refused without waiting.

const std::string FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";
// Logged when standard output and the product turn out to be the same file; FAILED follows it as
// the last line.
const std::string STDOUT_IS_PRODUCT =
    "Config 5.7__731 FATAL Can't open output file 'standard output'";
// The chain for an input that opens but has no usable size, shared by the FIFO, socket and device
// rows. It copies FAILED while it is initialised and so must stay below it.
const std::vector<std::string> NOT_POSITIONED = {
    "Config 5.7__726 FATAL Error getting file size of Level 1 Product",
    "Config 5.7__1221 FATAL Can't read Error reading level 1 product", FAILED};

// A product of two ground pixels, written as name into dir.
std::string writeProduct(const TempDir& dir, const std::string& name) {
  // Two pixels are enough for the rows that use "-p 1 1" to select a part of the product.
  const skarv_test::BuiltProduct built =
      skarv_test::buildProduct(skarv_test::sampleProduct(2, 0, 0));
  EXPECT_TRUE(built.writeFile((dir / name).string()));
  // Hands back the bytes as built, not as read from disk, so that the caller can compare the file
  // with them after the run.
  return std::string(built.bytes.begin(), built.bytes.end());
}

// Returns void because the ASSERT macros leave the function with a plain return. They end only
// this helper, not the test that called it.
void makeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the terminating null written by strcpy still fits; socket paths are
  // limited to the small array in sockaddr_un, and a long temporary directory could exceed it.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  // It is bind that creates the file. Nothing listens on the socket; the case needs only a name of
  // that file type.
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the socket file stays
}

// One run with its setting and expected end. The last three members have defaults, so most rows
// stop after the log lines; a row that sets only product has to spell out err and out before it.
struct StreamCase {
  const char* name;
  // Makes the directory's files; the product is written as p.l1 unless
  // product names another file (or none, when empty).
  std::function<void(const TempDir&)> prepare;
  // The words after the program path; file names in them are relative to the run's directory.
  std::vector<std::string> args;
  // With CLOSED the run has no standard output at all, so stdoutTo is null in those rows and no
  // captured text is compared.
  Stdout stdoutMode;
  const char* stdoutTo;  // relative to the directory or absolute; null: captured
  // 1 for a run that fails, 0 where the closed stream does no harm because the extract goes to a
  // file.
  int exitCode;
  // The complete log expected after the run, from the failing step outwards. It is not compared
  // when the log is the product itself.
  std::vector<std::string> log;
  // Standard error: the end of a failed run when null.
  const char* err = nullptr;
  // Captured standard output: the extract header when null.
  const char* out = nullptr;
  // The name matters where the product itself is called "skarv.err"; an empty name is for rows
  // whose input is a FIFO, a socket or a device.
  std::string product = "p.l1";
};

// For rows that need no file beyond the product.
void none(const TempDir&) {}

// The rows for a closed stream and for "/dev/full" expect the same log lines, since both are
// failed writes. The rows that append to the product use APPEND because opening it with TRUNCATE
// would empty it before the program even starts.
const StreamCase kStreams[] = {
    // The log would take descriptor 1: the extract text went into it.
    {"ClosedStandardOutputExtract",
     none,
     {"-p", "1", "1", "p.l1", "-"},
     Stdout::CLOSED,
     nullptr,
     1,
     {"SDR 5.3__684 FATAL Can't write SDR into exract level 1 file",
      "Config 5.7__1989 FATAL Can't write SDR in extract level 1 product",
      "Config 5.7__1413 FATAL Can't write Extract Product", FAILED}},
    // Everything fits the stream's buffer: the error shows at the end.
    {"ClosedStandardOutputShortExtract",
     none,
     {"-n", "-x", "NNNN", "-p", "1", "1", "p.l1", "-"},
     Stdout::CLOSED,
     nullptr,
     1,
     {"Config 5.7__1572 FATAL Can't write extract data on standard output", FAILED}},
    // Only the header goes to standard output, unchecked; the log gets none
    // of it.
    {"ClosedStandardOutputWithAnOutputFile",
     none,
     {"-p", "1", "1", "p.l1", "out"},
     Stdout::CLOSED,
     nullptr,
     0,
     {},
     ""},
    {"InfoListingToClosedStandardOutput",
     none,
     {"-i", "p.l1"},
     Stdout::CLOSED,
     nullptr,
     1,
     {"Config 5.7__1489 FATAL Can't write INFO of Extract Level 1 Product", FAILED}},
    {"InfoListingToFullDevice",
     none,
     {"-i", "p.l1"},
     Stdout::TRUNCATE,
     "/dev/full",
     1,
     {"Config 5.7__1489 FATAL Can't write INFO of Extract Level 1 Product", FAILED}},
    {"ShortGeolocationListingToClosedStandardOutput",
     none,
     {"-g", "-p", "1", "1", "p.l1"},
     Stdout::CLOSED,
     nullptr,
     1,
     {"Config 5.7__2440 FATAL Can't write Geolocation record",
      "Config 5.7__1519 FATAL Can't write Geolocation INFO of Extract Level 1 Product", FAILED}},
    {"ShortGeolocationListingToFullDevice",
     none,
     {"-g", "-p", "1", "1", "p.l1"},
     Stdout::TRUNCATE,
     "/dev/full",
     1,
     {"Config 5.7__2440 FATAL Can't write Geolocation record",
      "Config 5.7__1519 FATAL Can't write Geolocation INFO of Extract Level 1 Product", FAILED}},
    // Standard output appended to the product: refused before the header.
    {"StandardOutputIsTheProduct",
     none,
     {"p.l1", "-"},
     Stdout::APPEND,
     "p.l1",
     1,
     {STDOUT_IS_PRODUCT, FAILED}},
    {"StandardOutputIsTheProductOfAListing",
     none,
     {"-i", "p.l1"},
     Stdout::APPEND,
     "p.l1",
     1,
     {STDOUT_IS_PRODUCT, FAILED}},
    {"StandardOutputIsTheProductOfAnExtractFileRun",
     none,
     {"p.l1", "out"},
     Stdout::APPEND,
     "p.l1",
     1,
     {STDOUT_IS_PRODUCT, FAILED}},
    {"StandardOutputIsALinkOfTheProduct",
     [](const TempDir& d) { fs::create_hard_link(d / "p.l1", d / "copy.txt"); },
     {"p.l1", "-"},
     Stdout::APPEND,
     "copy.txt",
     1,
     {STDOUT_IS_PRODUCT, FAILED}},
    // The log is the product: refused before any line goes to it.
    {"LogIsAHardLinkOfTheProduct",
     [](const TempDir& d) { fs::create_hard_link(d / "p.l1", d / "skarv.err"); },
     {"p.l1", "out"},
     Stdout::TRUNCATE,
     nullptr,
     1,
     {},
     "skarv: log file 'skarv.err' is the input file 'p.l1'\n",
     ""},
    {"ProductNamedAsTheLog",
     none,
     {"skarv.err", "out"},
     Stdout::TRUNCATE,
     nullptr,
     1,
     {},
     "skarv: log file 'skarv.err' is the input file 'skarv.err'\n",
     "",
     "skarv.err"},
    // Nobody writes to the FIFO: the run must not wait for a writer.
    {"FifoProduct",
     [](const TempDir& d) { ASSERT_EQ(mkfifo((d / "fifo.l1").c_str(), 0644), 0); },
     {"fifo.l1", "out"},
     Stdout::TRUNCATE,
     nullptr,
     1,
     NOT_POSITIONED,
     nullptr,
     nullptr,
     ""},
    {"SocketProduct",
     [](const TempDir& d) { makeSocket(d / "socket.l1"); },
     {"socket.l1", "out"},
     Stdout::TRUNCATE,
     nullptr,
     1,
     NOT_POSITIONED,
     nullptr,
     nullptr,
     ""},
    {"CharacterDeviceProduct",
     none,
     {"/dev/zero", "out"},
     Stdout::TRUNCATE,
     nullptr,
     1,
     NOT_POSITIONED,
     nullptr,
     nullptr,
     ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Adds no state; the directory and the product are made anew in each case.
class Streams : public testing::TestWithParam<StreamCase> {};

// Beyond the exit code and the texts, each case with a product checks that its bytes are the same
// after the run, whatever way the run ended.
TEST_P(Streams, RunEndsAsItShould) {
  const StreamCase& c = GetParam();
  TempDir dir;
  // Must come before prepare, which in some rows makes a hard link to the product and would fail
  // without it.
  const std::string product = c.product.empty() ? "" : writeProduct(dir, c.product);
  c.prepare(dir);
  // A relative name is completed here because startProgram opens the output file before it changes
  // into the run's directory; left as it is, it would be looked up in the directory of the test.
  const std::string to =
      c.stdoutTo
          ? (fs::path(c.stdoutTo).is_absolute() ? fs::path(c.stdoutTo) : dir / c.stdoutTo).string()
          : "";
  const ProgramRun run = runProgram(dir.path(), withProgram(c.args), "/dev/null",
                                    c.stdoutTo ? to.c_str() : nullptr, c.stdoutMode);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  // Three cases: null expects the usual end of a failed run, an empty text expects nothing at all
  // on standard error, and another text is expected after one banner.
  if (c.err) {
    EXPECT_EQ(run.err, c.err[0] ? banner() + c.err : "");
  } else {
    EXPECT_TRUE(isFatalEnd(run.err, "skarv.err")) << run.err;
  }
  // Output sent to a named file or a closed descriptor is not captured, so there is nothing to
  // compare in those rows.
  if (!c.stdoutTo && c.stdoutMode != Stdout::CLOSED) {
    EXPECT_EQ(run.out, c.out ? c.out : extractHeader(EARTHSHINE_NAMES, UNITS_PHOTON));
  }
  // True for a hard link as well as for a product named "skarv.err", since equivalent compares the
  // files and not their names. The checks in front of it keep it from being asked about a file
  // that does not exist.
  const bool logIsProduct = !product.empty() && fs::exists(dir / "skarv.err") &&
                            fs::equivalent(dir / c.product, dir / "skarv.err");
  if (!product.empty()) {
    // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would print the binary
    // contents of both strings.
    EXPECT_TRUE(readFile(dir / c.product) == product) << "the product is unchanged";
  }
  // When the two are one file its content is a binary product, not log lines, and the check above
  // has already shown that nothing was added to it.
  if (!logIsProduct) {
    EXPECT_EQ(logSummary(dir / "skarv.err"), c.log);
  }
}

// Names the cases by their rows, for example "Cli/Streams.RunEndsAsItShould/FifoProduct".
INSTANTIATE_TEST_SUITE_P(Cli, Streams, testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
