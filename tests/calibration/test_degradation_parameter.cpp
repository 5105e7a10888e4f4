// The degradation reader and correction and the reader of the asymmetric
// BSDF parameters, on small parameter files written by the tests.
#include <dirent.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/degradation_parameter.h"
#include "tests/calibration/parameter_file.h"
#include "tests/common/log_capture.h"

namespace {

// Days since 1950-01-01 of the dates below.
constexpr uint32_t DAY_2000_01_01 = 18262;
// 18262 plus the 31 + 29 + 31 + 30 + 31 days of January to May of the leap year 2000, which is
// 18414.
constexpr uint32_t DAY_2000_06_01 = 18414;
// A leap year after the first of these dates: 18262 + 366 = 18628.
constexpr uint32_t DAY_2001_01_01 = 18628;
// 12:01:21.445 as the time text reads it: the fraction of the seconds is cut
// to whole milliseconds, and the double nearest to 21.445 lies just above it,
// so .445 stays 445.
constexpr uint32_t BOUND_MS = ((12 * 60 + 1) * 60 + 21) * 1000 + 445;
// 43200000 ms, the time of day of T_0 in kTwoRanges. It lies 81445 ms before BOUND_MS, so the two
// must not be mixed up: one is the zero of the time polynomial, the other the edge of a range.
constexpr uint32_t NOON_MS = 12 * 3600 * 1000;

// Two ranges; T_0 at noon of 01-JUN-2000, inside the first.
const char* const kTwoRanges =
    "Version\n1.10\n"
    "Time_range\n01-JAN-2000 (the rest of the line is not read)\n01-JAN-2001\n"
    "Lambda_0\n300\n400\n500\n600\n"
    "Dim\n1 1\n1 2\n2 1\n0 0\n"
    "Channel_1\n2.5\n"
    "Channel_2\n1.5\n0.25\n"
    "Channel_3\n1 0.5\n"
    "Time_range\n01-JAN-2001\n01-JAN-2002\n"
    "Lambda_0\n300\n400\n500\n600\n"
    "Dim\n1 1\n1 1\n1 1\n1 1\n"
    "Channel_1\n4\n"
    "T_0\n01-JUN-2000 12:00:00.000\n"
    "Version\n2.20\n";

// Counts the entries of the directory, which include "." and ".." and the descriptor opendir
// itself holds. The result is therefore too high by a constant, and only the difference between
// two calls means something.
int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    // Without this each count would leave a descriptor open and raise the next one, which would
    // look like a leak in the reader under test.
    closedir(d);
  }
  return n;
}

// The record starts zeroed, so file_read is 0 and the first read opens the file. The parameter
// file object is local to read(), hence what the tests check afterwards must have been copied into
// self or version. Calling read() again on the same Reader exercises the read-once flag.
struct Reader {
  DegradationParameter self{};
  float version = 0.0f;
  FunctionStatus read(const std::string& text) {
    const ParameterFileText file(text);
    return DegradationParameter__new(&self, file.path(), &version);
  }
};

TEST(DegradationReader, FactorsOfTwoRanges) {
  Reader r;
  ASSERT_EQ(r.read(kTwoRanges), SUCCESS);
  EXPECT_EQ(r.version, 2.20f) << "the last Version line counts";
  // The second range has values for Channel_1 alone although its Dim covers four channels, so a
  // matrix that is announced but not given does not refuse the file.
  EXPECT_EQ(r.self.time_range.size(), 2u);
  EXPECT_EQ(r.self.file_read, 1);

  const struct {
    const char* name;
    int channel;
    double wavelength;
    UTC t;
    // Matrix values and offsets are exact in binary, so the test can compare doubles for equality.
    // The day offset is signed and fractional: midnight of 31 May is 1.5 days before noon of 1
    // June, giving 1.0 - 0.75 = 0.25.
    double expected;
  } cases[] = {
      {"second range", 0, 350, {DAY_2001_01_01 + 100, 0}, 4.0},
      {"first range, columns 1 rows 1", 0, 350, {DAY_2000_06_01, 0}, 2.5},
      {"columns 1 rows 2 at Lambda_0", 1, 400, {DAY_2000_06_01, 0}, 1.5},
      {"columns 1 rows 2", 1, 410, {DAY_2000_06_01, 0}, 1.5 + 0.25 * 10},
      {"t = T_0: column 0 only", 2, 777, {DAY_2000_06_01, NOON_MS}, 1.0},
      {"two days after T_0", 2, 777, {DAY_2000_06_01 + 2, NOON_MS}, 1.0 + 0.5 * 2},
      {"half a day after T_0", 2, 777, {DAY_2000_06_01 + 1, 0}, 1.0 + 0.5 * 0.5},
      {"two days before T_0", 2, 777, {DAY_2000_06_01 - 2, NOON_MS}, 1.0 - 0.5 * 2},
      {"one and a half days before T_0", 2, 777, {DAY_2000_06_01 - 1, 0}, 1.0 - 0.5 * 1.5},
      {"columns 0 rows 0", 3, 600, {DAY_2000_06_01, 0}, 0.0},
      {"just after the first start", 0, 350, {DAY_2000_01_01, BOUND_MS + 1}, 2.5},
      {"just before the first end", 0, 350, {DAY_2001_01_01, BOUND_MS - 1}, 2.5},
      {"just after the second start", 0, 350, {DAY_2001_01_01, BOUND_MS + 1}, 4.0},
  };
  for (const auto& c : cases) {
    // No case expects -1, so a call that reports SUCCESS without storing a factor is noticed.
    double p = -1;
    EXPECT_EQ(DegradationParameter__getP(&r.self, c.channel, c.wavelength, &c.t, &p), SUCCESS)
        << c.name;
    EXPECT_EQ(p, c.expected) << c.name;
  }
}

// A date without a time of day stands for 12:01:21.445 of that day, and both ends of a range are
// exclusive. One millisecond to either side of the shared bound finds a factor, as the table of
// the previous test shows, but the bound itself does not.
TEST(DegradationReader, BoundsAreOutsideTheirRange) {
  Reader r;
  ASSERT_EQ(r.read(kTwoRanges), SUCCESS);
  // The second instant is the end of the first range and the start of the second. Because both
  // comparisons are strict it falls into neither.
  const UTC bounds[] = {{DAY_2000_01_01, BOUND_MS}, {DAY_2001_01_01, BOUND_MS}};
  for (const UTC& t : bounds) {
    LogCapture log;
    double p = -1;
    EXPECT_EQ(DegradationParameter__getP(&r.self, 0, 350, &t, &p), FATAL);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].module, "DegradationParameter");
    EXPECT_EQ(lines[0].messageId, "5.5__498");
    EXPECT_EQ(lines[0].description, "No degradation parameters found for given time");
  }
}

TEST(DegradationReader, FileWithoutTimeRangeReadsButGivesNoFactor) {
  Reader r;
  // T_0 is present here but is not what makes the file acceptable: without a Time_range the reader
  // does not ask for it. The missing range shows up later, when a factor is looked up.
  ASSERT_EQ(r.read("Version\n3.5\nT_0\n01-JUN-2000 12:00:00.000\n"), SUCCESS);
  EXPECT_EQ(r.version, 3.5f);
  LogCapture log;
  const UTC t{DAY_2000_06_01, 0};
  double p = -1;
  EXPECT_EQ(DegradationParameter__getP(&r.self, 0, 500, &t, &p), FATAL);
  // A failed lookup leaves the caller's variable as it was, so the status has to be checked before
  // the factor is used.
  EXPECT_EQ(p, -1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].messageId, "5.5__498");
}

// A matrix line must hold as many words as its channel has columns; the line
// break belongs to the last word.
TEST(DegradationReader, WordCountOfAMatrixLine) {
  // Ends right after the keyword Channel_2, whose Dim is two columns and one row. Whatever a case
  // appends is thus the single matrix line, and two words are wanted.
  const std::string head =
      "Time_range\n01-JAN-2000\n01-JAN-2001\nT_0\n01-JUN-2000 12:00:00.000\n"
      "Lambda_0\n300\n400\n500\n600\nDim\n1 1\n2 1\n1 1\n1 1\nChannel_2\n";
  {
    Reader r;
    EXPECT_EQ(r.read(head + "1\t2\n"), SUCCESS) << "a tab separates words";
  }
  {
    // A long line is read whole: 300 blanks and one number are one word.
    Reader r;
    // Channel_1 follows Channel_2 and both follow T_0, so sections may come in another order than
    // in kTwoRanges as long as Time_range and Dim precede the matrices. Leading blanks make no
    // word of their own.
    ASSERT_EQ(r.read(head + "1 2\nChannel_1\n" + std::string(300, ' ') + "2.5\n"), SUCCESS);
    const UTC t{DAY_2000_06_01, 0};
    double p = -1;
    EXPECT_EQ(DegradationParameter__getP(&r.self, 0, 300, &t, &p), SUCCESS);
    EXPECT_EQ(p, 2.5);
  }
  // In "1 2 " the blank after the 2 separates it from the line break, which then counts as a third
  // word. Trailing blanks are therefore refused just like a missing or an extra number.
  for (const char* line : {"1 2 \n", "1\n", "1 2 3\n"}) {
    Reader r;
    LogCapture log;
    EXPECT_EQ(r.read(head + line), FATAL) << line;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << line;
    EXPECT_EQ(lines[0].messageId, "5.5__388");
    EXPECT_EQ(lines[0].status, "FATAL");
    EXPECT_EQ(lines[0].description,
              "Can't open Degradation parameter file inconsistent - Dimension of matrix and "
              "Channel_2 don't match");
    // The time range was already parsed when the fault came up. It is dropped again and the flag
    // stays 0, so a caller cannot pick up half a file and a later call reads anew.
    EXPECT_EQ(r.self.file_read, 0);
    EXPECT_TRUE(r.self.time_range.empty());
  }
}

// Dates the time text does not accept end the reading; the time text logs
// its own line first, and the file is closed.
TEST(DegradationReader, DatesNotAccepted) {
  const struct {
    const char* text;
    const char* messageId;
    const char* description;
    const char* action;
  } cases[] = {
      {"Time_range\n01-XYZ-2000\n01-JAN-2001\n", "5.5__132",
       "Can't calculate start time for degradation parameters",
       "check times in degradation parameter file"},
      {"Time_range\n01-JAN-2000\n01-JAN-1960\n", "5.5__150",
       "Can't calculate end time for degradation parameters",
       "check times in degradation parameter file"},
      {"Version\n1\nT_0\n01-JUN-2000 1x:00:00.000\n", "5.5__206",
       "Can't calculate time of reference solar measurement", "check degradation parameter file"},
  };
  for (const auto& c : cases) {
    // Taken before the log capture exists, which is why the count at the end of the loop is one
    // higher. A parameter file left open on the error path would make it two higher.
    const int before = openDescriptors();
    Reader r;
    LogCapture log;
    EXPECT_EQ(r.read(c.text), FATAL) << c.text;
    const auto lines = log.lines();
    // The first line comes from parsing the date, the second from the reader, which adds the place
    // in the file. In the second case the start date is good, so the message names the end time.
    ASSERT_EQ(lines.size(), 2u) << c.text;
    EXPECT_EQ(lines[0].module, "UTC");
    EXPECT_EQ(lines[1].module, "DegradationParameter");
    EXPECT_EQ(lines[1].messageId, c.messageId);
    EXPECT_EQ(lines[1].status, "FATAL");
    EXPECT_EQ(lines[1].description, c.description);
    EXPECT_EQ(lines[1].action, c.action);
    EXPECT_EQ(r.self.file_read, 0);
    // The log capture holds one descriptor while it lives.
    EXPECT_EQ(openDescriptors(), before + 1) << "the parameter file is closed";
  }
}

// Faults of the file's structure: one FATAL line each, nothing kept.
TEST(DegradationReader, StructuralFaults) {
  // The two fragments are valid by themselves, and each case adds or cuts one thing, so a single
  // fault is left to report. The case that begins with T_0 also relies on T_0 being allowed before
  // Time_range.
  const std::string range = "Time_range\n01-JAN-2000\n01-JAN-2001\n";
  const std::string t0 = "T_0\n01-JUN-2000 12:00:00.000\n";
  // The sizes of Dim are checked as they are read, before a matrix line is stored, since 10
  // columns and 7 rows are the most allowed. Zero is a legal size, as Channel_4 of kTwoRanges
  // shows, while -1 is not. The number messages quote the whole line and not just the bad word.
  // 3.5e38 is a good double but lies above the largest single-precision value, about 3.403e38.
  const struct {
    std::string text;
    const char* messageId;
    const char* what;
  } cases[] = {
      {"Dim\n1 1\n1 1\n1 1\n1 1\n" + range + t0, "5.5__389", "Dim before Time_range"},
      {"Lambda_0\n1\n2\n3\n4\n" + range + t0, "5.5__389", "Lambda_0 before Time_range"},
      {"Channel_3\n1\n" + range + t0, "5.5__389", "Channel_3 before Time_range"},
      {range + t0 + "Channel_2\n1\n", "5.5__390", "Channel_2 before Dim"},
      {range + t0 + "Dim\n1 1\n11 1\n1 1\n1 1\n", "5.5__391",
       "Dim of Channel_2 is 11 columns and 1 rows, at most 10 columns and 7 rows allowed"},
      {range + t0 + "Dim\n1 1\n1 1\n1 8\n1 1\n", "5.5__391",
       "Dim of Channel_3 is 1 columns and 8 rows, at most 10 columns and 7 rows allowed"},
      {range + t0 + "Dim\n1 1\n1 1\n1 1\n-1 1\n", "5.5__391",
       "Dim of Channel_4 is -1 columns and 1 rows, at most 10 columns and 7 rows allowed"},
      {range + t0 + "Dim\n1 1\n1 x\n1 1\n1 1\n", "5.5__392", "value of Dim is not a number: 1 x"},
      {range + t0 + "Lambda_0\n300\nabc\n500\n600\n", "5.5__392",
       "value of Lambda_0 is not a number: abc"},
      {range + t0 + "Dim\n2 1\n1 1\n1 1\n1 1\nChannel_1\n1 x\n", "5.5__392",
       "value of Channel_1 is not a number: 1 x"},
      // A value that is not finite, or beyond single precision, is no number.
      {range + t0 + "Lambda_0\nnan\n400\n500\n600\n", "5.5__392",
       "value of Lambda_0 is not a number: nan"},
      {range + t0 + "Lambda_0\n300\n400\n500\n-inf\n", "5.5__392",
       "value of Lambda_0 is not a number: -inf"},
      {range + t0 + "Lambda_0\n300\n3.5e38\n500\n600\n", "5.5__392",
       "value of Lambda_0 is not a number: 3.5e38"},
      {range + t0 + "Dim\n1 1\n1 1\n3 1\n1 1\nChannel_3\n1 -nan 2\n", "5.5__392",
       "value of Channel_3 is not a number: 1 -nan 2"},
      {range + t0 + "Dim\n1 1\n1 1\n1 1\n2 2\nChannel_4\n1 2\n0.5 infinity\n", "5.5__392",
       "value of Channel_4 is not a number: 0.5 infinity"},
      {range + t0 + "Dim\n1 1\n1 1\n1 1\n1 1\nChannel_1\n-1e39\n", "5.5__392",
       "value of Channel_1 is not a number: -1e39"},
      {range + t0 + "Dim\n1 1\n1 1\n", "5.5__393", "end of file within the values of Dim"},
      {range + t0 + "Dim\n1 2\n1 1\n1 1\n1 1\nChannel_1\n1\n", "5.5__393",
       "end of file within the values of Channel_1"},
      {t0 + "Time_range\n01-JAN-2000\n", "5.5__393", "end of file within the values of Time_range"},
      {range + "T_0\n", "5.5__393", "end of file within the values of T_0"},
  };
  for (const auto& c : cases) {
    Reader r;
    LogCapture log;
    EXPECT_EQ(r.read(c.text), FATAL) << c.text;
    const auto lines = log.lines();
    // Reading stops at the fault, so no second message follows from the rest of the file.
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_EQ(lines[0].module, "DegradationParameter");
    EXPECT_EQ(lines[0].messageId, c.messageId);
    EXPECT_EQ(lines[0].status, "FATAL");
    EXPECT_EQ(lines[0].description,
              std::string("Degradation parameter file inconsistent - ") + c.what);
    EXPECT_TRUE(r.self.time_range.empty());
    EXPECT_EQ(r.self.file_read, 0);
  }
}

// The time polynomial counts days from T_0, so a file with a range cannot do without it, whereas
// one without ranges can. The message is the same as for an unreadable T_0, but it stands alone
// here because no time text was parsed.
TEST(DegradationReader, RangesNeedTheirReferenceTime) {
  Reader r;
  LogCapture log;
  EXPECT_EQ(r.read("Time_range\n01-JAN-2000\n01-JAN-2001\nDim\n1 1\n1 1\n1 1\n1 1\n"), FATAL);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].messageId, "5.5__206");
  EXPECT_EQ(lines[0].description, "Can't calculate time of reference solar measurement");
  EXPECT_EQ(lines[0].action, "check degradation parameter file");
}

// An unreadable version value keeps the version, as the version reader does;
// a value that is not finite, or beyond single precision, is unreadable.
TEST(DegradationReader, UnreadableVersionIsKept) {
  for (const char* value : {"new", "nan", "-nan", "inf", "-Infinity", "1e39", "-3.5e38"}) {
    Reader r;
    // Preset to a value that is in none of the files, to tell a version that was kept from one
    // that was set to zero.
    r.version = 1.5f;
    EXPECT_EQ(r.read(std::string("Version\n") + value + "\n"), SUCCESS) << value;
    EXPECT_EQ(r.version, 1.5f) << value;
  }
  Reader r;
  EXPECT_EQ(r.read("Version\n2.5\nVersion\nnan\n"), SUCCESS);
  EXPECT_EQ(r.version, 2.5f) << "the last readable Version counts";
}

TEST(DegradationReader, ReadOnceUntilDeleted) {
  Reader r;
  ASSERT_EQ(r.read(kTwoRanges), SUCCESS);
  // Changed by hand so that a second reading, which would store 2.20 again, could not go unseen.
  r.version = 0.0f;
  {
    LogCapture log;
    testing::internal::CaptureStdout();
    // The path does not exist, so SUCCESS can only come from the file_read flag being tested
    // before the file is opened. The empty output and log confirm that the call returns at once.
    EXPECT_EQ(DegradationParameter__new(&r.self, "/nonexistent/par.txt", &r.version), SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(r.version, 0.0f) << "nothing read";
    EXPECT_EQ(r.self.time_range.size(), 2u);
  }
  // Clears the ranges together with the flag. Resetting one without the other would either block
  // the next reading or leave old ranges behind a record marked as unread.
  DegradationParameter__delete(&r.self);
  EXPECT_TRUE(r.self.time_range.empty());
  EXPECT_EQ(r.self.file_read, 0);
  {
    LogCapture log;
    testing::internal::CaptureStdout();
    // The same call that succeeded before the delete now reaches the file and fails. It leaves the
    // flag at 0, which is why the reading after it works without another delete.
    EXPECT_EQ(DegradationParameter__new(&r.self, "/nonexistent/par.txt", &r.version), FATAL)
        << "read again after delete";
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(r.read(kTwoRanges), SUCCESS);
  EXPECT_EQ(r.version, 2.20f);
}

// A band view on channel 2 with its rows.
struct ApplyRows {
  DetectorRow wavelengths{};
  DetectorRow values{};
  // Band, channel index, first and last pixel. Both pixels belong to the view, so it holds 41 of
  // them, and channel index 2 takes its matrix from Channel_3 of the file.
  BandView view{BAND_3, 2, 100, 140};
  ApplyRows() {
    for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
      wavelengths[i] = 400.123f + 0.217f * static_cast<float>(i);
      // The remainder lies between 0 and 96, so the values run from 1.0 to 1.096. None is zero,
      // which keeps a division visible in every pixel.
      values[i] = 1.0f + 0.001f * static_cast<float>(i * i % 97);
    }
  }
};

// The whole row at once gives bit for bit what pixel-by-pixel factors give.
TEST(DegradationApply, SameAsFactorPerPixel) {
  // T_0 lies years before the start of the range, which is allowed: the time measured is about
  // 1795.14 days after it. Offsets this large and coefficients that are not exact in binary make a
  // different order of operations likely to show in the last bits.
  Reader r;
  ASSERT_EQ(r.read("Time_range\n01-JAN-2000\n01-JAN-2010\n"
                   "Lambda_0\n312.5\n412.25\n523.125\n601.0625\n"
                   "Dim\n1 1\n1 1\n3 3\n1 1\n"
                   "Channel_3\n"
                   "1.0001 -2.3e-5 4.1e-9\n-3.7e-4 1.9e-7 -6.2e-11\n2.2e-6 -1.1e-9 3.3e-13\n"
                   "T_0\n03-JUL-1995 00:00:00.000\n"),
            SUCCESS);
  ApplyRows rows;
  const DetectorRow original = rows.values;
  const UTC t{DAY_2000_06_01, 12345678};
  EXPECT_EQ(DegradationParameter__Apply(&r.self, rows.view, rows.wavelengths, rows.values, &t),
            SUCCESS);
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
    // Pixels outside the view belong to other bands of the row and must keep their values.
    if (i < rows.view.first || i > rows.view.last) {
      EXPECT_EQ(rows.values[i], original[i]) << i;
      continue;
    }
    double p = 0;
    ASSERT_EQ(DegradationParameter__getP(&r.self, 2, rows.wavelengths[i], &t, &p), SUCCESS);
    // The division is done in double and rounded to float once. Rounding the factor to float first
    // could change the last bit and break the equality.
    EXPECT_EQ(rows.values[i], static_cast<float>(original[i] / p)) << i;
    // Guards against a factor of 1, with which the comparison above would hold even if nothing had
    // been divided.
    EXPECT_NE(rows.values[i], original[i]) << i;
  }
}

TEST(DegradationApply, FactorZeroGivesInfinities) {
  Reader r;
  ASSERT_EQ(r.read(kTwoRanges), SUCCESS);
  ApplyRows rows;
  // Channel index 3 has a Dim of "0 0" in the first range, so its sum has no terms and the factor
  // is 0. That is a valid factor and not a failed lookup, so Apply divides by it and still reports
  // SUCCESS.
  rows.view = BandView{BAND_4, 3, 10, 12};
  // The infinity takes the sign of the pixel. Its neighbours keep their positive values, 1.003 at
  // pixel 10 and 1.047 at pixel 12.
  rows.values[11] = -2.0f;
  const UTC t{DAY_2000_06_01, 0};
  EXPECT_EQ(DegradationParameter__Apply(&r.self, rows.view, rows.wavelengths, rows.values, &t),
            SUCCESS);
  EXPECT_EQ(rows.values[10], INFINITY);
  EXPECT_EQ(rows.values[11], -INFINITY);
  EXPECT_EQ(rows.values[12], INFINITY);
}

// Without a range for the time: the factor's line, then Apply's, once per
// call; no pixel is divided.
TEST(DegradationApply, NoFactorIsFatalOnce) {
  Reader r;
  ASSERT_EQ(r.read(kTwoRanges), SUCCESS);
  ApplyRows rows;
  const DetectorRow original = rows.values;
  // One day before the first range starts, so the lookup fails for the whole view.
  const UTC t{DAY_2000_01_01 - 1, 0};
  LogCapture log;
  EXPECT_EQ(DegradationParameter__Apply(&r.self, rows.view, rows.wavelengths, rows.values, &t),
            FATAL);
  const auto lines = log.lines();
  // Two lines for a view of 41 pixels: the time is looked up once per call, and the failure is
  // known before the first pixel is touched.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].messageId, "5.5__498");
  EXPECT_EQ(lines[1].module, "DegradationParameter");
  EXPECT_EQ(lines[1].messageId, "1.5__2207");
  EXPECT_EQ(lines[1].status, "FATAL");
  EXPECT_EQ(lines[1].description, "cannot get P_Degradation");
  EXPECT_EQ(rows.values, original);
}

TEST(DegradationApply, EmptyRangeLooksNothingUp) {
  DegradationParameter empty{};
  ApplyRows rows;
  // The last pixel lies before the first, so the view holds none. The record has no ranges and a
  // lookup would be FATAL with a log line; SUCCESS and an empty log show that none was made.
  rows.view = BandView{BAND_3, 2, 5, 4};
  const DetectorRow original = rows.values;
  const UTC t{0, 0};
  LogCapture log;
  EXPECT_EQ(DegradationParameter__Apply(&empty, rows.view, rows.wavelengths, rows.values, &t),
            SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(rows.values, original);
}

// ---- asymmetric BSDF parameters ----

std::string bsdfFile(const std::string& highest, int n = 3,
                     const std::string& pairs = "300 0.01\n500 0.02\n700 0.03\n") {
  // The highest versions bring their own line breaks, so the one added here puts an empty line
  // between them and BSDF_a0. The count is written independently of the pairs, which lets a case
  // announce four pairs and give three.
  return "Version\n2.0\nhighest_BSDF_version\n" + highest + "\nBSDF_a0\n0.001\nnum_BSDF_a1\n" +
         std::to_string(n) + "\nBSDF_a1\n" + pairs;
}

BSDF bsdfRecord() {
  BSDF r{};
  // Three different values, so that the test of the loaded parameters can tell which coefficient
  // was taken: the third one, 0.125, ends up in azimuth_corr.c.
  r.Coefficient[0] = 1.5f;
  r.Coefficient[1] = 0.5f;
  r.Coefficient[2] = 0.125f;
  return r;
}

// Shares its name with the test suite below without a clash, since the test macro joins suite and
// test name into a class name of its own. The record is of the same type as in the degradation
// tests, but this loader fills azimuth_corr and keeps its own flag.
struct BsdfReader {
  DegradationParameter self{};
  FunctionStatus read(const std::string& text, const char* softwareVersion) {
    const ParameterFileText file(text);
    return BSDF__LoadAzimuthCorrectionParameters(&self, file.path(), bsdfRecord(), softwareVersion);
  }
};

TEST(BsdfReader, LoadsThePairs) {
  BsdfReader r;
  LogCapture log;
  ASSERT_EQ(r.read(bsdfFile("2.21\n"), "2.21"), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  const AzimuthCorrection& ac = r.self.azimuth_corr;
  EXPECT_EQ(ac.c, 0.125f);
  EXPECT_EQ(ac.a0, 0.001f);
  EXPECT_EQ(ac.n, 3);
  const float w[] = {300, 500, 700}, a1[] = {0.01f, 0.02f, 0.03f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ac.wavelength[i], w[i]);
    EXPECT_EQ(ac.a1[i], a1[i]);
  }
  EXPECT_EQ(r.self.bsdf_file_read, 1);
  EXPECT_TRUE(r.self.time_range.empty()) << "the degradation part is not read";
}

// The correction is granted when the product version is not above the highest one. Both must be
// compared in the same precision: 2.21 as a float is about 2.21000004, above the double 2.21, and
// 2.3 as a float is about 2.29999995, below the double 2.3. Mixing the two would turn equal texts
// into a refusal.
TEST(BsdfReader, ProductVersionAgainstHighest) {
  const struct {
    const char* product;
    std::string highest;
    FunctionStatus expected;
  } cases[] = {
      {"2.21", "2.21\n", SUCCESS},
      {"2.21", "2.20\n", ERROR},               // the product already carries the correction
      {"2.3", "2.3\n", SUCCESS},               // equal texts compare equal in single precision
      {"2.3", "2.5\n1.0\n", ERROR},            // the last value counts
      {"2.3", "1.0\n2.5\n \n9.0\n", SUCCESS},  // a line beginning with a blank ends the values
      {"2.21 ", "2.21\n", SUCCESS},
  };
  for (const auto& c : cases) {
    BsdfReader r;
    LogCapture log;
    EXPECT_EQ(r.read(bsdfFile(c.highest), c.product), c.expected) << c.product << " " << c.highest;
    EXPECT_TRUE(log.lines().empty()) << "the INFO line of a too high version is not written";
    // A denied correction still counts as a file that was read. The flag is set for ERROR as well
    // as for SUCCESS.
    EXPECT_EQ(r.self.bsdf_file_read, 1);
  }
}

// The software version field has five characters and need not end in a zero.
TEST(BsdfReader, SoftwareVersionIsFiveCharacters) {
  // Arrays of char need no padding, so the 999 follows the version directly in memory. Reading on
  // to the zero would give 2.210999, which is above 2.21 and would end in ERROR.
  const struct {
    char version[5];
    char after[4];
  } field = {{'2', '.', '2', '1', '0'}, {'9', '9', '9', '\0'}};
  BsdfReader r;
  EXPECT_EQ(r.read(bsdfFile("2.21\n"), field.version), SUCCESS)
      << "2.210, not 2.210999, against 2.21";
}

TEST(BsdfReader, NoHighestVersionMeansNoCorrection) {
  BsdfReader r;
  LogCapture log;
  // Everything but highest_BSDF_version is in order here. Its absence gives the same status as a
  // product version that is too high, but this time with a log line, so the log tells the two
  // apart.
  EXPECT_EQ(r.read("BSDF_a0\n0.001\nnum_BSDF_a1\n3\nBSDF_a1\n300 1\n500 2\n700 3\n", "2.21"),
            ERROR);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].system, "LEVEL_0_TO_1");
  EXPECT_EQ(lines[0].module, "BSDF");
  EXPECT_EQ(lines[0].messageId, "5.3__80");
  EXPECT_EQ(lines[0].status, "ERROR");
  EXPECT_EQ(lines[0].description,
            "Can't read parameters for aymmetric BSDF correction - No correction applied");
  EXPECT_EQ(lines[0].action, "");
}

// The version texts fail for different reasons: "abcd" and the empty text hold no number, 1e999
// overflows even a double, and 9e99 fits a double but not a float. With four pairs announced and
// three given, the fourth keeps the zero of the record and is caught because wavelengths must rise
// from pair to pair.
TEST(BsdfReader, FatalFaults) {
  const struct {
    std::string text;
    const char* product;
    const char* messageId;
    const char* description;
  } cases[] = {
      {bsdfFile("2.21\n"), "abcd", "5.3__80",
       "Can't calculate Cannot convert ProductVersion from string to float"},
      {bsdfFile("2.21\n"), "", "5.3__80",
       "Can't calculate Cannot convert ProductVersion from string to float"},
      {bsdfFile("2.21\n"), "1e999", "5.3__80",
       "Can't calculate Cannot convert ProductVersion from string to float"},
      {bsdfFile("2.21\n"), "9e99", "5.3__80",
       "Can't calculate Cannot convert ProductVersion from string to float"},
      {bsdfFile("2.21\n", 2, "300 1\n500 2\n"), "2.21", "5.3__81",
       "Invalid num_BSDF_a1 2 of the asymmetric BSDF parameters, 3 to 100 allowed"},
      {bsdfFile("2.21\n", 101, ""), "2.21", "5.3__81",
       "Invalid num_BSDF_a1 101 of the asymmetric BSDF parameters, 3 to 100 allowed"},
      {bsdfFile("2.21\n", 3, "300 1\n300 2\n700 3\n"), "2.21", "5.3__82",
       "Invalid BSDF_a1 wavelength 300 of pair 2, not above the 300 of the pair before"},
      {bsdfFile("2.21\n", 4, "300 1\n500 2\n700 3\n"), "2.21", "5.3__82",
       "Invalid BSDF_a1 wavelength 0 of pair 4, not above the 700 of the pair before"},
      // Values that are not finite, or beyond single precision, wherever they
      // stand; even where the correction would be denied or a later value
      // would count.
      {bsdfFile("nan\n"), "2.21", "5.3__83",
       "Invalid value of highest_BSDF_version in the asymmetric BSDF parameters, not a finite "
       "single-precision number: nan"},
      {bsdfFile("2.0\n1e39\n2.21\n"), "2.21", "5.3__83",
       "Invalid value of highest_BSDF_version in the asymmetric BSDF parameters, not a finite "
       "single-precision number: 1e39"},
      {"highest_BSDF_version\n2.0\n\nBSDF_a0\n-nan\n", "2.21", "5.3__83",
       "Invalid value of BSDF_a0 in the asymmetric BSDF parameters, not a finite "
       "single-precision number: -nan"},
      {bsdfFile("2.21\n", 3, "300 0.01\ninf 0.02\n700 0.03\n"), "2.21", "5.3__83",
       "Invalid value of BSDF_a1 pair 2 in the asymmetric BSDF parameters, not a finite "
       "single-precision number: inf 0.02"},
      {bsdfFile("2.21\n", 3, "300 0.01\n500 0.02\n700 -4e38\n"), "2.21", "5.3__83",
       "Invalid value of BSDF_a1 pair 3 in the asymmetric BSDF parameters, not a finite "
       "single-precision number: 700 -4e38"},
  };
  for (const auto& c : cases) {
    BsdfReader r;
    LogCapture log;
    EXPECT_EQ(r.read(c.text, c.product), FATAL) << c.product << " " << c.description;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << c.description;
    EXPECT_EQ(lines[0].module, "BSDF");
    EXPECT_EQ(lines[0].messageId, c.messageId);
    EXPECT_EQ(lines[0].status, "FATAL");
    EXPECT_EQ(lines[0].description, c.description);
    // Unlike a denied correction, a FATAL fault leaves the flag at 0, so the next call opens the
    // file again.
    EXPECT_EQ(r.self.bsdf_file_read, 0) << "refused parameters are never used";
  }
}

// More pairs than the record holds: only those that fit are kept, and nothing
// is refused when the correction is not applied anyway.
TEST(BsdfReader, TooManyPairsWithoutCorrection) {
  std::string pairs;
  // Wavelengths 300 to 449. Index 99 is the last that fits and holds 300 + 99 = 399; the 50 pairs
  // after it must not be written past the arrays.
  for (int i = 0; i < 150; ++i) pairs += std::to_string(300 + i) + " 1\n";
  BsdfReader r;
  LogCapture log;
  // The highest version 2.0 is below 2.21, so the correction is denied before the number of pairs
  // is judged. With a highest version of 2.21 a count above 100 is FATAL, as the case with 101
  // shows.
  EXPECT_EQ(r.read(bsdfFile("2.0\n", 150, pairs), "2.21"), ERROR);
  EXPECT_EQ(r.self.azimuth_corr.wavelength[99], 399.0f);
  EXPECT_TRUE(log.lines().empty());
}

TEST(BsdfReader, ReadOnce) {
  BsdfReader r;
  // Ends in ERROR because 2.21 is above 2.20, but sets the flag. The second call then returns
  // SUCCESS without looking at its path or repeating the first verdict, so SUCCESS there does not
  // mean that the correction was granted.
  ASSERT_EQ(r.read(bsdfFile("2.20\n"), "2.21"), ERROR);
  LogCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      BSDF__LoadAzimuthCorrectionParameters(&r.self, "/nonexistent/par.txt", bsdfRecord(), "2.21"),
      SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(log.lines().empty());
  // The degradation reader's flag is its own.
  EXPECT_EQ(r.self.file_read, 0);
}

}  // namespace
