// Ground-pixel selection on builder products whose answers are known by
// construction: by number, by time, around a rectangle, and the albedo
// alignment with complete records.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selection_fixture.h"
#include "support/text.h"
#include "tests/common/log_capture.h"
#include "tests/testsupport/sample_product.h"

using namespace skarv_test;

namespace {

// Every record read through the selection's callback is counted.
int g_reads = 0;
FunctionStatus countingPcd(FILE* s, off_t pos, int size, UTC* utc, MeasurementRecord* record,
                           int convert) {
  ++g_reads;
  return PCD__ReadTime(s, pos, size, utc, record, convert);
}

ProductDesc earth(int n) { return sampleProduct(n, 2, 2); }

// Earthshine records at the given times (ms after the sample start).
ProductDesc earthAt(const std::vector<uint32_t>& ms) {
  ProductDesc d = smallProduct();
  MeasurementSet set = sampleMeasurements(d, static_cast<int>(ms.size()), 0, 0);
  for (size_t i = 0; i < ms.size(); ++i)
    set.pcd[i].geo.milliseconds = SAMPLE_EARTH_START_MS + ms[i];
  addMeasurements(d, set);
  return d;
}

// Earthshine records of which only those listed hold every default band.
ProductDesc earthComplete(int n, const std::vector<int>& complete) {
  ProductDesc d = smallProduct();
  MeasurementSet set = sampleMeasurements(d, n, 0, 0);
  for (int m = 0; m < n; ++m) {
    bool whole = false;
    for (int k : complete) whole = whole || k == m;
    // Band 2b missing, or only an unselected band missing.
    set.pcd[m].tail.scienceDataIndex[whole ? 8 : 3] = -1;
  }
  addMeasurements(d, set);
  return d;
}

}  // namespace

// ---------------------------------------------------------------- the basics

TEST(Selection, TextsAndPositionsByType) {
  SelectionFixture f(earth(5));
  const char* texts[3][3] = {{"Earthshine Spectrum", "el1", "pcd"},
                             {"Sunshine Spectrum", "sl1", "scd"},
                             {"Moonshine Spectrum", "ml1", "mcd"}};
  const uint32_t first[3] = {SAMPLE_EARTH_START_MS, SAMPLE_SUN_START_MS, SAMPLE_MOON_START_MS};
  const uint32_t last[3] = {SAMPLE_EARTH_START_MS + 6000, SAMPLE_SUN_START_MS + 60000,
                            SAMPLE_MOON_START_MS + 60000};
  for (int type = 0; type < 3; ++type) {
    ASSERT_EQ(f.init(type), SUCCESS) << type;
    EXPECT_EQ(f.c->ProductType, type);
    EXPECT_STREQ(f.c->SpectrumString, texts[type][0]);
    EXPECT_STREQ(f.c->ExtractFileExt, texts[type][1]);
    EXPECT_STREQ(f.c->PixelParString, texts[type][2]);
    EXPECT_EQ(f.c->FilePosPCD, f.start(type));
    EXPECT_EQ(f.c->RecordSizePCD, type == 0 ? 737 : 512);
    for (int b = 0; b < 10; ++b)
      EXPECT_EQ(f.c->FilePos_SD[b], static_cast<off_t>(f.built.at.bands[b])) << b;
    EXPECT_EQ(f.c->TimeFirstPCD.milliseconds, first[type]);
    EXPECT_EQ(f.c->TimeLastPCD.milliseconds, last[type]);
    EXPECT_EQ(f.c->FirstMeasPixel, 0);
    EXPECT_EQ(f.c->LastMeasPixel, static_cast<int>(f.region(type).records.size()) - 1);
    EXPECT_EQ(f.c->BeginTime.milliseconds, first[type]);
    EXPECT_EQ(f.c->EndTime.milliseconds, last[type]);
  }
}

TEST(Selection, IllegalTypeAndNegativeCount) {
  SelectionFixture f(earth(3));
  {
    LogCapture log;
    EXPECT_EQ(f.init(3, PCD__ReadTime), FATAL);
    EXPECT_EQ(f.c->ProductType, 6);
    EXPECT_EQ(chain(log),
              std::vector<std::string>{"5.7__317 FATAL illegal product type for struct config"});
  }
  {
    LogCapture log;
    EXPECT_EQ(f.init(0, nullptr, -1), FATAL);
    EXPECT_EQ(
        chain(log),
        std::vector<std::string>{
            "5.7__346 FATAL Invalid number of PCD, SCD or MCD records in the Level 1 Product: -1"});
    EXPECT_EQ(f.c->FilePosPCD, f.start(0)) << "positions are set whatever follows";
  }
}

TEST(Selection, EmptyRegionWarns) {
  SelectionFixture f(sampleProduct(3, 0, 0));
  LogCapture log;
  EXPECT_EQ(f.init(1), WARNING);
  EXPECT_EQ(f.c->FirstMeasPixel, 0);
  EXPECT_EQ(f.c->LastMeasPixel, -1);
  EXPECT_TRUE(log.lines().empty()) << "a WARNING writes no line";
  f.c->regionFlag = 1;
  f.c->topLeftCoord = {-90, -180};
  f.c->bottomRightCoord = {90, 180};
  EXPECT_EQ(f.init(0, nullptr, 0), FATAL) << "with -r the rectangle search fails first";
  EXPECT_EQ(chain(log),
            std::vector<std::string>{"5.7__672 FATAL Can't read the PCD or SMCD of the given "
                                     "geolocation range from the Level 1 Product"});
  EXPECT_EQ(log.lines()[0].action, "Check the given geolocation range");
}

TEST(Selection, UnreadableFirstOrLastRecord) {
  for (bool first : {true, false}) {
    SelectionFixture f(earth(4));
    LogCapture log;
    // The first record's time cannot be read, or the last one's.
    ReadTimeCallback failAt =
        first ? +[](FILE*, off_t, int, UTC*, MeasurementRecord*, int) { return FATAL; }
              : +[](FILE* s, off_t pos, int size, UTC* utc, MeasurementRecord* r, int cv) {
                  static int n = 0;
                  return ++n % 2 == 0 ? FATAL : PCD__ReadTime(s, pos, size, utc, r, cv);
                };
    EXPECT_EQ(f.init(0, failAt), FATAL);
    EXPECT_EQ(chain(log),
              std::vector<std::string>{
                  first ? "5.7__357 FATAL Can't read first PCD or SMCD from Level 1 Product file"
                        : "5.7__374 FATAL Can't read last PCD or SMCD from Level 1 Product file"});
  }
}

// ----------------------------------------------------------------- by number

TEST(Selection, ByNumber) {
  struct Case {
    int start, stop;  // 0-based, as the parser stores -p
    int first, last;
  };
  for (const Case& k :
       {Case{2, 4, 2, 4}, Case{0, INT_MAX, 0, 9}, Case{9, 30, 9, 9}, Case{-3, 1, 0, 1}}) {
    SelectionFixture f(earth(10));
    f.c->pixelStart = k.start;
    f.c->pixelStop = k.stop;
    ASSERT_EQ(f.init(), SUCCESS);
    EXPECT_EQ(f.c->FirstMeasPixel, k.first);
    EXPECT_EQ(f.c->LastMeasPixel, k.last);
    EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.first);
    EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.last);
  }
}

TEST(Selection, ByNumberOutOfRange) {
  SelectionFixture f(earth(10));
  LogCapture log;
  f.c->pixelStart = 10;  // -p 11 ...
  EXPECT_EQ(f.init(), FATAL);
  f.c->pixelStart = 0;
  f.c->pixelStop = -1;  // -p ... 0
  EXPECT_EQ(f.init(), FATAL);
  EXPECT_EQ(chain(log),
            (std::vector<std::string>{
                "5.7__566 FATAL lower Pixel interval (11) out of range of Level 1 Product Data",
                "5.7__588 FATAL upper Pixel interval ( 0) out of range of Level 1 Product Data"}));
  // Kind 0 puts its fixed action text first.
  EXPECT_EQ(log.lines()[0].action,
            "No further action needed the Pixel range of the Level 1 Product is 1 to 10");
}

TEST(Selection, OneRecordIsReadOncePerUse) {
  SelectionFixture f(earth(1));
  g_reads = 0;
  ASSERT_EQ(f.init(0, countingPcd), SUCCESS);
  // One read for the region's time range, one for the selection.
  EXPECT_EQ(g_reads, 2);
  EXPECT_EQ(f.c->TimeFirstPCD.milliseconds, f.c->TimeLastPCD.milliseconds);
  EXPECT_EQ(f.c->FirstMeasPixel, 0);
  EXPECT_EQ(f.c->LastMeasPixel, 0);
  EXPECT_EQ(f.c->EndTime.milliseconds, f.c->BeginTime.milliseconds);
}

// ------------------------------------------------------------------- by time

struct TimeCase {
  const char* name;
  uint32_t start, stop;  // ms after the first record
  int first, last;
};

class ByTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ByTime, NearestRecords) {
  const TimeCase& k = GetParam();
  SelectionFixture f(earth(10));  // records every 1.5 s, the last at 13.5 s
  f.c->pixelFlag = 0;
  f.c->timeFlag = 1;
  f.c->timeStart = UTC{SAMPLE_DAY, SAMPLE_EARTH_START_MS + k.start};
  f.c->timeStop = UTC{SAMPLE_DAY, SAMPLE_EARTH_START_MS + k.stop};
  ASSERT_EQ(f.init(), SUCCESS);
  EXPECT_EQ(f.c->FirstMeasPixel, k.first);
  EXPECT_EQ(f.c->LastMeasPixel, k.last);
  EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.first);
  EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.last);
}

INSTANTIATE_TEST_SUITE_P(Selection, ByTime,
                         ::testing::Values(TimeCase{"ExactRecordTimes", 4500, 9000, 3, 6},
                                           TimeCase{"HalfwaySelectsTheLater", 5250, 9750, 4, 7},
                                           TimeCase{"JustBeforeHalfway", 5249, 9749, 3, 6},
                                           TimeCase{"OverlapIsClipped", 0, 100000, 0, 9},
                                           TimeCase{"OneRecord", 7400, 7600, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, ByTimeTieWalkingBackwardSelectsTheEarlier) {
  // Records 3 s apart: the 1.5 s estimate lands beyond the target and the
  // walk goes backward. 10.5 s lies halfway between records 3 and 4.
  SelectionFixture f(earthAt({0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000, 27000}));
  f.c->pixelFlag = 0;
  f.c->timeFlag = 1;
  f.c->timeStart = sampleEarthTime(10500);
  f.c->timeStop = sampleEarthTime(16500);  // halfway between 5 and 6
  g_reads = 0;
  ASSERT_EQ(f.init(0, countingPcd), SUCCESS);
  EXPECT_EQ(f.c->FirstMeasPixel, 3);
  EXPECT_EQ(f.c->LastMeasPixel, 5);
  // Time range 2; start estimate 7, walk 6, 5, 4, 3; stop estimate 9 (the
  // last record), walk 8, 7, 6, 5.
  EXPECT_EQ(g_reads, 2 + 5 + 5);
}

TEST(Selection, ByTimeOutsideTheRegion) {
  SelectionFixture f(earth(10));
  f.c->pixelFlag = 0;
  f.c->timeFlag = 1;
  LogCapture log;
  f.c->timeStart = UTC{SAMPLE_DAY, 0};
  f.c->timeStop = UTC{SAMPLE_DAY, SAMPLE_EARTH_START_MS - 1};
  EXPECT_EQ(f.init(), FATAL);
  f.c->timeStart = sampleEarthTime(13501);
  f.c->timeStop = sampleEarthTime(20000);
  EXPECT_EQ(f.init(), FATAL);
  EXPECT_EQ(
      chain(log),
      (std::vector<std::string>{
          "5.7__415 FATAL Stop Time 15-JAN-2003 09:59:59.999 out of range of Level 1 Product Data",
          "5.7__430 FATAL Start Time 15-JAN-2003 10:00:13.501 out of range of Level 1 Product "
          "Data"}));
  for (const LogLine& l : log.lines())
    EXPECT_EQ(l.action,
              "No further action needed valid time range is 15-JAN-2003 10:00:00.000 to "
              "15-JAN-2003 10:00:13.500");
}

TEST(Selection, ByTimeEstimateOfDamagedTimesIsClamped) {
  // A last record dated billions of days later puts the stop estimate far
  // beyond any int; it is clamped to the last record.
  ProductDesc d = earth(6);
  SelectionFixture f(d);
  f.built.setU32(f.built.at.pcd + 5 * PCD_RECORD_SIZE, 4000000000u);
  fclose(f.c->Level_1_ProductStream);
  f.c->Level_1_ProductStream = f.built.openStream();
  f.c->pixelFlag = 0;
  f.c->timeFlag = 1;
  f.c->timeStart = sampleEarthTime(3000);
  f.c->timeStop = UTC{4000000000u, 0};
  ASSERT_EQ(f.init(), SUCCESS);
  EXPECT_EQ(f.c->FirstMeasPixel, 2);
  EXPECT_EQ(f.c->LastMeasPixel, 5);
}

TEST(Selection, SearchTimeFailures) {
  SelectionFixture f(earth(4));
  LogCapture log;
  int index = -7;
  UTC found{1, 2};
  const UTC late = sampleEarthTime(60000);
  // A target beyond the last record: the walk reaches the limit.
  EXPECT_EQ(PCD__SearchTime(f.c->Level_1_ProductStream, PCD__ReadTime, f.start(0), 4, 737, late, 1,
                            &index, &found, 1),
            FATAL);
  // A start record that cannot be read.
  EXPECT_EQ(PCD__SearchTime(f.c->Level_1_ProductStream, PCD__ReadTime, f.start(0), 4, 737, late,
                            100000, &index, &found, 1),
            FATAL);
  EXPECT_EQ(index, -7);
  EXPECT_EQ(found.days, 1u);
  const auto lines = chain(log);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "5.2__355 FATAL Time not found in PCDs or SMCDs");
  EXPECT_EQ(lines.back(),
            "5.2__203 FATAL Can't read the PCD or SMCD of the given time 15-JAN-2003 10:01:00.000 "
            "from the Level 1 Product");
  EXPECT_EQ(log.lines().back().module, "PCD");
}

TEST(Selection, TimeRange) {
  SelectionFixture f(earth(7));
  UTC first{0, 0}, last{0, 0};
  ASSERT_EQ(PCD__getTimeRange(f.c->Level_1_ProductStream, PCD__ReadTime, f.start(0), 7, 737, &first,
                              &last, 1),
            SUCCESS);
  EXPECT_EQ(first.milliseconds, SAMPLE_EARTH_START_MS);
  EXPECT_EQ(last.milliseconds, SAMPLE_EARTH_START_MS + 9000);
  ASSERT_EQ(PCD__getTimeRange(f.c->Level_1_ProductStream, PCD__ReadTime, f.start(0) + 737, 1, 737,
                              &first, &last, 1),
            SUCCESS);
  EXPECT_EQ(first.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  EXPECT_EQ(last.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  LogCapture log;
  EXPECT_EQ(PCD__getTimeRange(f.c->Level_1_ProductStream, PCD__ReadTime, f.start(0), 7000, 737,
                              &first, &last, 1),
            FATAL);
  EXPECT_EQ(chain(log).back(),
            "5.2__424 FATAL Can't read last PCD, SCD or MCD from Level 1 Product file");
}

// ------------------------------------------------------------------ albedo

struct AlbedoCase {
  const char* name;
  std::vector<int> complete;
  int start, stop;  // 0-based, as -p stores them
  FunctionStatus status;
  int first, last;
  std::vector<std::string> lines;
};

class Albedo : public ::testing::TestWithParam<AlbedoCase> {};

TEST_P(Albedo, AlignsTheNumberRange) {
  const AlbedoCase& k = GetParam();
  SelectionFixture f(earthComplete(10, k.complete));
  f.c->albedoFlag = 1;
  f.c->pixelStart = k.start;
  f.c->pixelStop = k.stop;
  LogCapture log;
  EXPECT_EQ(f.init(), k.status);
  EXPECT_EQ(chain(log), k.lines);
  if (k.status != SUCCESS) return;
  EXPECT_EQ(f.c->FirstMeasPixel, k.first);
  EXPECT_EQ(f.c->LastMeasPixel, k.last);
  EXPECT_EQ(f.c->pixelStart, k.first);
  EXPECT_EQ(f.c->pixelStop, k.last);
  EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.first);
  EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 1500u * k.last);
}

const std::string NO_COMPLETE_SET =
    "5.7__1012 FATAL Can't find  complete set of pixel in specified range";

INSTANTIATE_TEST_SUITE_P(
    Selection, Albedo,
    ::testing::Values(
        // Start record 4 follows the complete record 3: it stays; the end
        // moves forward to the complete record 7.
        AlbedoCase{"StartAfterComplete", {3, 7}, 4, 5, SUCCESS, 4, 7, {}},
        // Start 6 moves back to the record after the complete record 3.
        AlbedoCase{"StartMovesBack", {3, 7}, 6, 6, SUCCESS, 4, 7, {}},
        // Record 0 is never considered: the start moves after the first
        // complete record at or after it, which leaves nothing.
        AlbedoCase{"NothingBeforeTheStart", {0, 7}, 1, 2, FATAL, 0, 0, {NO_COMPLETE_SET}},
        // No complete record at or after the end: it moves back to 3, before
        // the start: empty, FATAL.
        AlbedoCase{"EndMovesBackBeforeStart", {3}, 4, 8, FATAL, 0, 0, {NO_COMPLETE_SET}},
        // One record left: the line is written, the selection goes on.
        AlbedoCase{"OneRecordLeft", {3, 4}, 4, 4, SUCCESS, 4, 4, {NO_COMPLETE_SET}},
        AlbedoCase{"WholeRegion", {2, 5, 9}, 0, INT_MAX, SUCCESS, 3, 9, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, AlbedoUnderTheTimeSelection) {
  {
    // Records 3 and 4 selected by time, complete records 2 and 8: the start
    // stays after 2 (with the time of record 3), the end moves to 8.
    SelectionFixture f(earthComplete(10, {2, 8}));
    f.c->albedoFlag = 1;
    f.c->pixelFlag = 0;
    f.c->timeFlag = 1;
    f.c->timeStart = sampleEarthTime(4500);
    f.c->timeStop = sampleEarthTime(6000);
    ASSERT_EQ(f.init(), SUCCESS);
    EXPECT_EQ(f.c->FirstMeasPixel, 3);
    EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 4500);
    EXPECT_EQ(f.c->LastMeasPixel, 8);
    EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 12000);
  }
  {
    // Records 1 and 2, complete only 5 and 8: no complete record before the
    // start, so it moves after 5, at the time of 5 plus 1.5 s; the end moves
    // to 5. Nothing is left between them: FATAL.
    SelectionFixture f(earthComplete(10, {5, 8}));
    f.c->albedoFlag = 1;
    f.c->pixelFlag = 0;
    f.c->timeFlag = 1;
    f.c->timeStart = sampleEarthTime(1500);
    f.c->timeStop = sampleEarthTime(3000);
    LogCapture log;
    EXPECT_EQ(f.init(), FATAL);
    EXPECT_EQ(chain(log), std::vector<std::string>{NO_COMPLETE_SET});
    EXPECT_EQ(f.c->FirstMeasPixel, 6);
    EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 7500 + 1500);
    EXPECT_EQ(f.c->LastMeasPixel, 5);
    EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 7500);
  }
}

TEST(Selection, AlbedoDirectSearch) {
  SelectionFixture f(earthComplete(10, {3, 7}));
  ASSERT_EQ(f.init(), SUCCESS);
  UTC t{0, 0}, prev{0, 0};
  int k = -1;
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 10, SEARCH_BACKWARD, 7, &t, &prev, &k, 1), SUCCESS);
  EXPECT_EQ(k, 3) << "a backward search never accepts its start record";
  EXPECT_EQ(t.milliseconds, SAMPLE_EARTH_START_MS + 4500);
  EXPECT_EQ(prev.milliseconds, SAMPLE_EARTH_START_MS + 6000);
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 10, SEARCH_FORWARD, 7, &t, &prev, &k, 1), SUCCESS);
  EXPECT_EQ(k, 7);
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 10, SEARCH_FORWARD, 8, &t, &prev, &k, 1), ERROR);
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 10, SEARCH_BACKWARD, 3, &t, &prev, &k, 1), ERROR);
  // An unselected band does not count.
  f.c->bandself[3] = 0;
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 10, SEARCH_FORWARD, 1, &t, &prev, &k, 1), SUCCESS);
  EXPECT_EQ(k, 1);
  // A record past the file's end.
  LogCapture log;
  EXPECT_EQ(PCD__SearchAllBandsCompleted(f.c, 400, SEARCH_FORWARD, 399, &t, &prev, &k, 1), FATAL);
  EXPECT_EQ(log.lines().back().messageId, "5.7__826");
  EXPECT_EQ(log.lines().back().description,
            strfmt("Can't read the PCD of the given FilePos %lld from the Level 1 Product",
                   static_cast<long long>(f.start(0) + 399 * 737)));
}

// --------------------------------------------------------------- rectangle

namespace {

// Centres of the sample: latitude -60 + 0.25 (m / 4), longitude 20, 0, -20,
// 0 by kind m % 4.
void rectangle(Config* c, float lat1, float lon1, float lat2, float lon2) {
  c->regionFlag = 1;
  c->topLeftCoord = {lat1, lon1};
  c->bottomRightCoord = {lat2, lon2};
}

}  // namespace

TEST(Selection, RectangleStopsAtTheTenthOutsideRecord) {
  // Inside: kinds 1 and 3 of groups 0 to 2 (records 1, 3, 5, 7, 9, 11).
  // From record 1 on, the outside records are 2, 4, 6, 8, 10, 12, 13, 14,
  // 15, 16: the tenth is record 16.
  for (bool swapped : {false, true}) {
    SelectionFixture f(earth(24));
    if (swapped)
      rectangle(f.c, -59.5f, 1, -60, -1);
    else
      rectangle(f.c, -60, -1, -59.5f, 1);
    g_reads = 0;
    ASSERT_EQ(f.init(0, countingPcd), SUCCESS);
    EXPECT_EQ(f.c->FirstMeasPixel, 1);
    EXPECT_EQ(f.c->LastMeasPixel, 16);
    EXPECT_EQ(f.c->BeginTime.milliseconds, SAMPLE_EARTH_START_MS + 1500);
    EXPECT_EQ(f.c->EndTime.milliseconds, SAMPLE_EARTH_START_MS + 16 * 1500);
    // Time range 2, number selection 2, first phase 0..1, second phase 1..16.
    EXPECT_EQ(g_reads, 2 + 2 + 2 + 16);
  }
}

TEST(Selection, RectangleReadsGrowLinearly) {
  // Nothing inside: each record of the range is read once in the search.
  for (int n : {10, 40, 160}) {
    SelectionFixture f(earth(n));
    rectangle(f.c, 10, 10, 20, 20);
    g_reads = 0;
    LogCapture log;
    EXPECT_EQ(f.init(0, countingPcd), FATAL);
    EXPECT_EQ(g_reads, 4 + n);
    EXPECT_EQ(f.c->FirstMeasPixel, n - 1) << "the last record examined";
    EXPECT_EQ(f.c->LastMeasPixel, n - 1);
    EXPECT_EQ(log.lines().back().messageId, "5.7__672");
  }
}

// The rectangle needs earthshine records: handed the sun and moon callback,
// the search reads a sun record and refuses it instead of taking its bytes
// for a ground pixel.
TEST(Selection, RectangleRefusesRecordsOfAnotherType) {
  SelectionFixture f(earth(4));
  rectangle(f.c, -90, -180, 90, 180);
  f.c->FilePosPCD = f.start(1);  // the sun records, which the callback reads without failing
  LogCapture log;
  int first = 0, last = 1;
  UTC begin{0, 0}, end{0, 0};
  EXPECT_EQ(PCD__SearchGeolocation(f.c, SMCD__ReadTime, 2, 512, &first, &begin, &last, &end, 1),
            FATAL);
  EXPECT_EQ(chain(log),
            std::vector<std::string>{
                "5.7__1098 FATAL Can't read the PCD or SMCD Nr 0 from the Level 1 Product"});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(begin.days, 0u) << "the range is left as it was";
}

TEST(Selection, RectangleWithinANumberRange) {
  SelectionFixture f(earth(24));
  rectangle(f.c, -61, 15, -59, 25);  // the east pixels 0, 4, 8, ...
  f.c->pixelStart = 5;
  f.c->pixelStop = 9;
  ASSERT_EQ(f.init(), SUCCESS);
  EXPECT_EQ(f.c->FirstMeasPixel, 8);
  EXPECT_EQ(f.c->LastMeasPixel, 9);
}

TEST(Selection, InsideTest) {
  struct Case {
    float lat, lon;
    Coord a, b;
    int inside;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {0, 355, {-10, -10}, {10, 10}, 1},     // taken as -5
      {0, 5, {-10, 350}, {10, 370}, 1},      // taken as 365
      {0, 180, {-10, -180}, {10, -170}, 1},  // 180 taken as -180
      {10, 10, {-10, -10}, {10, 10}, 1},     // bounds included
      {10.001f, 0, {-10, -10}, {10, 10}, 0},
      {0, 10, {10, 10}, {-10, -10}, 1},  // corners in either order
      {nan, 0, {-10, -10}, {10, 10}, 0},
      {0, nan, {-10, -10}, {10, 10}, 0},
  };
  for (const Case& k : cases) {
    PCD pcd{};
    pcd.GeolocationC.CornerCoord[4] = {k.lat, k.lon};
    Config c{};
    c.topLeftCoord = k.a;
    c.bottomRightCoord = k.b;
    EXPECT_EQ(CheckIfInsideGeolocation(&pcd, &c), k.inside) << k.lat << " " << k.lon;
  }
}
