// What an accepted command line leaves in the configuration, and the
// argument readers.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extract/config.h"
#include "extract/options.h"

namespace {

// The config keeps pointers into words, so a test that reads a file name needs the whole struct
// alive. The starting values type -1 and status FATAL are ones no test here expects, so a parse
// that sets neither can't pass for a good one.
struct Parsed {
  std::vector<std::string> words;
  std::vector<char*> argv;
  ConfigPtr config{Config__new()};
  int type = -1;
  FunctionStatus status = FATAL;
};

// Parses "skarv" followed by args; the words live as long as the result.
std::unique_ptr<Parsed> parse(std::vector<std::string> args) {
  auto p = std::make_unique<Parsed>();
  p->words = std::move(args);
  // The program name goes in before any pointer is taken: the insertion moves the strings, and
  // pointers from data() taken earlier could dangle.
  p->words.insert(p->words.begin(), "skarv");
  for (auto& w : p->words) p->argv.push_back(w.data());
  // Ends the array as main's argv ends. The count passed below is words.size(), which leaves this
  // entry out.
  p->argv.push_back(nullptr);
  // Keeps the parser's messages out of the test output; the text is dropped. GoogleTest allows one
  // stderr capture at a time, so this one must end before parse is called again.
  testing::internal::CaptureStderr();
  p->status = Filter__parseUserParameters(p->config.get(), &p->type,
                                          static_cast<int>(p->words.size()), p->argv.data());
  testing::internal::GetCapturedStderr();
  return p;
}

// Copies n ints into a vector, so that a whole array is compared and printed at once; n must not
// exceed the array's length.
std::vector<int> v(const int* a, int n) { return std::vector<int>(a, a + n); }

TEST(Options, PlainRunSelectsAllPixels) {
  auto p = parse({"in.l1", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->type, 0);
  EXPECT_STREQ(p->config->inputFilename, "in.l1");
  EXPECT_STREQ(p->config->outputFilename, "out");
  EXPECT_EQ(p->config->pixelFlag, 1);
  EXPECT_EQ(p->config->pixelStart, 0);
  // The largest 32-bit int, so the default range has no practical upper end.
  EXPECT_EQ(p->config->pixelStop, 2147483647);
}

TEST(Options, TheWordsAreReferredToNotCopied) {
  auto p = parse({"in.l1", "out"});
  // EXPECT_EQ on char pointers compares addresses, where EXPECT_STREQ compares text: a copy of the
  // same name would fail here.
  EXPECT_EQ(p->config->inputFilename, p->argv[1]);
  EXPECT_EQ(p->config->outputFilename, p->argv[2]);
}

TEST(Options, PreScanFollowsTheOptionRules) {
  const struct {
    std::vector<std::string> args;
    // The type that the parse itself hands back. Letters may share one dash: "-kjm" gives 2 just
    // as "-m" does.
    int type;
    int sunFlag;
  } cases[] = {
      {{"-s", "in", "out"}, 1, 1},
      {{"-m", "in", "out"}, 2, 0},
      {{"-ks", "in", "out"}, 1, 1},
      {{"-kjm", "in", "out"}, 2, 0},
      {{"-x", "YYYY", "in", "-s"}, 0, 0},  // after the input name: the output name
      {{"-c", "LP", "in", "out"}, 0, 0},
      {{"--", "-s", "out"}, 0, 0},  // after "--": the input name
  };
  for (const auto& c : cases) {
    auto p = parse(c.args);
    EXPECT_EQ(p->status, SUCCESS) << c.args[0];
    EXPECT_EQ(p->type, c.type) << c.args[0];
    EXPECT_EQ(p->config->sunFlag, c.sunFlag) << c.args[0];
  }
}

TEST(Options, SunPreScanGivesSunDefaultsAndLetters) {
  // The letters stand before -s yet are judged by type 1: b is refused for type 0 (see
  // CalibrationLetters), so the type has to be known before -c is handled. With a and u left out,
  // entries 1 and 8 are 0, and b sets entry 7.
  auto p = parse({"-c", "lfsnbi", "-s", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->type, 1);
  EXPECT_EQ(v(p->config->calibrationFilter, 10), (std::vector<int>{1, 0, 1, 1, 1, 0, 1, 1, 0, 0}));
}

TEST(Options, AlbedoClearsUnitConversion) {
  auto p = parse({"-a", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->config->albedoFlag, 1);
  EXPECT_EQ(p->config->calibrationFilter[8], 0);
}

TEST(Options, EmptyCalibrationTurnsEverySwitchOff) {
  // An empty word still counts as the argument of -c, so "in" remains the input name.
  auto p = parse({"-c", "", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(v(p->config->calibrationFilter, 10), std::vector<int>(10, 0));
}

TEST(Options, BandAndKindFilters) {
  auto p = parse({"-b", "YY", "-x", "ynnn", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  // Two letters fill the first two entries, and the eight without a letter become 0.
  EXPECT_EQ(v(p->config->bandself, 10), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v(p->config->x_filter, 4), (std::vector<int>{1, 0, 0, 0}));
}

TEST(Options, PixelRangeIsZeroBased) {
  auto p = parse({"-p", "5", "5", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->config->pixelStart, 4);
  EXPECT_EQ(p->config->pixelStop, 4);
  // A leading blank and a plus sign are accepted and reading stops at the first character that is
  // no digit: " +3xyz" is 3, stored as 2.
  auto q = parse({"-p", " +3xyz", "12", "in", "out"});
  ASSERT_EQ(q->status, SUCCESS);
  EXPECT_EQ(q->config->pixelStart, 2);
  EXPECT_EQ(q->config->pixelStop, 11);
}

TEST(Options, TimesAreReadAsWritten) {
  // 05-JAN-2004 is day 19727 after 1950-01-01; 13:45:10 is 49510000 ms.
  const struct {
    const char* text;
    // The digits after the point are a decimal fraction, not a count of milliseconds: ".5" adds
    // 500 and ".25" adds 250.
    uint32_t ms;
  } cases[] = {
      {"05-JAN-2004_13:45:10", 49510000},
      {"05-JAN-2004_13:45:10.5", 49510500},
      {"05-JAN-2004_13:45:10.25", 49510250},
      {"05-JAN-2004_13:45:10.500", 49510500},
  };
  for (const auto& c : cases) {
    auto p = parse({"-t", c.text, "06-JAN-2004_00:00:00", "in", "out"});
    ASSERT_EQ(p->status, SUCCESS) << c.text;
    EXPECT_EQ(p->config->timeFlag, 1);
    // A time range clears the pixel selection that a plain run has on.
    EXPECT_EQ(p->config->pixelFlag, 0);
    EXPECT_EQ(p->config->timeStart.days, 19727u) << c.text;
    EXPECT_EQ(p->config->timeStart.milliseconds, c.ms) << c.text;
    EXPECT_EQ(p->config->timeStop.days, 19728u);
    EXPECT_EQ(p->config->timeStop.milliseconds, 0u);
  }
}

TEST(Options, EqualTimesAreAccepted) {
  auto p = parse({"-t", "05-JAN-2004_13:45:10.5", "05-JAN-2004_13:45:10.5", "in", "out"});
  EXPECT_EQ(p->status, SUCCESS);
}

TEST(Options, RectangleCorners) {
  // "-20" and "-30.25" begin with a dash but are taken as coordinates, not as options.
  auto p = parse({"-r", "10.5", "-20", "-30.25", "400", "in", "out"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->config->regionFlag, 1);
  // Unlike -t, a rectangle leaves the pixel selection on.
  EXPECT_EQ(p->config->pixelFlag, 1);
  // Exact comparison works because these four values have exact binary forms.
  EXPECT_EQ(p->config->topLeftCoord.latitude, 10.5f);
  EXPECT_EQ(p->config->topLeftCoord.longitude, -20.0f);
  EXPECT_EQ(p->config->bottomRightCoord.latitude, -30.25f);
  EXPECT_EQ(p->config->bottomRightCoord.longitude, 400.0f);
}

TEST(Options, QaNumbers) {
  const struct {
    std::vector<std::string> args;
    // Up to three numbers may follow -q, and those not given stay at 41, 600 and 10. The first
    // word that is no number is the input name; once three are taken, even "7" is.
    int step, ratio, mean;
    const char* input;
  } cases[] = {
      {{"-q", "in", "out"}, 41, 600, 10, "in"},
      {{"-q", "20", "in", "out"}, 20, 600, 10, "in"},
      {{"-q", "20", "300", "5", "in", "out"}, 20, 300, 5, "in"},
      {{"-q", "20", "0", "1", "in", "out"}, 20, 0, 1, "in"},
      {{"-q", "20", "1023", "in", "out"}, 20, 1023, 10, "in"},
      {{"-q20", "in", "out"}, 20, 600, 10, "in"},
      {{"-kq7", "8", "9", "in", "out"}, 7, 8, 9, "in"},
      {{"-q", "20", "300", "5", "7", "out"}, 20, 300, 5, "7"},
  };
  for (const auto& c : cases) {
    auto p = parse(c.args);
    ASSERT_EQ(p->status, SUCCESS) << c.args[1];
    EXPECT_EQ(p->config->qaInfoFlag, 1);
    EXPECT_EQ(p->config->qaPixelStep, c.step) << c.args[1];
    EXPECT_EQ(p->config->qaRatioPixel, c.ratio) << c.args[1];
    EXPECT_EQ(p->config->qaMeanPixels, c.mean) << c.args[1];
    EXPECT_STREQ(p->config->inputFilename, c.input);
  }
}

TEST(Options, ListingsNeedNoOutputName) {
  // The word after the input name is accepted but not stored.
  auto p = parse({"-i", "in", "ignored"});
  ASSERT_EQ(p->status, SUCCESS);
  EXPECT_EQ(p->config->outputFilename, nullptr);
  auto g = parse({"-g", "-p", "1", "3", "-x", "NNNY", "in"});
  ASSERT_EQ(g->status, SUCCESS);
  EXPECT_EQ(g->config->outputFilename, nullptr);
}

TEST(Options, ProductTypeOfTheRun) {
  const struct {
    std::vector<std::string> args;
    int type;
  } cases[] = {
      {{"in", "out"}, 0},       {{"-q", "in", "out"}, 0}, {{"-s", "in", "out"}, 1},
      {{"-m", "in", "out"}, 2}, {{"-i", "in"}, 3},        {{"-g", "in"}, 4},
      {{"-i", "-g", "in"}, 4},  {{"-g", "-i", "in"}, 4},
  };
  for (const auto& c : cases) {
    auto p = parse(c.args);
    ASSERT_EQ(p->status, SUCCESS);
    int type = -1;
    // Here the type comes from the configuration alone, after the parse. -g prevails over -i in
    // either order, and -q by itself leaves 0.
    EXPECT_EQ(Filter__getProductType(p->config.get(), &type), SUCCESS);
    EXPECT_EQ(type, c.type) << c.args[0];
  }
}

TEST(Options, ProductTypeOfQaWithAListingIsFive) {
  ConfigPtr c(Config__new());
  c->infoFlag = 1;
  c->qaInfoFlag = 1;
  int type = -1;
  EXPECT_EQ(Filter__getProductType(c.get(), &type), SUCCESS);
  EXPECT_EQ(type, 5);
}

TEST(Options, YesNoPreferences) {
  // 7 is neither yes nor no, so an entry that was not written shows.
  int s[4] = {7, 7, 7, 7};
  EXPECT_EQ(Filter__setYesNoPreferences(s, 4, "yN"), 1);
  EXPECT_EQ(v(s, 4), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(Filter__setYesNoPreferences(s, 4, ""), 1);
  EXPECT_EQ(v(s, 4), (std::vector<int>{0, 0, 0, 0}));
  int t[4] = {7, 7, 7, 7};
  EXPECT_EQ(Filter__setYesNoPreferences(t, 4, "YYYYY"), 0);
  EXPECT_EQ(v(t, 4), (std::vector<int>{7, 7, 7, 7})) << "too long: left as they were";
  // Y sets the first entry, then Q fails. The last two entries are 0 rather than 7, so entries are
  // cleared even when a letter is refused; a string that is too long changes nothing.
  EXPECT_EQ(Filter__setYesNoPreferences(t, 4, "YQY"), 0);
  EXPECT_EQ(v(t, 4), (std::vector<int>{1, 0, 0, 0})) << "what was set so far stays";
}

TEST(Options, CalibrationLetters) {
  ConfigPtr c(Config__new());
  const struct {
    const char* letters;
    int type;
    // The expected return value. P is refused for type 1 and B for type 0, while an L read before
    // the bad letter stays set.
    int valid;
    std::vector<int> switches;
  } cases[] = {
      {"LAFSNPIU", 0, 1, {1, 1, 1, 1, 1, 1, 1, 0, 1, 0}},
      {"lafsnbiu", 1, 1, {1, 1, 1, 1, 1, 0, 1, 1, 1, 0}},
      {"LAFSNIU", 2, 1, {1, 1, 1, 1, 1, 0, 1, 0, 1, 0}},
      {"", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"P", 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"LB", 0, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"LX", 2, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    // All cases share one configuration, so it is refilled to keep the previous case's switches
    // from passing as this one's.
    for (int& on : c->calibrationFilter) on = 7;
    EXPECT_EQ(Filter__setCalibration(c.get(), k.letters, k.type), k.valid) << k.letters;
    EXPECT_EQ(v(c->calibrationFilter, 10), k.switches) << k.letters;
  }
}

TEST(Options, UsageGoesToStandardError) {
  testing::internal::CaptureStderr();
  Filter__printUsage("prog");
  const std::string err = testing::internal::GetCapturedStderr();
  // With position 0, rfind can match only at the very start, so a result of 0 means that the text
  // begins this way.
  EXPECT_EQ(err.rfind("\nUsage:\nprog\n\t-i [-g] [-q] input_file\nor\nprog\n", 0), 0u);
  EXPECT_NE(err.find("k switch off X-correlation (default is on)\n"), std::string::npos);
}

}  // namespace
