#include "support/utc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/codec.h"
#include "support/log.h"
#include "support/text.h"
#include "support/tzenv.h"

namespace {

constexpr LogSite UTC_LOG{LOG_LEVEL_0_TO_1, "UTC"};

// Twenty years of 365 days plus the leap days of 1952, 1956, 1960, 1964 and 1968: 7300 + 5.
constexpr int64_t DAYS_1950_TO_1970 = 7305;
constexpr int64_t SECONDS_1950_TO_1970 = DAYS_1950_TO_1970 * 86400;
constexpr uint32_t MS_PER_DAY = 86400000u;

// The month abbreviations of the time texts, January first.
constexpr const char* MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Seconds since 1970 in 64 bits, so that every day count of the type has its
// true calendar date.
int64_t unixSeconds(UTC utc) {
  // Day 7306 with 1500 ms gives 86401; days before 7305 give negative seconds, which gmtime_r
  // takes as dates before 1970.
  return static_cast<int64_t>(utc.days) * 86400 + utc.milliseconds / 1000 - SECONDS_1950_TO_1970;
}

// A day and its milliseconds, which a negative fraction of a second may have
// taken below the start of the day: they then borrow from the day before
// instead of wrapping the unsigned count.
UTC dayAndMilliseconds(uint32_t days, int64_t ms) {
  // One borrow is enough because the callers take off less than a second: day 8000 with -250 ms
  // becomes day 7999 with 86399750 ms.
  if (ms < 0) return {days - 1, static_cast<uint32_t>(ms + MS_PER_DAY)};
  return {days, static_cast<uint32_t>(ms)};
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar
// (month 1 to 12), in 400-year cycles of 146097 days that start on 1 March.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Seconds since 1970 of broken-down fields read as UTC, each field carried
// into the next larger one when out of its range (a month of 13 is January
// of the next year, a day of 0 the last day of the month before). No field
// of the record can take the count out of 64 bits.
int64_t civilSeconds(const struct tm& tm) {
  int64_t years = tm.tm_mon / 12;
  int64_t month = tm.tm_mon % 12;
  if (month < 0) {
    month += 12;
    years -= 1;
  }
  const int64_t days =
      daysFromCivil(static_cast<int64_t>(tm.tm_year) + 1900 + years, month + 1, 1) +
      static_cast<int64_t>(tm.tm_mday) - 1;
  return days * 86400 + static_cast<int64_t>(tm.tm_hour) * 3600 +
         static_cast<int64_t>(tm.tm_min) * 60 + static_cast<int64_t>(tm.tm_sec);
}

FunctionStatus rejectText(const char* messageId, const char* message, const char* text, UTC* utc) {
  UTC_LOG.fatal(messageId, KIND_NONE, strfmt(message, text));
  utc->days = 0;
  utc->milliseconds = 0;
  return FATAL;
}

// The current time broken down in UTC, which is the local time under the
// zone these conversions set (GMT, or the empty TZ); the zone is not
// switched for the call, only an unset TZ is set to value for good.
FunctionStatus currentUtcFields(const char* value, struct tm* tm) {
  if (!TzSetIfUnset(value)) return FATAL;
  tzset();
  const time_t now = std::time(nullptr);
  return gmtime_r(&now, tm) != nullptr ? SUCCESS : FATAL;
}

}  // namespace

FunctionStatus UTC__read(UTC* utc, FILE* stream, int convert) {
  size_t total = std::fread(&utc->days, 1, 4, stream);
  total += std::fread(&utc->milliseconds, 1, 4, stream);
  if (total != 8) {
    UTC_LOG.fatal("5.1__994", KIND_READ,
                  strfmt("UTC Time, #read bytes: %d", static_cast<int>(total)));
    return FATAL;
  }
  if (convert) UTC__Sun2Host(utc);
  return SUCCESS;
}

FunctionStatus UTC__Sun2Host(UTC* utc) {
  utc->days = static_cast<uint32_t>(SunLong2Long(&utc->days));
  utc->milliseconds = static_cast<uint32_t>(SunLong2Long(&utc->milliseconds));
  return SUCCESS;
}

FunctionStatus UTC_2_tm(UTC utc, struct tm* tm) {
  const time_t t = static_cast<time_t>(unixSeconds(utc));
  struct tm broken;
  if (gmtime_r(&t, &broken) == nullptr) return FATAL;
  *tm = broken;
  return SUCCESS;
}

FunctionStatus UTC_2_ASCII(UTC utc, char* text) {
  // A millisecond count past the end of the day has no text of this form.
  if (utc.milliseconds >= MS_PER_DAY) return FATAL;
  struct tm tm;
  if (UTC_2_tm(utc, &tm) != SUCCESS) return FATAL;
  const long ms = static_cast<long>(utc.milliseconds) - 1000L * tm.tm_sec - 60000L * tm.tm_min -
                  3600000L * tm.tm_hour;
  char out[64];
  const int n =
      std::snprintf(out, sizeof out, "%.2d-%3s-%.4d %.2d:%.2d:%.2d.%.3ld", tm.tm_mday,
                    MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  if (n != 24) return FATAL;
  std::memcpy(text, out, 25);
  return SUCCESS;
}

bool UTC__timeText(UTC utc, char* text, MissingTimeText missing) {
  if (UTC_2_ASCII(utc, text) == SUCCESS) return true;
  if (missing == MissingTimeText::Empty)
    text[0] = '\0';
  else
    std::memcpy(text, UTC_PLACEHOLDER, UTC_TEXT_SIZE);
  return false;
}

std::string UTC__timeText(UTC utc) {
  char text[UTC_TEXT_SIZE];
  UTC__timeText(utc, text);
  return std::string(text, strnlen(text, sizeof text));
}

FunctionStatus ASCII_2_UTC(const char* text, UTC* utc) {
  const char* given = text ? text : "";
  const size_t length = std::strlen(given);
  // Fixed columns: the date is the first 11 characters, the time starts at
  // the 13th and has at most 12.
  char datePart[12] = {0};
  char timePart[13] = {0};
  std::memcpy(datePart, given, std::min<size_t>(length, 11));
  if (length > 12) std::memcpy(timePart, given + 12, std::min<size_t>(length - 12, 12));

  int day = 0, year = 0, hour = 0, minute = 0;
  char month[4] = {0};
  double seconds = 0.0;
  if (std::sscanf(datePart, " %2d %*c %3s %*c %4d ", &day, month, &year) != 3)
    return rejectText("4.7__476", "error convert to UTC time (time: %s)", given, utc);
  if (year < 1970 || year > 2037)
    return rejectText("4.7__496", "year out of range (time: %s)", given, utc);
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(month, MONTHS[i]) == 0) monthIndex = i;
  if (monthIndex < 0) return rejectText("4.7__486", "error in month (time: %s)", given, utc);
  // A time field that cannot be read, or seconds that no whole-second count
  // can hold, leave no time to convert. Negative seconds are carried like
  // any other field out of its range.
  if (std::sscanf(timePart, "%2d %*c %2d %*c %lf", &hour, &minute, &seconds) != 3 ||
      !std::isfinite(seconds) || seconds <= -1.0e9 || seconds >= 1.0e9)
    return rejectText("4.7__476", "error convert to UTC time (time: %s)", given, utc);

  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  tm.tm_year = year - 1900;
  tm.tm_mon = monthIndex;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = static_cast<int>(std::trunc(seconds));
  tm.tm_isdst = 0;
  UTC converted;
  if (tm_2_UTC(tm, &converted) != SUCCESS)
    return rejectText("4.7__476", "error convert to UTC time (time: %s)", given, utc);
  const double fraction = seconds - std::trunc(seconds);
  *utc =
      dayAndMilliseconds(converted.days, static_cast<int64_t>(converted.milliseconds) +
                                             static_cast<int64_t>(std::trunc(fraction * 1000.0)));
  return SUCCESS;
}

FunctionStatus tm_2_UTC(struct tm tm, UTC* utc) {
  utc->days = 0;
  utc->milliseconds = 0;
  // The fields are read as UTC, where every day has 86400 seconds and a
  // field out of its range carries into the next larger one: the count that
  // mktime gives under TZ=GMT, worked out here instead of switching the zone
  // of the process for the call and back, which made the C library load two
  // zone files for every conversion when TZ was set. The lasting part of
  // that switch stays: an unset TZ becomes GMT for the rest of the process.
  if (!TzSetIfUnset("GMT")) return FATAL;
  // The zone of the C library is the one in TZ, as after the switch back.
  tzset();
  const int64_t seconds = civilSeconds(tm);
  // Only counts from 1970 on map onto the type (-1 is mktime's failure).
  if (seconds < 0) return FATAL;
  const int64_t days = seconds / 86400 + DAYS_1950_TO_1970;
  if (days > static_cast<int64_t>(UINT32_MAX)) return FATAL;
  utc->days = static_cast<uint32_t>(days);
  utc->milliseconds = static_cast<uint32_t>((seconds % 86400) * 1000);
  return SUCCESS;
}

// The day count is unsigned and wraps when a is earlier than b; adding such a result to b with
// UTC_Add wraps back to a, as long as both millisecond counts are below a day.
FunctionStatus UTC_Sub(UTC a, UTC b, UTC* result) {
  result->days = a.days - b.days;
  if (a.milliseconds < b.milliseconds) {
    // Day 10 at 1000 ms minus day 8 at 2000 ms borrows one day: 1 day and 86399000 ms.
    result->milliseconds = a.milliseconds + MS_PER_DAY - b.milliseconds;
    result->days -= 1;
  } else {
    result->milliseconds = a.milliseconds - b.milliseconds;
  }
  return SUCCESS;
}

FunctionStatus UTC_Add(UTC a, UTC b, UTC* result) {
  // Summed in 64 bits so that even counts beyond a day cannot overflow; 50000000 + 40000000 ms
  // carries one day and leaves 3600000.
  const uint64_t sum = static_cast<uint64_t>(a.milliseconds) + b.milliseconds;
  result->milliseconds = static_cast<uint32_t>(sum % MS_PER_DAY);
  result->days = a.days + b.days + static_cast<uint32_t>(sum / MS_PER_DAY);
  return SUCCESS;
}

int UTC_Comp(char op, UTC a, UTC b) {
  switch (op) {
    case '<':
      return (a.days < b.days || (a.days == b.days && a.milliseconds < b.milliseconds)) ? 1 : 0;
    case '>':
      return (a.days > b.days || (a.days == b.days && a.milliseconds > b.milliseconds)) ? 1 : 0;
    case '=': return (a.days == b.days && a.milliseconds == b.milliseconds) ? 1 : 0;
    default:
      UTC_LOG.fatal("4.7__170", KIND_NONE, "hard error: illegal Compare Operator used");
      std::exit(-1);
  }
}

FunctionStatus utc2date(UTC utc, int16_t* year, int16_t* month, int16_t* day, int16_t* hour,
                        int16_t* minute, float* second) {
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  UTC_2_tm(utc, &tm);
  *year = static_cast<int16_t>(tm.tm_year + 1900);
  *month = static_cast<int16_t>(tm.tm_mon + 1);
  *day = static_cast<int16_t>(tm.tm_mday);
  *hour = static_cast<int16_t>(tm.tm_hour);
  *minute = static_cast<int16_t>(tm.tm_min);
  *second = static_cast<float>(tm.tm_sec) + static_cast<float>(utc.milliseconds % 1000) / 1000.0f;
  return SUCCESS;
}

FunctionStatus date2utc(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                        float second, UTC* utc) {
  // Unlike the TzOverride paths, this entry stays set after the call, even when the input is then
  // refused.
  setenv("TZ", "0", 1);
  tzset();
  if (!std::isfinite(second) || second <= -1.0e9f || second >= 1.0e9f) return FATAL;
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = static_cast<int>(std::trunc(second));
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  if (t == static_cast<time_t>(-1) || t < 0) return FATAL;
  const int64_t t64 = static_cast<int64_t>(t);
  const int64_t days = t64 / 86400 + DAYS_1950_TO_1970;
  if (days > static_cast<int64_t>(UINT32_MAX)) return FATAL;
  // For 00:00:12.5 this is 12000 + 500 = 12500; a negative fraction at midnight falls below zero
  // and borrows a day.
  const double ms = std::trunc(1000.0 * static_cast<double>(t64 % 86400) +
                               1000.0 * static_cast<double>(second - std::trunc(second)));
  *utc = dayAndMilliseconds(static_cast<uint32_t>(days), static_cast<int64_t>(ms));
  return SUCCESS;
}

FunctionStatus GMT_GetLocal_tm(struct tm* tm) {
  struct tm broken;
  if (currentUtcFields("GMT", &broken) != SUCCESS) return FATAL;
  *tm = broken;
  return SUCCESS;
}

FunctionStatus GMT_GetLocal_UTC(UTC* utc) {
  struct tm broken;
  if (currentUtcFields("", &broken) != SUCCESS) return FATAL;
  return tm_2_UTC(broken, utc);
}

FunctionStatus UTC_2_MJD50(UTC utc, double* mjd) {
  *mjd = static_cast<double>(utc.days) + static_cast<double>(utc.milliseconds) / 86400000.0;
  return SUCCESS;
}

FunctionStatus MJD50_2_UTC(double mjd, UTC* utc) {
  // Only dates the type can hold convert; anything else would make the
  // integer conversion undefined.
  if (!std::isfinite(mjd) || mjd < 0.0 || mjd >= 4294967296.0) return FATAL;
  // 7305.75 splits into day 7305 and 0.75 * 86400000 = 64800000 ms; the cap keeps the count within
  // the day, as UTC_2_ASCII requires.
  const double days = std::trunc(mjd);
  utc->days = static_cast<uint32_t>(days);
  double ms = std::trunc((mjd - days) * 86400000.0);
  if (ms > 86399999.0) ms = 86399999.0;
  utc->milliseconds = static_cast<uint32_t>(ms);
  return SUCCESS;
}

FunctionStatus Pixel2_UTC(UTC reference, uint32_t referenceCount, uint32_t period, uint32_t count,
                          UTC* utc) {
  FunctionStatus status = SUCCESS;
  const double limit = 7.0 * (86400000.0 / static_cast<double>(period) * 1000000.0);
  double diff = static_cast<double>(count) - static_cast<double>(referenceCount);
  if (std::fabs(diff) > limit) diff = diff < 0.0 ? diff + 4294967295.0 : diff - 4294967295.0;
  if (std::fabs(diff) > limit) {
    UTC_LOG.fatal("4.7__587", KIND_NONE, "illegal time correlation");
    status = FATAL;
    diff = static_cast<double>(count) - static_cast<double>(referenceCount);
  }
  const double t = static_cast<double>(reference.days) * 86400000.0 +
                   static_cast<double>(reference.milliseconds) +
                   static_cast<double>(period) * diff / 1000000.0;
  if (!std::isfinite(t) || t < 0.0 || t >= 4294967296.0 * 86400000.0) {
    utc->days = 0;
    utc->milliseconds = 0;
    return FATAL;
  }
  utc->days = static_cast<uint32_t>(std::trunc(t / 86400000.0));
  utc->milliseconds = static_cast<uint32_t>(std::trunc(std::fmod(t, 86400000.0)));
  return status;
}
