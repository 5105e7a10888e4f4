/*
 * Checks the conversions of a UTC value, a day count from 1 January 1950 with the milliseconds of
 * that day, to and from text, calendar fields, day fractions, stream bytes and satellite clock
 * ticks. Most tests run a table of inputs against literal results; broken-down fields are instead
 * compared with what mktime gives under GMT. Failing calls are judged by their status, by what
 * they leave in the output and by the log lines a LogCapture collects. The TZ variable is state
 * shared by the whole process, so the tests that touch it set it before each step that depends on
 * it.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/utc.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/common/time_zones.h"

namespace {

using skarv_test::newYorkInForce;
using skarv_test::TZ_NEW_YORK;
using skarv_test::TZ_TOKYO;
using skarv_test::zoneInForce;

// Gives the printed time, or "FATAL:" followed by whatever the buffer holds after a failure. The
// buffer starts as "unchanged", so one string comparison shows both that the call failed and that
// it wrote nothing.
std::string text(UTC u) {
  char buf[UTC_TEXT_SIZE] = "unchanged";
  if (UTC_2_ASCII(u, buf) != SUCCESS) return std::string("FATAL:") + buf;
  return buf;
}

TEST(UtcText, PrintsKnownDays) {
  // The day counts can be worked out by hand: 5 January 2004 is 54 years of 365 days, 13 leap days
  // (1952 to 2000) and 4 days, so 19710 + 13 + 4 = 19727. Its milliseconds are (13 * 3600 + 45 *
  // 60 + 10.5) * 1000 = 49510500.
  struct Case {
    UTC utc;
    const char* expected;
  } cases[] = {
      {{0, 0}, "01-JAN-1950 00:00:00.000"},
      {{7305, 0}, "01-JAN-1970 00:00:00.000"},
      {{19727, 49510500}, "05-JAN-2004 13:45:10.500"},
      {{19727, 86399999}, "05-JAN-2004 23:59:59.999"},
      {{19784, 1}, "02-MAR-2004 00:00:00.001"},
      // Past the 32-bit seconds count: 90 years of which 22 are leap years.
      {{32872, 0}, "01-JAN-2040 00:00:00.000"},
      // Day before 1970 (1969-12-31).
      {{7304, 3600000}, "31-DEC-1969 01:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.utc), c.expected);
}

TEST(UtcText, TextsThatAreNotTwentyFourCharactersFail) {
  // A millisecond count past the day, and a year past 9999: the caller's text
  // stays as it was.
  EXPECT_EQ(text({19727, 86400000}), "FATAL:unchanged");
  // The largest day count lies far beyond the year 9999, so it has no text of the fixed length
  // either.
  EXPECT_EQ(text({0xFFFFFFFFu, 0}), "FATAL:unchanged");
  // 1 January 10000 is day 2940202 (8050 years of 365 days plus 1952 leap days).
  EXPECT_EQ(text({2940201, 0}), "31-DEC-9999 00:00:00.000");
  EXPECT_EQ(text({2940202, 0}), "FATAL:unchanged");
}

// What stands in a time's place: the text, or for a time without one the
// placeholder or an empty text; the string form takes the placeholder.
TEST(UtcText, TimeTextOrWhatStandsInItsPlace) {
  struct Case {
    UTC utc;
    MissingTimeText missing;
    bool hasText;
    const char* expected;
  } cases[] = {
      {{19727, 49510500}, MissingTimeText::Placeholder, true, "05-JAN-2004 13:45:10.500"},
      {{19727, 49510500}, MissingTimeText::Empty, true, "05-JAN-2004 13:45:10.500"},
      {{19727, 86400000}, MissingTimeText::Placeholder, false, "dd.mmm.yyyy hh:mm:ss.sss"},
      {{19727, 86400000}, MissingTimeText::Empty, false, ""},
      {{2940202, 0}, MissingTimeText::Placeholder, false, "dd.mmm.yyyy hh:mm:ss.sss"},
      {{2940202, 0}, MissingTimeText::Empty, false, ""},
  };
  for (const auto& c : cases) {
    char buf[UTC_TEXT_SIZE] = "unchanged";
    EXPECT_EQ(UTC__timeText(c.utc, buf, c.missing), c.hasText);
    EXPECT_STREQ(buf, c.expected);
    if (c.missing == MissingTimeText::Placeholder) {
      // The string form has no argument for the missing text, so only the placeholder rows can be
      // compared with it.
      EXPECT_EQ(UTC__timeText(c.utc), c.expected);
    }
  }
  // The placeholder is the default.
  char buf[UTC_TEXT_SIZE] = "unchanged";
  EXPECT_FALSE(UTC__timeText(UTC{0, 86400000}, buf));
  EXPECT_STREQ(buf, "dd.mmm.yyyy hh:mm:ss.sss");
}

// The carried rows work out as follows: 31 February 2004 is two days past the 29th, so 2 March,
// day 19784; day 0 of January at hour 24 is 1 January, day 19723. In the row with the one-digit
// day the hour is read as 3 while minutes and seconds stay right: 3 * 3600 + 45 * 60 + 10.5 =
// 13510.5 s.
TEST(UtcText, ReadsBack) {
  LogCapture log;
  struct Case {
    const char* text;
    uint32_t days;
    uint32_t ms;
  } cases[] = {
      {"05-JAN-2004 13:45:10.500", 19727, 49510500},
      // The fraction is truncated from the nearest double: .123 gives 122.
      {"05-JAN-2004 13:45:10.123", 19727, 49510122},
      {"05-JAN-2004 13:45:10", 19727, 49510000},
      // Out-of-range fields carry through the calendar.
      {"31-FEB-2004 00:00:00.000", 19784, 0},
      {"00-JAN-2004 24:00:00.000", 19723, 0},
      {"01-JAN-2004 00:00:61.000", 19723, 61000},
      // Fixed columns: a one-digit day moves the hour.
      {"5-JAN-2004 13:45:10.500", 19727, 13510500},
      {"01-JAN-1970 00:00:00.000", 7305, 0},
      {"31-DEC-2037 23:59:59.999", 32141, 86399999},
      // Negative seconds carry too: 13:45:-5 is 13:44:55 = 49495 s; the
      // negative fraction takes its milliseconds off, at the start of a day
      // from the day before (86400000 - 500).
      {"05-JAN-2004 13:45:-5", 19727, 49495000},
      {"05-JAN-2004 13:45:-5.5", 19727, 49494500},
      {"05-JAN-2004 00:00:-0.5", 19726, 86399500},
  };
  for (const auto& c : cases) {
    // No row expects day 1 or millisecond 1, so a field the call left unwritten would show as a
    // difference.
    UTC u{1, 1};
    EXPECT_EQ(ASCII_2_UTC(c.text, &u), SUCCESS) << c.text;
    EXPECT_EQ(u.days, c.days) << c.text;
    EXPECT_EQ(u.milliseconds, c.ms) << c.text;
  }
  // A conversion that succeeds logs nothing, even when its fields had to be carried.
  EXPECT_TRUE(log.lines().empty());
  UTC u;
  // Because reading truncates the fraction, a text does not always survive the round trip: .123
  // comes back as .122.
  ASSERT_EQ(ASCII_2_UTC("05-JAN-2004 13:45:10.123", &u), SUCCESS);
  EXPECT_EQ(text(u), "05-JAN-2004 13:45:10.122");
}

// Reading accepts a narrower span than printing: 1970 to 2037 here, against 1950 to 9999 for
// UTC_2_ASCII. Month names must be in capitals, and a date without a time of day is refused.
TEST(UtcText, RejectsWithMessage) {
  struct Case {
    const char* text;
    const char* id;
    const char* description;
  } cases[] = {
      {"01-JAN-1969 00:00:00.000", "4.7__496",
       "year out of range (time: 01-JAN-1969 00:00:00.000)"},
      {"01-JAN-2038 00:00:00.000", "4.7__496",
       "year out of range (time: 01-JAN-2038 00:00:00.000)"},
      {"01-Jan-2004 00:00:00.000", "4.7__486", "error in month (time: 01-Jan-2004 00:00:00.000)"},
      {"01-JAN-2004", "4.7__476", "error convert to UTC time (time: 01-JAN-2004)"},
      {"xx-JAN-2004 00:00:00.000", "4.7__476",
       "error convert to UTC time (time: xx-JAN-2004 00:00:00.000)"},
      {"01-JAN-2004 ab:00:00.000", "4.7__476",
       "error convert to UTC time (time: 01-JAN-2004 ab:00:00.000)"},
      {"01-JAN-2004 00:00:nan", "4.7__476",
       "error convert to UTC time (time: 01-JAN-2004 00:00:nan)"},
      {"", "4.7__476", "error convert to UTC time (time: )"},
  };
  for (const auto& c : cases) {
    // The capture lives inside the loop so that the count of exactly one line applies to each text
    // by itself.
    LogCapture log;
    // Starts away from zero to show that a failure clears both fields; callers find 0, 0 and not
    // their former value.
    UTC u{5, 5};
    EXPECT_EQ(ASCII_2_UTC(c.text, &u), FATAL) << c.text;
    EXPECT_EQ(u.days, 0u);
    EXPECT_EQ(u.milliseconds, 0u);
    const auto lines = log.lines();
    // Stops the test here if the count is wrong, since the next line indexes the first entry.
    ASSERT_EQ(lines.size(), 1u) << c.text;
    const auto& f = lines[0];
    EXPECT_EQ(f.system, "LEVEL_0_TO_1");
    EXPECT_EQ(f.module, "UTC");
    EXPECT_EQ(f.messageId, c.id);
    EXPECT_EQ(f.status, "FATAL");
    EXPECT_EQ(f.description, c.description);
    EXPECT_EQ(f.action, "No further action needed ");
  }
}

TEST(UtcText, LongTextInMessageIsCutNotOverrun) {
  LogCapture log;
  // The text is 5012 characters long, far more than the 255 the description keeps.
  const std::string longText = "01-JAN-1800 " + std::string(5000, 'x');
  UTC u;
  EXPECT_EQ(ASCII_2_UTC(longText.c_str(), &u), FATAL);
  const auto f = log.lines().at(0);
  EXPECT_EQ(f.description.size(), 255u);
}

TEST(UtcArithmetic, SubAddCompare) {
  UTC r;
  // Needs a borrow: 500 - 86399000 is negative, so one day goes over to the milliseconds, 86400500
  // - 86399000 = 1500, and 10 - 9 - 1 leaves 0 days.
  EXPECT_EQ(UTC_Sub({10, 500}, {9, 86399000}, &r), SUCCESS);
  EXPECT_EQ(r.days, 0u);
  EXPECT_EQ(r.milliseconds, 1500u);
  // Days are unsigned, so a difference of minus one day wraps to the largest count instead of
  // failing.
  UTC_Sub({5, 0}, {6, 0}, &r);
  EXPECT_EQ(r.days, 0xFFFFFFFFu);
  EXPECT_EQ(r.milliseconds, 0u);
  // Needs a carry: 86399000 + 2500 = 86401500 ms is one day and 1500 ms, so the days are 1 + 2 + 1
  // = 4.
  EXPECT_EQ(UTC_Add({1, 86399000}, {2, 2500}, &r), SUCCESS);
  EXPECT_EQ(r.days, 4u);
  EXPECT_EQ(r.milliseconds, 1500u);

  // Days decide first and milliseconds only between equal days, hence 4 days 900 ms is less than 5
  // days 100 ms. The last row shows that days compare as unsigned: a wrapped negative difference
  // counts as later than day 0.
  struct Case {
    char op;
    UTC a, b;
    int expected;
  } cases[] = {
      {'<', {5, 100}, {5, 200}, 1}, {'>', {5, 100}, {5, 200}, 0},
      {'=', {5, 100}, {5, 200}, 0}, {'=', {5, 100}, {5, 100}, 1},
      {'<', {4, 900}, {5, 100}, 1}, {'>', {6, 0}, {5, 86399999}, 1},
      {'<', {5, 100}, {5, 100}, 0}, {'>', {0xFFFFFFFFu, 0}, {0, 0}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UTC_Comp(c.op, c.a, c.b), c.expected)
        << c.op << " " << c.a.days << "," << c.a.milliseconds;
}

TEST(UtcArithmeticDeathTest, IllegalOperatorEndsWith255) {
  // UTC_Comp ends the process on an unknown operator, so EXPECT_EXIT runs it in a child process
  // and checks the exit code there.
  EXPECT_EXIT(UTC_Comp('x', {5, 100}, {5, 200}), ::testing::ExitedWithCode(255), "");
}

TEST(UtcArithmeticDeathTest, IllegalOperatorIsLogged) {
  // The message is written in the child process and read here in the parent, so the capture must
  // collect from something that both share.
  LogCapture log;
  EXPECT_EXIT(UTC_Comp('x', {5, 100}, {5, 200}), ::testing::ExitedWithCode(255), "");
  const auto f = log.lines().at(0);
  EXPECT_EQ(f.messageId, "4.7__170");
  EXPECT_EQ(f.description, "hard error: illegal Compare Operator used");
}

TEST(UtcStream, ReadsBigEndianAndCountsShortReads) {
  // Two big-endian 32-bit words: 0x00004D0F = 19727 days and 0x02F37764 = 49510244 ms.
  const unsigned char bytes[] = {0x00, 0x00, 0x4D, 0x0F, 0x02, 0xF3, 0x77, 0x64};
  FILE* f = skarv_test::tempStream(bytes, 8);
  UTC u;
  EXPECT_EQ(UTC__read(&u, f, 1), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  EXPECT_EQ(u.milliseconds, 49510244u);
  fclose(f);

  LogCapture log;
  // Five bytes cover the day word and only one byte of the milliseconds; the message reports the
  // bytes that did arrive.
  f = skarv_test::tempStream(bytes, 5);
  EXPECT_EQ(UTC__read(&u, f, 1), FATAL);
  fclose(f);
  const auto fl = log.lines().at(0);
  EXPECT_EQ(fl.messageId, "5.1__994");
  EXPECT_EQ(fl.description, "Can't read UTC Time, #read bytes: 5");
  EXPECT_EQ(fl.action, "");
}

TEST(UtcConversions, CalendarAndJulian) {
  int16_t y, mo, d, h, mi;
  float s;
  // Year and month come as written in the calendar, 2004 and 1, whereas the tm structure further
  // down counts years from 1900 and so holds 104.
  EXPECT_EQ(utc2date({19727, 49510500}, &y, &mo, &d, &h, &mi, &s), SUCCESS);
  EXPECT_EQ(y, 2004);
  EXPECT_EQ(mo, 1);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 45);
  EXPECT_FLOAT_EQ(s, 10.5f);
  UTC u;
  // 10.5 has an exact float value, so the half second returns as exactly 500 ms.
  EXPECT_EQ(date2utc(2004, 1, 5, 13, 45, 10.5f, &u), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  EXPECT_EQ(u.milliseconds, 49510500u);

  // Negative seconds: 13:44:55 less half a second, and half a second before
  // the day began.
  EXPECT_EQ(date2utc(2004, 1, 5, 13, 45, -5.5f, &u), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  EXPECT_EQ(u.milliseconds, 49494500u);
  EXPECT_EQ(date2utc(2004, 1, 5, 0, 0, -0.5f, &u), SUCCESS);
  EXPECT_EQ(u.days, 19726u);
  EXPECT_EQ(u.milliseconds, 86399500u);

  double mjd;
  // Half a day is 43200000 of 86400000 ms. Both this fraction and the .25 below are exact in
  // binary, which is why plain equality works.
  UTC_2_MJD50({1, 43200000}, &mjd);
  EXPECT_EQ(mjd, 1.5);
  EXPECT_EQ(MJD50_2_UTC(19727.25, &u), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  EXPECT_EQ(u.milliseconds, 21600000u);

  struct tm tm;
  EXPECT_EQ(UTC_2_tm({19727, 49510500}, &tm), SUCCESS);
  EXPECT_EQ(tm.tm_year, 104);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm_2_UTC(tm, &u), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  // A tm holds whole seconds, so the 500 ms of the starting value are lost on the way back.
  EXPECT_EQ(u.milliseconds, 49510000u);
}

TEST(UtcConversions, SatelliteClock) {
  UTC u;
  // The counter wrapped: 2^32 - 1 is added.
  EXPECT_EQ(Pixel2_UTC({1000, 0}, 4294967000u, 1000000, 100, &u), SUCCESS);
  EXPECT_EQ(u.days, 1000u);
  EXPECT_EQ(u.milliseconds, 395u);
  // Without a wrap the ticks are simply the difference: 3000 - 1000 = 2000 ms on top of the
  // reference's 5000.
  EXPECT_EQ(Pixel2_UTC({1000, 5000}, 1000, 1000000, 3000, &u), SUCCESS);
  EXPECT_EQ(u.milliseconds, 7000u);
  {
    LogCapture log;
    // Ten days of 1 ms ticks away from the reference: beyond the seven-day window.
    EXPECT_EQ(Pixel2_UTC({1000, 0}, 0, 1000000, 864000000u, &u), FATAL);
    // The computed time is stored despite the FATAL status, unlike in ASCII_2_UTC, so a caller has
    // to look at the status.
    EXPECT_EQ(u.days, 1010u);
    EXPECT_EQ(log.lines().at(0).description, "illegal time correlation");
  }
}

// Broken-down fields read as UTC give what mktime gives for them under
// TZ=GMT, whatever zone is set: calendar dates of the type's range, fields
// far out of their range that carry into the larger ones, and any int at all,
// where the count falls before 1970 or past the type's days (or beyond what
// mktime can give) and the conversion fails with days 0, milliseconds 0.
TEST(UtcConversions, BrokenDownFieldsAsMktimeInGmtReadsThem) {
  std::mt19937_64 random(1104);
  // Draws from low to high, both included: within(1, 31) takes a remainder of 0 to 30 and adds 1.
  // The span high - low + 1 is computed as an int and must fit one; the widest used here is
  // 2000000001.
  const auto within = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint64_t>(high - low + 1));
  };
  std::vector<struct tm> fields;
  for (int i = 0; i < 60000; ++i) {
    struct tm tm;
    // Clears the members that are not drawn below, so that no conversion sees indeterminate
    // values.
    std::memset(&tm, 0, sizeof tm);
    switch (i % 3) {
      // A day of 31 in a shorter month and a second of 60 are possible even here, so this group
      // carries a little too.
      case 0:
        tm.tm_year = within(70, 137);
        tm.tm_mon = within(0, 11);
        tm.tm_mday = within(1, 31);
        tm.tm_hour = within(0, 23);
        tm.tm_min = within(0, 59);
        tm.tm_sec = within(0, 60);
        break;
      case 1:
        tm.tm_year = within(50, 150);
        tm.tm_mon = within(-40, 40);
        tm.tm_mday = within(-400, 400);
        tm.tm_hour = within(-99, 99);
        tm.tm_min = within(-99, 99);
        tm.tm_sec = within(-1000000000, 1000000000);
        break;
      default:
        tm.tm_year = static_cast<int>(random());
        tm.tm_mon = static_cast<int>(random());
        tm.tm_mday = static_cast<int>(random());
        tm.tm_hour = static_cast<int>(random());
        tm.tm_min = static_cast<int>(random());
        tm.tm_sec = static_cast<int>(random());
        break;
    }
    fields.push_back(tm);
  }
  // The edge: the first second of 1970 and the second before it.
  struct tm edge;
  std::memset(&edge, 0, sizeof edge);
  edge.tm_year = 70;
  edge.tm_mday = 1;
  fields.push_back(edge);
  // This time is -1 seconds from 1970, the same value mktime returns for failure, so it must count
  // as not convertible. The two edge entries have to stay last, because the assertion after the
  // reference loop finds them by position.
  edge.tm_sec = -1;
  fields.push_back(edge);

  // The reference values are all computed under GMT before any other zone is set, because mktime
  // reads its fields in the zone in force.
  setenv("TZ", "GMT", 1);
  tzset();
  std::vector<UTC> expected;
  std::vector<bool> converts;
  // Works on a copy, since mktime normalizes the structure it is given and the same raw fields are
  // needed again below.
  for (struct tm tm : fields) {
    tm.tm_isdst = 0;
    const time_t t = mktime(&tm);
    const bool ok = t != static_cast<time_t>(-1) && t >= 0 &&
                    t / 86400 + 7305 <= static_cast<time_t>(UINT32_MAX);
    converts.push_back(ok);
    // The remainder is taken before the multiplication, so the milliseconds reach at most 86399000
    // and fit the type.
    expected.push_back(
        ok ? UTC{static_cast<uint32_t>(t / 86400 + 7305), static_cast<uint32_t>(t % 86400 * 1000)}
           : UTC{0, 0});
  }
  ASSERT_TRUE(converts[fields.size() - 2] && !converts[fields.size() - 1]);

  // One zone west of Greenwich with daylight saving and one east of it without: a conversion that
  // used the local zone would be off in opposite directions.
  for (const char* zone : {TZ_NEW_YORK, TZ_TOKYO}) {
    setenv("TZ", zone, 1);
    size_t differences = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      struct tm tm = fields[i];
      tm.tm_isdst = 0;
      UTC u{1, 1};
      const FunctionStatus status = tm_2_UTC(tm, &u);
      if ((status == SUCCESS) != converts[i] || u.days != expected[i].days ||
          u.milliseconds != expected[i].milliseconds) {
        if (++differences <= 5)
          ADD_FAILURE() << "fields " << fields[i].tm_year << " " << fields[i].tm_mon << " "
                        << fields[i].tm_mday << " " << fields[i].tm_hour << " " << fields[i].tm_min
                        << " " << fields[i].tm_sec << ": " << u.days << " " << u.milliseconds
                        << " instead of " << expected[i].days << " " << expected[i].milliseconds;
      }
    }
    EXPECT_EQ(differences, 0u) << zone;
    // The conversion must leave the variable as the caller set it, after successes and failures
    // alike.
    EXPECT_STREQ(getenv("TZ"), zone);
  }
  EXPECT_TRUE(zoneInForce(9 * 3600));
  unsetenv("TZ");
}

TEST(UtcEnvironment, TimeZoneIsPutBack) {
  setenv("TZ", TZ_TOKYO, 1);
  EXPECT_TRUE(zoneInForce(9 * 3600));
  UTC u;
  EXPECT_EQ(ASCII_2_UTC("05-JAN-2004 13:45:10.500", &u), SUCCESS);
  EXPECT_EQ(u.milliseconds, 49510500u);
  EXPECT_STREQ(getenv("TZ"), TZ_TOKYO);
  unsetenv("TZ");
  // With no zone set beforehand there is nothing to put back, and the variable stays at the "GMT"
  // used for the conversion.
  EXPECT_EQ(ASCII_2_UTC("05-JAN-2004 13:45:10.500", &u), SUCCESS);
  ASSERT_NE(getenv("TZ"), nullptr);
  EXPECT_STREQ(getenv("TZ"), "GMT");
}

TEST(UtcEnvironment, WhatEachConversionLeavesSet) {
  // TZ unset before: the current broken-down time leaves "GMT", the current
  // UTC the empty value, date2utc "0"; a zone set before is put back by the
  // first two and replaced by date2utc.
  struct tm tm;
  UTC u;
  const char* zone = TZ_NEW_YORK;
  unsetenv("TZ");
  EXPECT_EQ(GMT_GetLocal_tm(&tm), SUCCESS);
  EXPECT_STREQ(getenv("TZ"), "GMT");
  // Every conversion here leaves a value behind, so the variable is removed again before the next
  // one to give it the same starting state.
  unsetenv("TZ");
  EXPECT_EQ(GMT_GetLocal_UTC(&u), SUCCESS);
  EXPECT_STREQ(getenv("TZ"), "");
  unsetenv("TZ");
  EXPECT_EQ(date2utc(2004, 1, 5, 13, 45, 10.5f, &u), SUCCESS);
  EXPECT_STREQ(getenv("TZ"), "0");
  setenv("TZ", zone, 1);
  EXPECT_TRUE(newYorkInForce());
  EXPECT_EQ(GMT_GetLocal_tm(&tm), SUCCESS);
  EXPECT_STREQ(getenv("TZ"), zone);
  EXPECT_EQ(GMT_GetLocal_UTC(&u), SUCCESS);
  EXPECT_STREQ(getenv("TZ"), zone);
  // date2utc reads its fields as UTC whatever zone was set.
  EXPECT_EQ(date2utc(2004, 1, 5, 13, 45, 10.5f, &u), SUCCESS);
  EXPECT_EQ(u.days, 19727u);
  EXPECT_EQ(u.milliseconds, 49510500u);
  EXPECT_STREQ(getenv("TZ"), "0");
  unsetenv("TZ");
}

TEST(UtcEnvironment, CurrentTimeIsUtcInAnyZone) {
  setenv("TZ", TZ_TOKYO, 1);
  EXPECT_TRUE(zoneInForce(9 * 3600));
  // The clock may pass to the next second between the calls, so the results are checked against
  // the interval from before to after and not against a single reading.
  const time_t before = time(nullptr);
  struct tm tm;
  UTC u;
  ASSERT_EQ(GMT_GetLocal_tm(&tm), SUCCESS);
  ASSERT_EQ(GMT_GetLocal_UTC(&u), SUCCESS);
  const time_t after = time(nullptr);
  unsetenv("TZ");
  bool tmMatched = false;
  for (time_t t = before; t <= after; ++t) {
    struct tm g;
    gmtime_r(&t, &g);
    // Year and day of the year fix the date, so month and day of the month need no comparison.
    tmMatched =
        tmMatched || (g.tm_year == tm.tm_year && g.tm_yday == tm.tm_yday &&
                      g.tm_hour == tm.tm_hour && g.tm_min == tm.tm_min && g.tm_sec == tm.tm_sec);
  }
  EXPECT_TRUE(tmMatched);
  // Whole seconds since 1970: days since 1950 less the 7305 days to 1970.
  const int64_t seconds = (static_cast<int64_t>(u.days) - 7305) * 86400 + u.milliseconds / 1000;
  EXPECT_EQ(u.milliseconds % 1000, 0u);
  EXPECT_GE(seconds, static_cast<int64_t>(before));
  EXPECT_LE(seconds, static_cast<int64_t>(after));
}

}  // namespace
