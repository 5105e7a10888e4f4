/*
 * Turns the command line into a Config by walking the words twice with the same option rules. A
 * quiet pass on a scratch Config finds out whether sun or moon packages are wanted, because the
 * defaults and the calibration letters are handled by that type; the second pass fills the
 * caller's Config and reports errors. An option method sees only the flags set before it, so a
 * conflicting pair needs a test in both methods or a check after the walk. getopt supplies one
 * argument, and options that take more read the further words from argv and move optind past them.
 */
#include "extract/options.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calibration/degradation_parameter.h"
#include "extract/extract_header.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"

namespace {

constexpr LogSite FILTER_LOG{LOG_LEVEL_0_TO_1, "Filter"};
constexpr LogSite FILTER_EXTRACT_LOG{LOG_EXTRACT_DATA, "Filter"};

// The leading '+' makes getopt stop at the first word that is not an option,
// whatever POSIXLY_CORRECT says: the words after the input name, such as an
// output name "-x" for standard output, are never taken for options.
constexpr const char* OPTIONS = "+igq:b:p:t:r:c:x:e:f:ajkdnwsmh";
// Index of the '_' between date and time: in DD-MMM-YYYY_ the date fills 0 to 10.
constexpr int BLANK_POSITION = 11;
constexpr float LATITUDE_MIN = -90.0f;
constexpr float LATITUDE_MAX = 90.0f;
// Pixels are counted from 0 here, so the highest one is the channel size minus one.
constexpr int QA_PIXEL_MAX = PIXELS_PER_CHANNEL - 1;

// NONE means that no number was found at the start of the text. The caller's value is written for
// OK alone.
enum class Number { NONE, OK, RANGE };

// An int from the beginning of text, as strtol reads it (leading blanks and
// a sign allowed, the rest ignored); RANGE when it does not fit an int.
Number readInt(const char* text, long long* value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number look out of range.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return Number::NONE;
  // ERANGE covers what does not even fit a long long; the two comparisons cover what fits that but
  // not an int, such as 3000000000.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return Number::RANGE;
  *value = v;
  return Number::OK;
}

// Reads the number at the start of text and ignores what follows it, so "12abc" gives 12. strtof
// also accepts "nan" and "inf", so a caller that needs a finite value has to test for it.
bool readFloat(const char* text, float* value) {
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text) return false;
  *value = v;
  return true;
}

// Stricter than readInt: a sign, a blank or any trailing character makes it false, and so does an
// empty text.
bool allDigits(const char* text) {
  if (*text == '\0') return false;
  for (const char* p = text; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// The usage form DD-MMM-YYYY_HH:MM:SS with an optional fraction of one to
// three digits, turned into the 24-character UTC text with the fraction
// completed by zeros. Any other form gives false.
bool usageTimeToUtcText(const char* arg, std::string* text) {
  // For example "01-JAN-2000_12:30:45.5" becomes "01-JAN-2000 12:30:45.500". The form alone is
  // checked here; whether the month name or the hour exists is left to ASCII_2_UTC.
  const std::string a = arg;
  static const char pattern[] = "99-AAA-9999_99:99:99";
  constexpr size_t n = sizeof pattern - 1;
  if (a.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ch = static_cast<unsigned char>(a[i]);
    const bool ok = pattern[i] == '9'   ? std::isdigit(ch) != 0
                    : pattern[i] == 'A' ? std::isalpha(ch) != 0
                                        : a[i] == pattern[i];
    if (!ok) return false;
  }
  std::string fraction;
  if (a.size() > n) {
    // The text is longer than n, so n + 1 is at most its size and substr cannot throw. A text that
    // ends in the dot gives an empty fraction and is refused below.
    fraction = a.substr(n + 1);
    if (a[n] != '.' || fraction.empty() || fraction.size() > 3 || !allDigits(fraction.c_str()))
      return false;
  }
  // Pads on the right, since these are decimals: "5" becomes "500", and a missing fraction becomes
  // "000".
  fraction.resize(3, '0');
  *text = a.substr(0, n);
  (*text)[BLANK_POSITION] = ' ';
  *text += '.';
  *text += fraction;
  return true;
}

// The state of one walk over the words. It writes through c as it goes, so after a rejection the
// Config is partly filled and must not be used for a run.
struct Parser {
  Config* c;
  int argc;
  char** argv;
  const char* prog;
  // The pre-scan runs the same option rules without messages, without the
  // parameter file and without stopping at a rejection.
  bool quiet;
  // Product type handed to the calibration letters. The pre-scan changes it on -s and -m; the real
  // parse starts with the pre-scan's result and keeps it, so "-c" is judged by the right type even
  // when it stands before "-s".
  int type;
  FunctionStatus status = SUCCESS;
  // These four tell that the user gave the option. The switches in the Config cannot tell that,
  // since they also hold defaults, and splitFlag is set by -n as well as by -d.
  bool bandGiven = false;
  bool calGiven = false;
  bool kindGiven = false;
  bool dGiven = false;

  // Records the failure but does not leave the calling method, which goes on unless it returns
  // itself. One option can therefore give several messages; run stops the real parse at the next
  // option.
  void reject(const std::string& message) {
    status = FATAL;
    if (quiet) return;
    Filter__writeORLA_Header(stderr);
    std::fputs(message.c_str(), stderr);
  }

  bool listing() const { return c->infoFlag || c->geolInfoFlag; }

  // The listings take none of the extraction options.
  void refuseWithListing(int letter) {
    if (listing()) reject(strfmt("%s: options -ig and -%c are incompatible\n", prog, letter));
  }

  // Called from both optionJ and optionP, because -j may stand before or after -p. "-p 5 5" gives
  // start and stop 4 and is refused, while "-p 5 6" passes.
  void jumpCheck() {
    if (c->pixelStart >= c->pixelStop)
      reject(
          "Please process at least two pixels for jump correction (previous PMD readouts "
          "needed)\n");
  }

  void optionA() {
    refuseWithListing('a');
    if (c->noSunFlag) reject(strfmt("%s: options -n and -a are incompatible\n", prog));
    // Looks at calGiven too, so that a unit conversion switched on by default is not held against
    // the user; it is simply cleared below.
    if (calGiven && c->calibrationFilter[CAL_UNIT_CONVERSION])
      reject(strfmt("%s: options -c \"U\" and -a are incompatible\n", prog));
    if (dGiven) reject(strfmt("%s: options -a and -d are incompatible\n", prog));
    // Together with the refusal in optionC this keeps albedo and unit conversion from both being
    // on in an accepted command line.
    c->calibrationFilter[CAL_UNIT_CONVERSION] = 0;
    c->albedoFlag = 1;
  }

  void optionB(const char* text) {
    refuseWithListing('b');
    if (Filter__setYesNoPreferences(c->bandself, NUMBER_OF_BANDS, text))
      bandGiven = true;
    else
      reject(strfmt("%s: option requires a valid argument -- b\n", prog));
  }

  // The letters are stored before the conflict with -a is tested, because only the result shows
  // whether unit conversion was asked for.
  void optionC(const char* letters) {
    refuseWithListing('c');
    if (Filter__setCalibration(c, letters, type)) {
      if (c->albedoFlag && c->calibrationFilter[CAL_UNIT_CONVERSION])
        reject(strfmt("%s: options -c \"U\" and -a are incompatible\n", prog));
      calGiven = true;
    } else {
      reject(strfmt("%s: option requires a valid argument -- c\n", prog));
    }
  }

  void optionD() {
    refuseWithListing('d');
    if (c->albedoFlag) reject(strfmt("%s: options -a and -d are incompatible\n", prog));
    c->splitFlag = 1;
    dGiven = true;
  }

  // Shared by -e and -f: both read the version from the parameter file and switch on the BSDF
  // correction, and -e adds the degradation correction.
  void optionEF(int opt, const char* file) {
    refuseWithListing(opt);
    c->degradation_par_filename = file;
    // The pre-scan must not open the file, or a bad one would be reported twice.
    if (!quiet) {
      const FunctionStatus read =
          DegradationParameter__ReadVersion(file, &c->degradation_par_version);
      if (read != SUCCESS) {
        // The reader has written its notice; the rejection adds no message.
        status = FATAL;
        FILTER_LOG.message("5.5__1746", read, KIND_READ, "Degradation parameters");
      }
    }
    // getopt has already supplied an argument, so this fires when nothing follows it: in "skarv -e
    // name" the single word was taken as the parameter file and no input is left.
    if (optind >= argc)
      reject(strfmt("%s: option requires a parameter file name -- %c\n", prog, opt));
    if (opt == 'e') c->correctDegradationFlag = 1;
    c->correct_BSDF_Flag = 1;
  }

  // May be combined with -i, -p, -t, -r and -x, which is why their flags are not in the test.
  void optionG() {
    c->geolInfoFlag = 1;
    if (bandGiven || calGiven || c->albedoFlag || c->radianceJumpFlag ||
        c->correctDegradationFlag || c->correct_BSDF_Flag || c->splitFlag || c->noSunFlag ||
        c->calFileFlag || c->sunFlag || c->moonFlag || c->qaInfoFlag)
      reject(strfmt("%s: option -g is incompatible with the other ones\n", prog));
  }

  // Stricter than optionG: a general listing covers the whole product, so ranges, the rectangle
  // and the pixel kinds are refused too. Only geolInfoFlag is left out of the test among the
  // listing flags, so "-g -i" passes.
  void optionI() {
    if (bandGiven || c->pixelFlag || c->timeFlag || c->regionFlag || calGiven || kindGiven ||
        c->albedoFlag || c->radianceJumpFlag || c->correctDegradationFlag || c->correct_BSDF_Flag ||
        c->splitFlag || c->noSunFlag || c->calFileFlag || c->sunFlag || c->moonFlag ||
        c->qaInfoFlag)
      reject(strfmt("%s: option -i is incompatible with the other ones\n", prog));
    c->infoFlag = 1;
  }

  void optionJ() {
    refuseWithListing('j');
    jumpCheck();
    c->radianceJumpFlag = 1;
  }

  void optionM() {
    refuseWithListing('m');
    if (c->sunFlag) reject(strfmt("%s: options -s and -m are incompatible\n", prog));
    c->moonFlag = 1;
    // With both -s and -m the later letter decides the type of the pre-scan. That does no harm,
    // because the real parse then refuses the pair.
    if (quiet) type = PRODUCT_MOON;
  }

  void optionS() {
    refuseWithListing('s');
    if (c->moonFlag) reject(strfmt("%s: options -m and -s are incompatible\n", prog));
    c->sunFlag = 1;
    if (quiet) type = PRODUCT_SUN;
  }

  // Sets splitFlag like -d but leaves dGiven alone, so "-n -a" gets the message about -n and not a
  // second one about -d.
  void optionN() {
    refuseWithListing('n');
    if (c->albedoFlag) reject(strfmt("%s: options -a and -n are incompatible\n", prog));
    c->splitFlag = 1;
    c->noSunFlag = 1;
  }

  void optionW() {
    refuseWithListing('w');
    c->calFileFlag = 1;
  }

  void optionX(const char* text) {
    if (c->infoFlag) reject(strfmt("%s: options -i and -x are incompatible\n", prog));
    if (Filter__setYesNoPreferences(c->x_filter, NUMBER_OF_PIXEL_KINDS, text))
      kindGiven = true;
    else
      reject(strfmt("%s: option requires a valid argument\n", prog));
  }

  // A pixel number minus one; false when the word holds no int or the
  // result leaves the int range. A word without digits reads as 0, like
  // any integer reading of it, so the index becomes -1 and the order checks
  // that follow see that value; a number out of range leaves the index as
  // it was.
  static bool pixelIndex(const char* word, int* index) {
    // "5" gives index 4. The test of v - 1 is for the smallest int, which fits an int itself but
    // not after the subtraction.
    long long v = 0;
    const Number n = readInt(word, &v);
    if (n == Number::NONE) *index = -1;
    if (n != Number::OK || v - 1 < INT_MIN) return false;
    *index = static_cast<int>(v - 1);
    return true;
  }

  // The first number is getopt's argument and the second is read from argv, so "-p 3 10" sets 2
  // and 9 and leaves optind on the word after 10. Reading it by hand also keeps a negative second
  // number from being taken for an option.
  void optionP(const char* first) {
    if (c->infoFlag) reject(strfmt("%s: options -i and -p are incompatible -- p\n", prog));
    if (c->timeFlag) reject(strfmt("%s: options -t and -p are incompatible -- p\n", prog));
    c->pixelFlag = 1;
    if (!pixelIndex(first, &c->pixelStart))
      reject(strfmt("%s: option requires two integers -- p\n", prog));
    // Without this return the code below would read argv[argc], which is null.
    if (optind >= argc) {
      reject(strfmt("%s: option requires two arguments -- p\n", prog));
      return;
    }
    // optind moves only when the word was a number, so a word that is not one stays in place.
    if (pixelIndex(argv[optind], &c->pixelStop))
      ++optind;
    else
      reject(strfmt("%s: option requires two integers -- p\n", prog));
    // Equal numbers are allowed and select one pixel; jump correction asks for two, hence the
    // further check below.
    if (c->pixelStop < c->pixelStart)
      reject(strfmt("%s: option with pixel start greater than pixel stop -- p\n", prog));
    if (c->radianceJumpFlag) jumpCheck();
  }

  // A time of the usage form into its UTC; a text of any other form is
  // rejected like one the conversion refuses.
  static FunctionStatus readTime(const char* word, UTC* utc) {
    std::string text;
    if (!usageTimeToUtcText(word, &text)) {
      *utc = UTC{0, 0};
      return FATAL;
    }
    return ASCII_2_UTC(text.c_str(), utc);
  }

  void optionT(const char* first) {
    if (c->infoFlag) reject(strfmt("%s: options -i and -t are incompatible -- t\n", prog));
    if (c->pixelFlag) reject(strfmt("%s: options -t and -p are incompatible -- p\n", prog));
    c->timeFlag = 1;
    if (optind >= argc) {
      reject(strfmt("%s: option requires two arguments -- t\n", prog));
      return;
    }
    // The second word is consumed whatever it holds; unlike in optionP a bad one is not left in
    // place.
    const char* second = argv[optind++];
    if (readTime(first, &c->timeStart) != SUCCESS || readTime(second, &c->timeStop) != SUCCESS)
      reject(strfmt("%s: option requires two valid time arguments -- t\n", prog));
    // Equal times pass, since only a start after the stop is refused.
    if (UTC_Comp('>', c->timeStart, c->timeStop))
      reject(strfmt("%s: option with time start greater than time stop -- t\n", prog));
  }

  void optionR(const char* first) {
    const std::string fourArguments =
        strfmt("%s: option requires four arguments (lat long lat long) -- r\n", prog);
    if (optind >= argc) reject(fourArguments);
    if (c->infoFlag) reject(strfmt("%s: options -i and -r are incompatible -- r\n", prog));
    c->regionFlag = 1;
    float v = 0.0f;
    if (!readFloat(first, &v) || optind >= argc)
      reject(fourArguments);
    else
      c->topLeftCoord.latitude = v;

    // The three values after the first latitude, in command line order. The latitude mark tells
    // which of them the shared range check at the end covers.
    struct Step {
      float* value;
      std::string message;
      bool latitude;
    };
    const Step steps[] = {
        {&c->topLeftCoord.longitude, fourArguments, false},
        {&c->bottomRightCoord.latitude,
         strfmt("%s: option requires four arguments (lat longlat long) -- r\n", prog), true},
        {&c->bottomRightCoord.longitude, fourArguments, false},
    };
    // Words are taken from argv directly, so in "-r 10 -20 -30 40" the negative numbers are read
    // as coordinates and getopt does not see them.
    for (const Step& step : steps) {
      if (optind >= argc) {
        reject(step.message);
        break;
      }
      if (!readFloat(argv[optind], &v)) {
        reject(step.message);  // the word stays for the next value
        continue;
      }
      ++optind;
      *step.value = v;
      // A longitude that is not a finite number is refused here; a
      // latitude is refused by the range check below.
      if (!step.latitude && !std::isfinite(v)) reject(step.message);
    }
    // The test for a finite number is needed because both comparisons are false for a not-a-number
    // value. The limits themselves, -90 and 90, are accepted.
    auto badLatitude = [](float lat) {
      return !std::isfinite(lat) || lat < LATITUDE_MIN || lat > LATITUDE_MAX;
    };
    if (badLatitude(c->topLeftCoord.latitude) || badLatitude(c->bottomRightCoord.latitude))
      reject(strfmt("%s: please specify latitudes between -90 and 90 degrees -- r\n", prog));
  }

  // Takes up to three numbers: step, ratio pixel and mean pixels. getopt demands an argument for
  // -q although the numbers are optional, so a word that is not meant for it has to be handed
  // back.
  void optionQ(const char* first) {
    refuseWithListing('q');
    c->qaInfoFlag = 1;
    const std::string invalid = strfmt("%s: option requires a valid argument -- q\n", prog);
    long long v = 0;
    // Text attached to the letter cannot be handed back as a word of its
    // own: it is the first number or the option is refused.
    const bool attached = first != argv[optind - 1];
    // A separate word counts as the step only if it is all digits and another word follows. In "-q
    // file" the word is handed back as the input name; in "-q 5 file" the step is 5; in "-q 5"
    // alone the 5 is the last word and becomes the input name.
    if (!attached && (!allDigits(first) || optind >= argc)) {
      --optind;  // the word is read again as an option or a positional word
      return;
    }
    if (!allDigits(first) || readInt(first, &v) != Number::OK || v < 1) {
      reject(invalid);
      return;
    }
    c->qaPixelStep = static_cast<int>(v);

    if (optind >= argc) return;
    // From here on a word without a leading number ends the list and is not consumed, so it is
    // left for getopt and the positional names.
    Number n = readInt(argv[optind], &v);
    if (n == Number::NONE) return;
    ++optind;
    // Zero is valid here, as this is a pixel index; the step and the mean count must be at least
    // 1.
    if (n != Number::OK || v < 0 || v > QA_PIXEL_MAX) {
      reject(invalid);
      return;
    }
    c->qaRatioPixel = static_cast<int>(v);

    if (optind >= argc) return;
    n = readInt(argv[optind], &v);
    if (n == Number::NONE) return;
    ++optind;
    if (n != Number::OK || v < 1) {
      reject(invalid);
      return;
    }
    c->qaMeanPixels = static_cast<int>(v);
  }

  void process(int opt) {
    switch (opt) {
      case 'a': optionA(); break;
      case 'b': optionB(optarg); break;
      case 'c': optionC(optarg); break;
      case 'd': optionD(); break;
      case 'e':
      case 'f': optionEF(opt, optarg); break;
      case 'g': optionG(); break;
      case 'h': c->hdfOutputFlag = 1; break;
      case 'i': optionI(); break;
      case 'j': optionJ(); break;
      case 'k': c->xCorrelationFlag = 0; break;
      case 'm': optionM(); break;
      case 'n': optionN(); break;
      case 'p': optionP(optarg); break;
      case 'q': optionQ(optarg); break;
      case 'r': optionR(optarg); break;
      case 's': optionS(); break;
      case 't': optionT(optarg); break;
      case 'w': optionW(); break;
      case 'x': optionX(optarg); break;
      default:
        // getopt has written its own diagnostic.
        status = FATAL;
        break;
    }
  }

  void run() {
    // The restart is needed because two walks are made: getopt keeps its place inside a word of
    // grouped letters between calls.
    optind = 0;  // a full restart of glibc's getopt
    opterr = quiet ? 0 : 1;
    int opt;
    while ((opt = getopt(argc, argv, OPTIONS)) != -1) {
      // The real parse stops at the first option after a rejection. The pre-scan goes on, since a
      // later -s or -m still decides the type.
      if (!quiet && status != SUCCESS) break;
      process(opt);
    }
  }

  // Sun and moon records hold neither the earthshine band layout that the
  // albedo alignment reads nor coordinates for the rectangle.
  void sunMoonChecks() {
    const char* letter = c->sunFlag ? "s" : c->moonFlag ? "m" : nullptr;
    if (!letter) return;
    if (c->albedoFlag) reject(strfmt("%s: options -%s and -a are incompatible\n", prog, letter));
    if (c->regionFlag) reject(strfmt("%s: options -%s and -r are incompatible\n", prog, letter));
  }

  // Relies on optind as the walk left it, on the first word that is no option. The names point
  // into argv, so argv has to outlive the Config.
  void positionals() {
    if (optind < argc) {
      c->inputFilename = argv[optind++];
    } else {
      reject(strfmt("%s: requires an input_file\n", prog));
      return;
    }
    // A listing needs no output name; a word after the input is not looked at.
    if (listing()) return;
    if (optind < argc)
      c->outputFilename = argv[optind++];
    else
      reject(strfmt("%s: requires an output_file\n", prog));
  }
};

}  // namespace

FunctionStatus Filter__parseUserParameters(Config* config, int* productType, int argc,
                                           char** argv) {
  const char* prog = argc > 0 && argv[0] ? argv[0] : "skarv";

  // Pre-scan: the words are read with the option rules of the parse itself,
  // so a grouped "-ks" counts as -s while a "-s" that is an option's
  // argument or follows the positional words does not.
  Config scratch{};
  Filter__setDefaultValues(&scratch, PRODUCT_EARTHSHINE);
  Parser pre{&scratch, argc, argv, prog, true, PRODUCT_EARTHSHINE};
  if (argc > 0) pre.run();
  *productType = pre.type;

  // The defaults are set by type, so this has to wait for the pre-scan and come before the real
  // walk, which overwrites them.
  Filter__setDefaultValues(config, pre.type);
  Parser p{config, argc, argv, prog, false, pre.type};
  if (argc > 0) p.run();
  if (p.status == SUCCESS) p.sunMoonChecks();
  if (p.status == SUCCESS) p.positionals();
  // With no range given, selection goes by pixel number over the default bounds. Without this flag
  // Config__init would leave the range at 0 to -1, and a rectangle search would have no records to
  // look through.
  if (p.status == SUCCESS && !config->pixelFlag && !config->timeFlag) config->pixelFlag = 1;
  if (p.status != SUCCESS) Filter__printUsage(prog);
  return p.status;
}

// Accepts either case. A text shorter than count leaves the remaining switches at 0: "yn" for four
// switches gives 1, 0, 0, 0. A text that is too long changes nothing, but a wrong letter is found
// after the switches were cleared and partly set.
int Filter__setYesNoPreferences(int* switches, short count, const char* text) {
  if (std::strlen(text) > static_cast<size_t>(count)) return 0;
  for (int i = 0; i < count; ++i) switches[i] = 0;
  for (int i = 0; text[i]; ++i) {
    const int ch = std::toupper(static_cast<unsigned char>(text[i]));
    if (ch == 'Y')
      switches[i] = 1;
    else if (ch != 'N')
      return 0;
  }
  return 1;
}

// The text is written by hand and not derived from OPTIONS or the rules above, so a changed option
// has to be changed here as well.
void Filter__printUsage(const char* p) {
  FILE* s = stderr;
  fputs("\nUsage:\n", s);
  fprintf(s, "%s\n\t-i [-g] [-q] input_file\nor\n", p);
  fprintf(s,
          "%s\n\t[-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] "
          "[-c c_filter]\n\t[-a] [-j] [-d] [-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
          "degradation_par_filename]\n\tinput_file output_file\nor\n",
          p);
  fprintf(s,
          "%s\n\t-s [-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] "
          "[-c c_filter]\n\t[-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
          "degradation_par_filename]\n\tinput_file output_file\nor\n",
          p);
  fprintf(s,
          "%s\n\t-m [-b b_filter] [-p p1 p2 | -t t1 t2] [-r lat long lat long]\n\t[-x  x_filter] "
          "[-c c_filter]\n\t[-w] [-n] [-k]\n\t[-e degradation_par_filename]\n\t[-f "
          "degradation_par_filename]\n\tinput_file output_file\n\n",
          p);
  fputs("\nwhere:\n", s);
  fputs("i display general product information\n", s);
  fputs("g display geolocation information\n", s);
  fputs("q display selected information\n", s);
  fputs(
      "b extract bands selected (b_filter = \"BBBBBBBBBB\" one \"B\" for band 1A, 1B,\n  2A, "
      "2B, 3, 4, blind 1a, straylight 1a, 1b and 2a, where B='y' or B='n')\n",
      s);
  fputs("p extract ground pixels between p1 and p2 (from 1 to number of pixels)\n", s);
  fputs(
      "r extract ground pixels between corners upper left\n  and lower right (lat long in "
      "degrees)\n",
      s);
  fputs("t extract ground pixels between t1 and t2 (format DD-MMM-YYYY_HH:MM:SS.m)\n", s);
  fputs(
      "c apply the calibration parameters selected (c_filter = \"LAFSNPIU\" for\n  earthshine, "
      "\"LAFSNBIU\" for sun packages or \"LAFSNIU\" for moon packages;\n  where: L=Leakage, "
      "A=FPA, F=Fixed, S=Straylight, N=Normalize, B=BSDF,\n  P=Polarization, I=Intensity, "
      "U=Unit_Conversion)\n",
      s);
  fputs(
      "x extract specific ground pixels (x_filter = \"XXXX\" one \"X\" for east,\n  center, west "
      "and back scan pixel, where X='y' or X='n')\n",
      s);
  fputs("a compute albedos instead of radiances\n", s);
  fputs("j correct radiance jumps\n", s);
  fputs(
      "d divide (split) output creating one file for each ground pixel\n  containing the sun- "
      "and earthshine-spectrum\n",
      s);
  fputs(
      "n divide (split) output creating one file without sun\n  spectrum for each ground pixel "
      "plus only one file with sun spectrum\n",
      s);
  fputs("w write the calibration data records (FCD and PCDs) in a file\n", s);
  fputs("s extract sun packages\n", s);
  fputs("m extract moon packages\n", s);
  fputs("e instrument degradation plus BSDF asymetric azimuth dependancy correction\n", s);
  fputs("f BSDF asymetric azimuth dependancy correction\n", s);
  fputs("k switch off X-correlation (default is on)\n", s);
}

// Adds the listing types to the three that the pre-scan knows. The order of the tests is the
// precedence: sun and moon come before the listings, and -g with -i counts as geolocation.
FunctionStatus Filter__getProductType(const Config* c, int* productType) {
  if (!c->infoFlag && !c->geolInfoFlag && !c->sunFlag && !c->moonFlag)
    *productType = PRODUCT_EARTHSHINE;
  else if (c->sunFlag)
    *productType = PRODUCT_SUN;
  else if (c->moonFlag)
    *productType = PRODUCT_MOON;
  else if (c->qaInfoFlag)
    *productType = PRODUCT_QA_LISTING;
  else if (c->geolInfoFlag)
    *productType = PRODUCT_GEOLOCATION;
  else if (c->infoFlag)
    *productType = PRODUCT_INFO;
  else {
    *productType = PRODUCT_ILLEGAL;
    // The first test has already taken the case with none of its four flags set, so this is
    // reached only if a flag is added there without a branch of its own.
    FILTER_EXTRACT_LOG.fatal("5.17__1015", KIND_NONE, "program error illegal product type");
    return FATAL;
  }
  return SUCCESS;
}
