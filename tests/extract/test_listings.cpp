// The product-information and geolocation listings, line by line on builder
// products with hand-derived expected texts; in-process and through the
// program.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "extract/listings.h"
#include "run_program.h"
#include "selection_fixture.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/damage.h"
#include "tests/testsupport/sample_product.h"

using namespace skarv_test;

namespace {

// Six earthshine pixels, two sun measurements, no moon measurement.
ProductDesc listed() { return sampleProduct(6, 2, 0); }

// Result of one listing run: the status the listing function returned, and what it wrote to its
// output stream. Tests compare both, because a listing can return ERROR and still have written
// nearly all of its text.
struct Listing {
  FunctionStatus status;
  std::string text;
};

// Reads the static part of the built product, then runs the product-information listing on the
// same stream with the output captured by textOf. The static read has to come first, since the
// listing takes its head from the product structure. The check is an EXPECT because gtest's ASSERT
// macros need a function that returns void.
Listing info(const BuiltProduct& built) {
  Level_1_ProductPtr product = newProduct();
  FILE* stream = built.openStream();
  EXPECT_EQ(Level_1_Product__readStatic(product.get(), stream, 1), SUCCESS);
  // Starts as FATAL, so a listing that was never called cannot pass for a success.
  Listing l{FATAL, ""};
  l.text = textOf([&](FILE* out) {
    l.status = Level_1_Product__showExtractInfo(product.get(), out, stream, 1);
  });
  fclose(stream);
  return l;
}

// Expected text from the first line down to the time correlation, which is everything written
// before any measurement record is needed. The references bring their own line ends, so an empty
// string leaves just the title and a blank line; timeCor comes without a line end.
std::string infoHead(const std::string& references, const std::string& timeCor) {
  return "\nProduct Identifier Record\n"
         "TYSKV0004200011A12345 L1BCDEFGHIJKLMNO\n"
         "\nInput Data Reference\n" +
         references + "\nTARN Software Version, Level 0 to 1 Processing\n" + programVersionField() +
         "\n\n"
         "Key Data Calibration Data Version\n"
         "KD-07\n\n"
         "Product Format Version\n 1\n\n"
         "Time Correlation Information: Orbit Number, UTC Date, Satellite Binary Counter\n" +
         timeCor + "\n\n";
}

// This string and TIME_COR must stay above INFO_LISTING. Namespace-scope objects of one source
// file are initialised in the order of their definitions, and INFO_LISTING is built from both.
const std::string REFERENCES =
    "REFERENCE-PRODUCT-NUMBER-ONE-0000001AX\n"
    "REFERENCE-PRODUCT-NUMBER-TWO-0000002BC\n";
// Orbit number, date and counter, each parted by one blank. When the date has no text form both
// blanks remain, which gives "12345  987654321".
const std::string TIME_COR = "12345 01-JAN-2000 12:00:00.000 987654321";

// Expected band table for a product in which each of the ten fields holds the same count n. The
// count is the sum over earthshine, sun and moon measurements: 6 + 2 + 0 gives 8 for the listed()
// product.
std::string bandCounts(int n) {
  std::string line =
      "Total Number of Data Records per Band (Band 1a to 4, Blind, Straylight 1a to 2a)\n";
  // A field is the number padded on the right to seven characters, plus one blank: 8 becomes "8"
  // and seven blanks. n may have at most seven digits, since the unsigned subtraction would wrap
  // for more.
  const std::string field =
      std::to_string(n) + std::string(7 - std::to_string(n).size(), ' ') + " ";
  for (int b = 0; b < 10; ++b) line += field;
  return line + "\n\n";
}

// Full expected text for listed(). The coverage start lies 1.5 s before the first record: the
// first pixel at 10:00:00.000 gives 09:59:58.500. Six pixels at steps of 1.5 s end at
// 10:00:07.500. The moon has a count but no coverage lines, because it has no measurements.
const std::string INFO_LISTING = infoHead(REFERENCES, TIME_COR) +
                                 "Temporal Coverage Earth\n"
                                 "15-JAN-2003 09:59:58.500 to 15-JAN-2003 10:00:07.500\n\n"
                                 "Number of Earthshine Measurement Pixels\n6\n\n"
                                 "Temporal Coverage Sun\n"
                                 "15-JAN-2003 08:59:58.500 to 15-JAN-2003 09:01:00.000\n\n"
                                 "Number of Sun Measurements\n2\n\n"
                                 "Number of Moon Measurements\n0\n\n" +
                                 bandCounts(8);

const std::string GEO_HEAD =
    "State Vector:  Date,  Orbit  Number,  Position  Vectors  (X,  Y,  Z),  Velocity  Vector  "
    "(dx/dt, "
    "dy/dt, dz/dt)\n";
// The date fills the first 24 characters (11 for the day, a blank, 12 for the time). The test with
// an unconvertible date relies on that when it cuts the line with substr(24).
const std::string STATE_VECTOR =
    "01-JAN-2000 00:00:01.000  12346   7000.500000  -1200.250000      3.750000     -1.500000      "
    "7.250000      0.062500\n";
const std::string GEO_TITLE =
    "\nGeolocation Information: SubsetCounter, 4 Corner and Center Coordinates (Lat., Long.)\n";
// The sample's ground pixels 0 to 5 (kinds 0, 1, 2, 3, 0, 1).
const std::vector<std::string> GEO_LINES = {
    "0 -60.50  12.00 -60.50  28.00 -59.50  12.00 -59.50  28.00 -60.00  20.00\n",
    "1 -60.50  -8.00 -60.50   8.00 -59.50  -8.00 -59.50   8.00 -60.00   0.00\n",
    "2 -60.50 -28.00 -60.50 -12.00 -59.50 -28.00 -59.50 -12.00 -60.00 -20.00\n",
    "3 -60.50 -30.00 -60.50  30.00 -59.50 -30.00 -59.50  30.00 -60.00   0.00\n",
    "0 -60.25  12.00 -60.25  28.00 -59.25  12.00 -59.25  28.00 -59.75  20.00\n",
    "1 -60.25  -8.00 -60.25   8.00 -59.25  -8.00 -59.25   8.00 -59.75   0.00\n",
};

// Expected lines for pixels first to last, zero-based and both included. A first above last gives
// an empty string. The indices are not checked, so they must stay within 0 to 5.
std::string geoLines(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += GEO_LINES[i];
  return out;
}

}  // namespace

// ----------------------------------------------------- product information

TEST(InfoListing, WholeListing) {
  // The capture has to exist before the listing runs, so that the check for an empty log covers
  // the whole call.
  LogCapture log;
  const Listing l = info(buildProduct(listed()));
  EXPECT_EQ(l.status, SUCCESS);
  EXPECT_EQ(l.text, INFO_LISTING);
  EXPECT_TRUE(log.lines().empty());
}

TEST(InfoListing, OneRecordAcrossMidnightAndNoReferences) {
  ProductDesc d = smallProduct();
  d.sph.references.clear();
  MeasurementSet set = sampleMeasurements(d, 1, 0, 1);
  // The start of the coverage is 1000 ms less 1500 ms, so it must borrow from the day: 14-JAN-2003
  // 23:59:59.500. The time is set in the measurement set before addMeasurements puts the set into
  // the product description.
  set.pcd[0].geo.milliseconds = 1000;  // 00:00:01.000
  addMeasurements(d, set);
  const Listing l = info(buildProduct(d));
  EXPECT_EQ(l.status, SUCCESS);
  // Without sun measurements only the count of 0 is expected, with no coverage lines. One
  // earthshine and one moon record make a band count of 2.
  EXPECT_EQ(l.text, infoHead("", TIME_COR) +
                        "Temporal Coverage Earth\n"
                        "14-JAN-2003 23:59:59.500 to 15-JAN-2003 00:00:01.000\n\n"
                        "Number of Earthshine Measurement Pixels\n1\n\n"
                        "Number of Sun Measurements\n0\n\n"
                        "Temporal Coverage Moon\n"
                        "15-JAN-2003 07:59:58.500 to 15-JAN-2003 08:00:00.000\n\n"
                        "Number of Moon Measurements\n1\n\n" +
                        bandCounts(2));
}

TEST(InfoListing, TimesWithoutTextAreErrorsButTheListingGoesOn) {
  ProductDesc d = listed();
  // A day has 86400000 ms, numbered 0 to 86399999, so this is the smallest value that has no time
  // of day.
  d.sph.timeCor.milliseconds = 86400000;  // past the end of the day
  MeasurementSet set = sampleMeasurements(d, 6, 2, 0);
  // 25 hours, on the last of the six pixels. Only the end of the earthshine coverage is lost, as
  // the start comes from pixel 0.
  set.pcd[5].geo.milliseconds = 90000000;
  addMeasurements(d, set);
  LogCapture log;
  const Listing l = info(buildProduct(d));
  EXPECT_EQ(l.status, ERROR);
  std::string want = INFO_LISTING;
  // Each lost date is cut out of the good listing and all other characters must stay the same.
  // Should a searched text be absent, find returns npos and replace throws, so the expectation
  // cannot quietly remain unedited.
  want.replace(want.find(TIME_COR), TIME_COR.size(), "12345  987654321");
  want.replace(want.find("15-JAN-2003 10:00:07.500"), 24, "");
  EXPECT_EQ(l.text, want);
  // Both failures are reported, in the order of the listing. This shows that the first one did not
  // end the run through the product.
  EXPECT_EQ(chain(log), (std::vector<std::string>{
                            "5.2__245 ERROR convert UTC date of Time correlation into ASCII string",
                            "5.2__294 ERROR convert UTC date of the last measurement pixel"}));
  EXPECT_EQ(log.lines()[0].module, "Level_1_Product");
  EXPECT_EQ(log.lines()[0].system, "LEVEL_0_TO_1");
}

TEST(InfoListing, UnreadableTimeRangeStops) {
  BuiltProduct built = buildProduct(listed());
  // Cuts the file 100 bytes into the sixth and last earthshine record. The static part stays
  // readable, but the last time cannot be read.
  built.truncate(built.at.pcd + 5 * PCD_RECORD_SIZE + 100);
  LogCapture log;
  const Listing l = info(built);
  EXPECT_EQ(l.status, FATAL);
  // The time range is read before the coverage title is written, so the text ends with the head.
  EXPECT_EQ(l.text, infoHead(REFERENCES, TIME_COR));
  const auto lines = chain(log);
  // Only the last two lines are compared, the record reader's and then its caller's, so lower
  // layers may write lines of their own before them. The size check keeps the index from going
  // below zero.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "5.2__424 FATAL Can't read last PCD, SCD or MCD from Level 1 Product file");
  EXPECT_EQ(lines.back(), "5.2__271 FATAL Can't read time range of PCD from Level 1 Product file");
  // The line for the unreadable range carries another system name than the time conversion lines,
  // which use LEVEL_0_TO_1.
  EXPECT_EQ(log.lines().back().system, "EXTRACT_DATA");
}

// Each region's own lines: a first or last time without text form (the
// coverage start is the first time minus 1.5 s), and a time range that
// cannot be read.
TEST(InfoListing, EachRegionHasItsOwnLines) {
  // One bad time in one region. The coverage text is what must follow the region's title: the bad
  // end is empty, while " to " and the good end remain.
  struct Case {
    int region;  // 0 earth, 1 sun, 2 moon
    bool last;
    const char* id;
    const char* coverage;
  };
  const Case cases[] = {
      {0, false, "5.2__286", " to 15-JAN-2003 10:00:03.000"},
      {0, true, "5.2__294", "15-JAN-2003 09:59:58.500 to "},
      {1, false, "5.2__335", " to 15-JAN-2003 09:01:00.000"},
      {1, true, "5.2__343", "15-JAN-2003 08:59:58.500 to "},
      {2, false, "5.2__385", " to 15-JAN-2003 08:01:00.000"},
      {2, true, "5.2__393", "15-JAN-2003 07:59:58.500 to "},
  };
  const char* names[3] = {"Earth", "Sun", "Moon"};
  for (const Case& k : cases) {
    ProductDesc d = smallProduct();
    // Three earthshine pixels (10:00:00, 10:00:01.5 and 10:00:03) and two records each for sun and
    // moon, one minute apart. That is why the last index is 2 for the earth and 1 for the others.
    MeasurementSet set = sampleMeasurements(d, 3, 2, 2);
    // 86401500 ms less 1.5 s is still past the end of the day.
    const uint32_t ms = k.last ? 90000000u : 86401500u;
    if (k.region == 0) set.pcd[k.last ? 2 : 0].geo.milliseconds = ms;
    if (k.region == 1) set.scd[k.last ? 1 : 0].milliseconds = ms;
    if (k.region == 2) set.mcd[k.last ? 1 : 0].milliseconds = ms;
    addMeasurements(d, set);
    LogCapture log;
    const Listing l = info(buildProduct(d));
    EXPECT_EQ(l.status, ERROR) << k.id;
    // Comparing the whole log with a single line also proves that the two untouched regions
    // converted without complaint.
    EXPECT_EQ(chain(log),
              std::vector<std::string>{std::string(k.id) + " ERROR convert UTC date of the " +
                                       (k.last ? "last" : "first") + " measurement pixel"});
    EXPECT_NE(l.text.find(std::string("Temporal Coverage ") + names[k.region] + "\n" + k.coverage +
                          "\n\n"),
              std::string::npos)
        << k.id;
  }

  // Regions whose last record is cut off. The earthshine region is left out here because
  // UnreadableTimeRangeStops covers it.
  const struct {
    int region;
    const char* id;
    const char* text;
    const char* before;  // the last lines written
  } cuts[] = {
      {1, "5.2__320", "time range of SCD from Level 1 Product file",
       "Number of Earthshine Measurement Pixels\n3\n\n"},
      {2, "5.2__370", "time range of MCD from Level 1 Product file",
       "Number of Sun Measurements\n2\n\n"},
  };
  for (const auto& k : cuts) {
    BuiltProduct built = buildProduct(sampleProduct(3, 2, 2));
    // The cut falls 100 bytes into the second of two records, so the first time of the region can
    // still be read and the last cannot. The regions listed earlier stay whole, which lets the
    // listing get as far as the text in `before`.
    built.truncate((k.region == 1 ? built.at.scd : built.at.mcd) + SMCD_RECORD_SIZE + 100);
    LogCapture log;
    const Listing l = info(built);
    EXPECT_EQ(l.status, FATAL);
    const std::string before = k.before;
    // Guards the subtraction in the next check: for a shorter text the unsigned difference would
    // wrap and substr would throw instead of reporting a failed comparison.
    ASSERT_GE(l.text.size(), before.size());
    EXPECT_EQ(l.text.substr(l.text.size() - before.size()), before) << k.id;
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(chain(log).back(), std::string(k.id) + " FATAL Can't read " + k.text);
    EXPECT_EQ(log.lines().back().system, "EXTRACT_DATA");
    EXPECT_EQ(log.lines().back().module, "Level_1_Product");
  }
}

TEST(InfoListing, IdentificationLineWriteError) {
  Level_1_ProductPtr product = newProduct();
  const BuiltProduct built = buildProduct(listed());
  FILE* stream = built.openStream();
  ASSERT_EQ(Level_1_Product__readStatic(product.get(), stream, 1), SUCCESS);
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // On Linux every write to /dev/full fails with "no space left". Without a buffer the failure
  // shows at the very write that causes it, here the identification record. The buffering mode
  // must be set before anything is written to the stream.
  setvbuf(full, nullptr, _IONBF, 0);
  LogCapture log;
  EXPECT_EQ(Level_1_Product__showExtractInfo(product.get(), full, stream, 1), FATAL);
  EXPECT_EQ(chain(log), (std::vector<std::string>{
                            "5.1__146 FATAL Can't write PIR into exract level 1 file",
                            "5.2__190 FATAL Can't write PIR in extract level 1 product"}));
  fclose(full);
  fclose(stream);
}

// A listing short enough to stay in its stream's buffer fails when the
// buffer cannot be written out; the product-information listing has no line
// of its own for it (the driver's line names the listing).
TEST(InfoListing, BufferedWriteErrorFailsTheListing) {
  Level_1_ProductPtr product = newProduct();
  const BuiltProduct built = buildProduct(listed());
  FILE* stream = built.openStream();
  ASSERT_EQ(Level_1_Product__readStatic(product.get(), stream, 1), SUCCESS);
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IOFBF, 1 << 16);  // the whole listing fits
  LogCapture log;
  // The status is taken before fclose, so the listing itself has to write out its buffer and look
  // at the result. If it left that to fclose, it would return SUCCESS here.
  EXPECT_EQ(Level_1_Product__showExtractInfo(product.get(), full, stream, 1), FATAL);
  EXPECT_TRUE(log.lines().empty());
  fclose(full);
  fclose(stream);
}

// -------------------------------------------------------------- geolocation

namespace {

// Runs the geolocation listing over the range already stored in the fixture's configuration, so
// f.init() has to succeed first. The state vector comes from f.built, the ground pixels from the
// stream in f.c; a test can therefore damage the one and leave the other whole. Without `out` the
// text is captured, with it the text goes to that stream and l.text stays empty.
Listing geolocation(SelectionFixture& f, FILE* out = nullptr) {
  Level_1_ProductPtr product = newProduct();
  EXPECT_EQ(readStatic(f.built, product.get()), SUCCESS);
  Listing l{FATAL, ""};
  auto show = [&](FILE* s) { l.status = Config__extractGLRInfoShow(s, f.c, &product->SPH1, 0, 1); };
  if (out)
    show(out);
  else
    l.text = textOf(show);
  return l;
}

}  // namespace

TEST(GeolocationListing, SelectedRange) {
  SelectionFixture f(listed());
  // The option counts pixels from 1 and the configuration from 0, both ends included. Options 3
  // and 5 become 2 and 4, which gives three lines.
  f.c->pixelStart = 2;  // -p 3 5
  f.c->pixelStop = 4;
  ASSERT_EQ(f.init(), SUCCESS);
  const Listing l = geolocation(f);
  EXPECT_EQ(l.status, SUCCESS);
  EXPECT_EQ(l.text, GEO_HEAD + STATE_VECTOR + GEO_TITLE + geoLines(2, 4));
}

TEST(GeolocationListing, WholeRegionAndKindAsRead) {
  ProductDesc d = smallProduct();
  MeasurementSet set = sampleMeasurements(d, 6, 0, 0);
  // A subset counter outside the sample's kinds 0 to 3. It must be printed as it stands in the
  // record, not mapped or refused.
  set.pcd[5].tail.aux.subsetCounter = 7;
  addMeasurements(d, set);
  SelectionFixture f(d);
  ASSERT_EQ(f.init(), SUCCESS);
  const Listing l = geolocation(f);
  EXPECT_EQ(l.status, SUCCESS);
  std::string lines = geoLines(0, 5);
  // Pixels 1 and 5 both start with "1 ", so the search runs from the end to hit the last line. The
  // +1 steps over the line break that belongs to pixel 4.
  lines[lines.rfind("\n1 ") + 1] = '7';
  EXPECT_EQ(l.text, GEO_HEAD + STATE_VECTOR + GEO_TITLE + lines);
}

TEST(GeolocationListing, EmptyRangeGivesTheHeaderLinesOnly) {
  SelectionFixture f(listed());
  ASSERT_EQ(f.init(), SUCCESS);
  // Set after init, which works out these two fields itself. With the first above the last, the
  // loop over the pixels has nothing to do.
  f.c->FirstMeasPixel = 3;
  f.c->LastMeasPixel = 2;
  EXPECT_EQ(geolocation(f).text, GEO_HEAD + STATE_VECTOR + GEO_TITLE);
}

TEST(GeolocationListing, StateVectorWithoutTextStopsBeforeTheLines) {
  ProductDesc d = listed();
  d.sph.propagator.stateVector.milliseconds = 86400000;
  SelectionFixture f(d);
  ASSERT_EQ(f.init(), SUCCESS);
  LogCapture log;
  const Listing l = geolocation(f);
  EXPECT_EQ(l.status, ERROR);
  // The 24 characters of the date are replaced by 16 blanks, and the orbit number and vectors
  // follow unchanged. The title is still written, but no ground pixel is.
  EXPECT_EQ(l.text, GEO_HEAD + std::string(16, ' ') + STATE_VECTOR.substr(24) + GEO_TITLE);
  EXPECT_EQ(chain(log),
            std::vector<std::string>{
                "5.7__2366 ERROR error converting UTC time of TYR_PropagatorState to ASCII"});
}

TEST(GeolocationListing, UnreadableRecordStops) {
  BuiltProduct cut = buildProduct(listed());
  SelectionFixture f(listed());
  ASSERT_EQ(f.init(), SUCCESS);
  // The cut is 10 bytes into the fourth record, so pixels 0 to 2 are listed before the read fails.
  cut.truncate(cut.at.pcd + 3 * PCD_RECORD_SIZE + 10);
  // The selection was made on the whole product; only now is the stream swapped, so that the
  // failure comes from the listing and not from init. The old stream is closed here because the
  // configuration loses its only pointer to it.
  fclose(f.c->Level_1_ProductStream);
  f.c->Level_1_ProductStream = cut.openStream();
  LogCapture log;
  const Listing l = geolocation(f);
  EXPECT_EQ(l.status, FATAL);
  EXPECT_EQ(l.text, GEO_HEAD + STATE_VECTOR + GEO_TITLE + geoLines(0, 2));
  const auto lines = chain(log);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "5.1__205 FATAL Can't read PCD from level 1 product file");
  EXPECT_EQ(lines.back(), "5.7__2401 FATAL Can't read PCD from level 1 product file");
}

TEST(GeolocationListing, WriteErrorStops) {
  SelectionFixture f(listed());
  ASSERT_EQ(f.init(), SUCCESS);
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  LogCapture log;
  EXPECT_EQ(geolocation(f, full).status, FATAL);
  // Writing already fails at the lines before the first pixel, yet this single line is the whole
  // log: those earlier writes report nothing of their own.
  EXPECT_EQ(chain(log), std::vector<std::string>{"5.7__2440 FATAL Can't write Geolocation record"});
  fclose(full);
}

TEST(GeolocationListing, BufferedWriteErrorStops) {
  SelectionFixture f(listed());
  ASSERT_EQ(f.init(), SUCCESS);
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IOFBF, 1 << 16);  // the whole listing fits
  LogCapture log;
  EXPECT_EQ(geolocation(f, full).status, FATAL);
  // The same line as without a buffer, unlike the product-information listing, which fails
  // silently in this case. Both ways of failing have to end in FATAL.
  EXPECT_EQ(chain(log), std::vector<std::string>{"5.7__2440 FATAL Can't write Geolocation record"});
  fclose(full);
}

// ------------------------------------------------------------- the program

namespace {

// The program prints this header to standard output ahead of either listing, so the expected
// outputs below start with it.
const std::string HEADER = extractHeader(EARTHSHINE_NAMES, UNITS_PHOTON);
const std::string FAILED = "skarv 5.3__270 FATAL Error extracting level 1 product";

// Writes the product into a fresh folder, runs the program there and returns its output and exit
// code. The arguments are a copy because the program name is put in front of them. *log is
// replaced, not extended, and is filled before the folder object goes out of scope.
ProgramRun run(const ProductDesc& d, std::vector<std::string> args, std::vector<std::string>* log) {
  TempDir dir;
  EXPECT_TRUE(buildProduct(d).writeFile((dir / "product.l1").string()));
  args.insert(args.begin(), "skarv");
  ProgramRun r = runProgram(dir.path(), args);
  *log = logSummary(dir / "skarv.err");
  return r;
}

}  // namespace

TEST(ListingProgram, InfoWithTheSoftwareVersionWarning) {
  ProductDesc d = listed();
  d.sph.softwareVersion = "2.10";  // five bytes, the fifth zero
  std::vector<std::string> log;
  const ProgramRun r = run(d, {"-i", "product.l1"}, &log);
  EXPECT_EQ(r.exitCode, 0);
  // The listing shows the product's version field, zero byte included.
  const size_t at = INFO_LISTING.find(programVersionField() + "\n\n");
  // The position is used to cut the listing in two, so the test must stop if the version field is
  // not found.
  ASSERT_NE(at, std::string::npos);
  // Expected order: header, warning box, listing. The box ends the version at its zero byte, while
  // the listing prints all five bytes. The zero is therefore added as a one-character string,
  // since appending a C string would drop it, and at + 5 skips the field it replaces.
  EXPECT_EQ(r.out, HEADER +
                       "\t************************************************************\n"
                       "\t** WARNING: The software version used to generate the     **\n"
                       "\t**          Level 1 product (2.10) is different to the   **\n"
                       "\t**          version of the extraction program (" +
                       programVersionField() +
                       ")     **\n"
                       "\t************************************************************\n" +
                       INFO_LISTING.substr(0, at) + std::string("2.10", 4) + std::string(1, '\0') +
                       INFO_LISTING.substr(at + 5));
  // The warning goes to standard output alone; the log stays empty and the exit code is 0.
  EXPECT_TRUE(log.empty());
}

TEST(ListingProgram, GeolocationByNumberAndWhole) {
  std::vector<std::string> log;
  ProgramRun r = run(listed(), {"-g", "-p", "3", "5", "product.l1"}, &log);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, HEADER + GEO_HEAD + STATE_VECTOR + GEO_TITLE + geoLines(2, 4));
  r = run(listed(), {"-g", "product.l1"}, &log);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, HEADER + GEO_HEAD + STATE_VECTOR + GEO_TITLE + geoLines(0, 5));
  EXPECT_TRUE(log.empty());
}

TEST(ListingProgram, FailuresEndWithExitCodeOne) {
  // A product, the arguments for it and the complete log expected, in order. The lines run from
  // the innermost cause to the program's closing line.
  struct Case {
    const char* name;
    ProductDesc desc;
    std::vector<std::string> args;
    std::vector<std::string> log;
  };
  // No earthshine pixels at all, so even a listing without -p has no range to show.
  ProductDesc noEarth = sampleProduct(0, 2, 0);
  ProductDesc badTime = listed();
  // The listing itself only returns ERROR for this time and carries on, but the program turns that
  // into a FATAL line and exit code 1.
  badTime.sph.timeCor.milliseconds = 86400000;
  // Complete records 0 and 7 only: -a -p 2 3 leaves no record.
  ProductDesc sparse = smallProduct();
  MeasurementSet set = sampleMeasurements(sparse, 10, 0, 0);
  // An index of -1 makes a record incomplete. Options 2 and 3 mean records 1 and 2, both
  // incomplete, so trimming the range to complete records leaves nothing.
  for (int m = 1; m < 10; ++m)
    if (m != 7) set.pcd[m].tail.scienceDataIndex[3] = -1;
  addMeasurements(sparse, set);
  // The geolocation, earthshine and moon paths end with the same words, and only the message id in
  // front (1507, 1401 or 1461) tells which path gave up.
  const std::string noRange = " FATAL Cannot find the required pixel range in the level 1 product";
  const Case cases[] = {
      {"GeolocationWithoutEarthshine",
       noEarth,
       {"-g", "product.l1"},
       {"Config 5.7__1507" + noRange, FAILED}},
      {"InfoWithBadTime",
       badTime,
       {"-i", "product.l1"},
       {"Level_1_Product 5.2__245 ERROR convert UTC date of Time correlation into ASCII string",
        "Config 5.7__1489 FATAL Can't write INFO of Extract Level 1 Product", FAILED}},
      {"PixelBeyondTheRegion",
       listed(),
       {"-p", "20", "30", "product.l1", "out"},
       {"Config 5.7__566 FATAL lower Pixel interval (20) out of range of Level 1 Product Data",
        "Config 5.7__1401" + noRange, FAILED}},
      {"AlbedoRangeLeftEmpty",
       sparse,
       {"-a", "-p", "2", "3", "product.l1", "out"},
       {"Config 5.7__1012 FATAL Can't find  complete set of pixel in specified range",
        "Config 5.7__1401" + noRange, FAILED}},
      {"MoonWithoutRecords",
       listed(),
       {"-m", "product.l1", "out"},
       {"Config 5.7__1461" + noRange, FAILED}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    const ProgramRun r = run(c.desc, c.args, &log);
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// A record size below the earthshine record made the records overlap, so
// the listing showed bytes of neighbouring records as coordinates (size 512)
// or ground pixel 0 again and again (size 0): the static read refuses it and
// the run ends with exit code 1. Padded records list as the exact ones do.
TEST(ListingProgram, EarthshineRecordSizeBelowTheRecordEndsTheRun) {
  for (int32_t size : {512, 0}) {
    SCOPED_TRACE(size);
    TempDir dir;
    BuiltProduct built = buildProduct(listed());
    // Only the size entry in the file's bytes is changed; the records themselves keep their
    // length. The entry is thus the one thing the static read can object to.
    built.setI32(layout::fsr1SizePos(layout::FSR1_PCD), size);
    ASSERT_TRUE(built.writeFile((dir / "product.l1").string()));
    const ProgramRun r = runProgram(dir.path(), {"skarv", "-g", "product.l1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find(GEO_TITLE), std::string::npos) << "nothing is listed";
    EXPECT_EQ(logSummary(dir / "skarv.err"),
              (std::vector<std::string>{
                  "Level_1_Product 5.2__490 FATAL Invalid FSR1, PCD_Size: " + std::to_string(size) +
                      " (record 737 bytes)",
                  "Config 5.7__1235 FATAL Can't read  PIR, FSR1, SPH1, FCD from Level 1 Product",
                  FAILED}));
  }
}

TEST(ListingProgram, PaddedEarthshineRecordsListAsExactOnes) {
  ProductDesc d = listed();
  // Each record grows from 737 to 800 bytes with 0xEE as filler. The declared size has to change
  // with it, because the reader steps from record to record by that size. A step of 737 would land
  // in the filler and spoil the coordinates from pixel 1 on.
  for (Bytes& record : d.pcd.records) record.resize(800, 0xEE);
  d.pcd.recordSize = 800;
  std::vector<std::string> log;
  const ProgramRun r = run(d, {"-g", "product.l1"}, &log);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, HEADER + GEO_HEAD + STATE_VECTOR + GEO_TITLE + geoLines(0, 5));
  EXPECT_TRUE(log.empty());
}

// ------------------------------------------------------- damaged products

namespace {

// The status word of the gravest of the lines written since `before` lines
// were there, "SUCCESS" for none: a listing or a selection that returns
// ERROR or FATAL has said why in the log, and one that succeeds has written
// nothing.
std::string gravestSince(const LogCapture& log, size_t before) {
  // FATAL wins wherever it stands, and ERROR counts only while nothing graver was seen. ERROR,
  // FATAL, ERROR therefore gives FATAL. Lines of any other status are passed over.
  std::string word = "SUCCESS";
  const std::vector<LogLine> lines = log.lines();
  for (size_t i = before; i < lines.size(); ++i)
    if (lines[i].status == "FATAL" || (lines[i].status == "ERROR" && word == "SUCCESS"))
      word = lines[i].status;
  return word;
}

// The lines that the albedo alignment writes without stopping the selection.
bool alignmentLinesOnly(const LogCapture& log, size_t before) {
  // True as well when no line was added, so the caller need not treat a clean selection
  // separately.
  const std::vector<LogLine> lines = log.lines();
  for (size_t i = before; i < lines.size(); ++i) {
    const std::string& id = lines[i].messageId;
    if (id != "5.7__1012" && id != "5.7__814" && id != "5.7__826") return false;
  }
  return true;
}

}  // namespace

TEST(DamagedProducts, ListingsAndSelectionStayWithinTheProduct) {
  ProductDesc desc = smallProduct();
  MeasurementSet set = sampleMeasurements(desc, 12, 3, 2);
  // Records 0, 3, 6 and 9 become incomplete, so a selection with the albedo flag has gaps to work
  // around, one of them at the very start of the region.
  for (int m = 0; m < 12; m += 3) set.pcd[m].tail.scienceDataIndex[3] = -1;
  addMeasurements(desc, set);
  const BuiltProduct original = buildProduct(desc);
  // Writes to /dev/null succeed, so a FATAL from a listing below must come from the product. That
  // matters because a failed buffer write would return FATAL without a log line and break the
  // comparison of status and log.
  FILE* sink = fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  // One capture serves all rounds and keeps growing, which is why each check notes the line count
  // first and looks only at what came after it.
  LogCapture log;
  // A fixed seed makes every run draw the same damage and the same options, so the round number in
  // a failure message is enough to find the case again.
  Dice dice{20030115};
  int readable = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = original.bytes;
    damageMeasurements(bytes, original.at, 12, dice);
    // Damage may leave nothing at all, and fmemopen is allowed to refuse a size of zero.
    if (bytes.empty()) continue;
    // The stream works directly on the memory of `bytes`, which must therefore outlive it and not
    // be resized before fclose.
    FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    Level_1_ProductPtr product = newProduct();
    // Refusing a damaged static part is a correct outcome, so the round is dropped without a
    // failure and is not counted as readable.
    if (Level_1_Product__readStatic(product.get(), stream, 1) != SUCCESS) {
      fclose(stream);
      continue;
    }
    ++readable;
    size_t before = log.lines().size();
    const FunctionStatus info = Level_1_Product__showExtractInfo(product.get(), sink, stream, 1);
    EXPECT_EQ(gravestSince(log, before), FunctionStatus2Str(info)) << round;

    const FSR1& fsr = product->FSR1;
    // 0 is earthshine, 1 sun and 2 moon. Each type gets a new configuration, so no option drawn
    // for one carries over to the next, but all three read the same stream.
    for (int type = 0; type < 3; ++type) {
      const ProductRegion region = Level_1_Product__region(&fsr, type);
      Config* c = Config__new();
      Filter__setDefaultValues(c, type);
      c->Level_1_ProductStream = stream;
      const int n = region.count;
      if (dice.below(2)) {
        c->timeFlag = 1;
        const uint32_t base = type == 0   ? SAMPLE_EARTH_START_MS
                              : type == 1 ? SAMPLE_SUN_START_MS
                                          : SAMPLE_MOON_START_MS;
        // The start is drawn from 20 s before the region's first time to almost 180 s after it,
        // and the stop up to almost 200 s later. Twelve earthshine pixels at 1.5 s steps span only
        // 16.5 s, so ranges that cover, cut and miss the region all occur. Adding the base first
        // keeps the unsigned sum from going below zero.
        c->timeStart = UTC{SAMPLE_DAY, base + static_cast<uint32_t>(dice.below(200000)) - 20000};
        c->timeStop =
            UTC{SAMPLE_DAY, c->timeStart.milliseconds + static_cast<uint32_t>(dice.below(200000))};
      } else {
        c->pixelFlag = 1;
        // Indices count from 0, so valid ones run from 0 to n - 1. The draw goes past both ends on
        // purpose. One stop in four is INT_MAX, where adding even 1 would overflow an int.
        c->pixelStart = dice.between(-2, n + 1);
        c->pixelStop = dice.below(4) == 0 ? INT_MAX : dice.between(c->pixelStart, n + 2);
      }
      if (type == 0) {
        c->albedoFlag = static_cast<int>(dice.below(2));
        if (dice.below(2)) {
          c->regionFlag = 1;
          // Longitudes span both the -180 to 180 and the 0 to 360 convention. The two corners are
          // drawn independently, so the box may be upside down or hold no pixel.
          c->topLeftCoord = {static_cast<float>(dice.between(-90, 90)),
                             static_cast<float>(dice.between(-180, 360))};
          c->bottomRightCoord = {static_cast<float>(dice.between(-90, 90)),
                                 static_cast<float>(dice.between(-180, 360))};
        }
      }
      before = log.lines().size();
      const FunctionStatus selected =
          Config__init(c, type, region.readTime, region.start, region.count, region.recordSize,
                       Level_1_Product__bandDataStart(&fsr), fsr.NoOfBDR_Rec, fsr.BDR_Rec_Size, 1);
      // Each outcome has its own rule for the log: FATAL must have said why, WARNING belongs to an
      // empty region and is silent, and SUCCESS needs at least one record.
      if (selected == FATAL) {
        EXPECT_EQ(gravestSince(log, before), "FATAL") << round << " " << type;
      } else if (selected == WARNING) {
        // Only an empty region warns, and a warning is not written.
        EXPECT_EQ(n, 0) << round << " " << type;
        EXPECT_EQ(log.lines().size(), before) << round << " " << type;
      } else {
        ASSERT_EQ(selected, SUCCESS) << round << " " << type;
        EXPECT_GT(n, 0) << round << " " << type;
        // The albedo alignment may have failed without stopping the selection.
        EXPECT_TRUE(c->albedoFlag ? alignmentLinesOnly(log, before) : log.lines().size() == before)
            << round << " " << type;
      }
      // A selection can succeed and still leave an empty range, with the first index above the
      // last. There are then no bounds to check and nothing to list.
      if (selected == SUCCESS && c->FirstMeasPixel <= c->LastMeasPixel) {
        // A selected range lies inside the region.
        EXPECT_GE(c->FirstMeasPixel, 0) << round << " " << type;
        // An index equal to n would already address bytes behind the region's last record.
        EXPECT_LT(c->LastMeasPixel, n) << round << " " << type;
        if (type == 0) {
          before = log.lines().size();
          const FunctionStatus listed = Config__extractGLRInfoShow(sink, c, &product->SPH1, 0, 1);
          EXPECT_EQ(gravestSince(log, before), FunctionStatus2Str(listed)) << round;
        }
      }
      // The stream belongs to the round: the next type still reads from it and it is closed after
      // the loop. The configuration has to let go of it before it is deleted.
      c->Level_1_ProductStream = nullptr;
      Config__delete(c);
    }
    fclose(stream);
  }
  fclose(sink);
  // Most damaged products still have a readable static part, so the listings
  // and the selection ran on them.
  EXPECT_GT(readable, 100);
}
