#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/band.h"
#include "support/debug.h"
#include "support/file_util.h"
#include "support/text.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"

namespace {

using skarv_test::tempPath;
using skarv_test::tempStream;

TEST(Band, ChannelsAndNames) {
  // Indexed by band number. Bands 4 and 5 have channels 2 and 3 to themselves, while channels 0
  // and 1 are shared, for example channel 1 by bands 2, 3 and 9.
  const int expected[NUMBER_OF_BANDS] = {0, 0, 1, 1, 2, 3, 0, 0, 0, 1};
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) EXPECT_EQ(Band2Channel(b), expected[b]) << b;
  EXPECT_STREQ(ScienceData2Str(7), "STRAYLIGHT_1A");
  EXPECT_STREQ(BandStrTab[6], "Blind 1a");
  EXPECT_STREQ(BandStrTab[9], "Straylight 2a");
  EXPECT_STREQ(DataPackage2Str(5), "MOON");
  EXPECT_STREQ(DataPackage2Str(7), "UNDEFINED");
}

TEST(BandDeathTest, OutOfRangeEndsTheRunNamingTheLog) {
  // The values just past either end of the valid range 0 to 9.
  for (int band : {10, -1}) {
    LogCapture log;
    EXPECT_EXIT(Band2Channel(band), ::testing::ExitedWithCode(1),
                "FATAL problems found during the execution\\. See the messages in the log file '" +
                    log.path() + "' \\(Pid [0-9]+\\)");
    // The child process wrote this entry before exiting, so the parent can read it back from the
    // log file. With an empty log, at() throws and the test fails.
    const auto f = log.lines().at(0);
    EXPECT_EQ(f.module, "ScienceData");
    EXPECT_EQ(f.messageId, "4.1__59");
    EXPECT_EQ(f.description, "enum ScienceData_e out of range");
  }
}

TEST(FileUtil, SizeAndLookAhead) {
  FILE* f = tempStream(std::string(1000, 'x'));
  fseek(f, 100, SEEK_SET);
  off_t size = 0;
  EXPECT_EQ(File__getSize(f, &size), SUCCESS);
  EXPECT_EQ(size, 1000);
  // Measuring the size must leave the read position where the caller had it, here 100 and not the
  // end.
  EXPECT_EQ(ftell(f), 100);
  // One byte is left at 999, so there is more data. Once that byte is read the position equals the
  // size and the answer turns to 0.
  fseek(f, 999, SEEK_SET);
  EXPECT_EQ(File__moreData(f), 1);
  EXPECT_EQ(ftell(f), 999);
  fgetc(f);
  EXPECT_EQ(File__moreData(f), 0);
  fclose(f);
}

// Products pass 2 GiB and 4 GiB; the size comes back whole (a sparse file
// takes no disk space for its hole).
TEST(FileUtil, SizeBeyondFourGigabytes) {
  FILE* f = tempStream();
  ASSERT_NE(f, nullptr);
  // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. The low 32 bits
  // alone would read as 1 GiB + 7, so a truncated size cannot pass for the right one.
  const off_t big = (static_cast<off_t>(5) << 30) + 7;
  if (ftruncate(fileno(f), big) != 0) {
    fclose(f);
    GTEST_SKIP() << "the temporary file system holds no 5 GiB file";
  }
  ASSERT_EQ(fseeko(f, big - 3, SEEK_SET), 0);
  off_t size = 0;
  EXPECT_EQ(File__getSize(f, &size), SUCCESS);
  EXPECT_EQ(size, big);
  EXPECT_EQ(ftello(f), big - 3);
  fclose(f);
}

TEST(FileUtil, FindStringAndSkipLine) {
  FILE* f = tempStream("first\nVersion 3\nrest\n");
  // The search ignores case and leaves the stream just behind the match, so the next fgets returns
  // the following line.
  EXPECT_EQ(File__findString(f, "version 3\n"), SUCCESS);
  char line[32];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "rest\n");
  // The search runs forward from the current position, and the only match already lies behind it.
  EXPECT_EQ(File__findString(f, "version 3"), ERROR);
  fclose(f);
  f = tempStream(std::string(200, 'a') + "\nnext\n");
  EXPECT_EQ(File__readUntilNextLine(f), SUCCESS);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "next\n");
  EXPECT_EQ(File__readUntilNextLine(f), ERROR);
  fclose(f);
}

TEST(FileUtil, ReadArrays) {
  int32_t values[3] = {0, 0, 0};
  int count = -1;
  FILE* f = tempStream("1 2 3 4 5");
  EXPECT_EQ(File__readArrayLong(f, 3, &count, values), SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[2], 3);
  // The value read past the full array is dropped; the stream stands after it.
  EXPECT_EQ(fgetc(f), ' ');
  EXPECT_EQ(fgetc(f), '5');
  fclose(f);
  f = tempStream("1 2");
  // Fewer values than asked for give WARNING, and count tells how many elements were filled.
  EXPECT_EQ(File__readArrayLong(f, 3, &count, values), WARNING);
  EXPECT_EQ(count, 2);
  fclose(f);

  // Values outside the element type end the reading, like unreadable ones.
  uint16_t us[4];
  // 65536 is one above the 16-bit maximum and stops the reading, so the 7 after it is not stored
  // although it would fit.
  f = tempStream("65535 65536 7");
  EXPECT_EQ(File__readArrayUnsignedShort(f, 4, &count, us), WARNING);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(us[0], 65535);
  fclose(f);
  int16_t ss[4];
  f = tempStream("-32768 32767 x");
  EXPECT_EQ(File__readArrayShort(f, 4, &count, ss), WARNING);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ss[0], -32768);
  fclose(f);
  uint32_t ul[2];
  // A negative number is refused for an unsigned element, not wrapped round to 4294967295.
  f = tempStream("4294967295 -1");
  EXPECT_EQ(File__readArrayUnsignedLong(f, 2, &count, ul), WARNING);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ul[0], 4294967295u);
  fclose(f);
  // The long members hold 32 bits: 2^32 and 2^31 are outside.
  f = tempStream("0 4294967296");
  EXPECT_EQ(File__readArrayUnsignedLong(f, 2, &count, ul), WARNING);
  EXPECT_EQ(count, 1);
  fclose(f);
  f = tempStream("-2147483648 2147483647 2147483648");
  EXPECT_EQ(File__readArrayLong(f, 3, &count, values), WARNING);
  EXPECT_EQ(count, 2);
  // Written as a subtraction because the literal 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(values[0], -2147483647 - 1);
  EXPECT_EQ(values[1], 2147483647);
  fclose(f);
  float fl[3];
  f = tempStream("1.5 -2e3 .25");
  EXPECT_EQ(File__ReadArrayFloat(f, 3, &count, fl), SUCCESS);
  EXPECT_EQ(fl[0], 1.5f);
  EXPECT_EQ(fl[1], -2000.0f);
  EXPECT_EQ(fl[2], 0.25f);
  fclose(f);
  // Overflow is treated as out of range, unlike underflow below, and count is reset to 0 although
  // the previous call left 3.
  f = tempStream("1e999 2");
  EXPECT_EQ(File__ReadArrayFloat(f, 3, &count, fl), WARNING);
  EXPECT_EQ(count, 0);
  fclose(f);
  // Below the normal range: 2^-149 is the smallest subnormal float
  // (1.40129846e-45), and 1e-50 rounds to zero; both are read.
  f = tempStream("1.40129846e-45 1e-50 -1e-40");
  EXPECT_EQ(File__ReadArrayFloat(f, 3, &count, fl), SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fl[0], std::ldexp(1.0f, -149));
  EXPECT_EQ(fl[1], 0.0f);
  EXPECT_LT(fl[2], 0.0f);
  // -1e-40 lies between -2^-126 (about -1.18e-38) and zero, so it must survive as a negative
  // subnormal and not be flushed to zero.
  EXPECT_GT(fl[2], -std::ldexp(1.0f, -126));
  fclose(f);
}

TEST(TextUtil, WordsAndRounding) {
  EXPECT_EQ(count_words_in_string("  a\tb "), 2);
  EXPECT_EQ(count_words_in_string(""), 0);
  EXPECT_EQ(count_words_in_string("1.0 2.0\t3.0\n"), 3);
  // 2.4 / 0.5 is 4.8, which rounds to 5 steps, giving 2.5. Likewise 7 / 5 is 1.4, one step of 5.
  EXPECT_EQ(round_f(2.4f, 0.5f), 2.5f);
  EXPECT_EQ(round_d(7.0, 5.0), 5.0);
  EXPECT_EQ(round_d(-0.7, 1.0), 0.0);
  // The number of steps here, and the 6e20 in the next check, exceed a 64-bit integer, so rounding
  // must not depend on an integer conversion.
  EXPECT_EQ(round_d(1e30, 1.0), 1e30);
  EXPECT_EQ(round_f(3e20f, 0.5f), 3e20f);
}

TEST(TextUtil, BlankPaddedCopyStopsAtTheTerminator) {
  struct Case {
    const char* text;
    size_t from;
    const char* field;  // 6 characters
  };
  // An offset beyond the terminator, as with "abc" from 5, must give blanks and not whatever bytes
  // follow the string. A null text counts as empty.
  const Case cases[] = {
      {"abcdefgh", 0, "abcdef"}, {"abc", 0, "abc   "}, {"abcdefgh", 5, "fgh   "},
      {"abc", 5, "      "},      {"", 0, "      "},    {nullptr, 0, "      "},
  };
  for (const Case& c : cases) {
    // The x filling reveals any position the copy leaves unwritten. The seventh byte holds the
    // terminator that the string comparison needs.
    char field[7] = "xxxxxx";
    copyBlankPadded(field, 6, c.text, c.from);
    EXPECT_STREQ(field, c.field) << (c.text ? c.text : "(none)") << " from " << c.from;
  }
}

TEST(PathUtil, AbsolutePath) {
  // Must come before the first AbsolutePath call, since that call settles the root for the rest of
  // the process.
  unsetenv("TARN_PATH");
  EXPECT_STREQ(AbsolutePath(2, "etc", "x.dat"), "/usr/local/TARN/mirk/etc/x.dat");
  EXPECT_STREQ(AbsolutePath(0, "bin", "a"), "/usr/local/TARN/level_0_to_1/bin/a");
  EXPECT_STREQ(AbsolutePath(1, "d", "f"), "/usr/local/TARN/level_1_to_2/d/f");
  // Without a directory, or with an index outside the known ones, the result is the bare root and
  // the file name is dropped.
  EXPECT_STREQ(AbsolutePath(2, nullptr, "x.dat"), "/usr/local/TARN");
  EXPECT_STREQ(AbsolutePath(7, "etc", "x.dat"), "/usr/local/TARN");
  // No length limit; the root was fixed at the first call.
  setenv("TARN_PATH", "/elsewhere", 1);
  const std::string longFile(400, 'f');
  EXPECT_EQ(std::string(AbsolutePath(0, "d", longFile.c_str())),
            "/usr/local/TARN/level_0_to_1/d/" + longFile);
  unsetenv("TARN_PATH");
}

// Clears the mask, level, output flag and stream around each test so that no setting leaks into
// the next. The reset only overwrites the stream pointer, so a test that opens a file has to call
// Debug__close itself.
class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d = Debug__new();
    *d = Debug{0, 0, 0, nullptr};
  }
  void TearDown() override { *d = Debug{0, 0, 0, nullptr}; }
  Debug* d = nullptr;
};

TEST_F(DebugTest, CategoryGate) {
  EXPECT_EQ(Debug__isActive(d, 8, 0), 0);
  // 0x0B splits into category 8 and level 3. A message passes if its category is in the mask and
  // its level is from 0 to 3.
  Debug__set(d, 0x0000000B);
  EXPECT_EQ(Debug__isActive(d, 8, 2), 1);
  EXPECT_EQ(Debug__isActive(d, 8, 3), 1);
  EXPECT_EQ(Debug__isActive(d, 16, 2), 0);
  EXPECT_EQ(Debug__isActive(d, 8, 4), 0);
  EXPECT_EQ(Debug__isActive(d, 8, -1), 0);
  EXPECT_EQ(d->stdoutFlag, 0);
  // The sign selects standard output and the magnitude 11 is split as before. The file name given
  // to open is then not used, and close leaves the stream on stdout.
  Debug__set(d, -11);
  EXPECT_EQ(d->mask, 8);
  EXPECT_EQ(d->level, 3);
  EXPECT_EQ(d->stdoutFlag, 1);
  TempDir dir;
  Debug__open(d, 8, 1, (dir / "never-created.dbg").c_str());
  EXPECT_EQ(d->stream, stdout);
  Debug__close(d);
  EXPECT_EQ(d->stream, stdout);
}

TEST_F(DebugTest, FileOutputAndTables) {
  const std::string path = tempPath("skarv_dbg");
  const char* name = path.c_str();
  Debug__set(d, 0x10 | 2);
  Debug__open(d, 8, 1, name);  // inactive category: nothing chosen
  EXPECT_EQ(d->stream, nullptr);
  Debug__open(d, 0x10, 1, name);
  ASSERT_NE(d->stream, nullptr);
  Debug__print(d, 0x10, 1, "100%s %d");
  Debug__println(d, 0x10, 1, "");
  Debug__print(d, 0x10, 3, "too high");
  const float x[2] = {1.5f, 2.0f}, y[2] = {-3.0f, 1234567.0f};
  Debug__printTableFloat(d, 0x10, 0, "empty", x, y, 0);
  Debug__printTableFloat(d, 0x10, 0, "two", x, y, 2);
  const double xd[1] = {0.125}, yd[1] = {1e-7};
  Debug__printTableDouble(d, 0x10, 0, "dbl", xd, yd, 1);
  Debug__close(d);
  EXPECT_EQ(d->stream, nullptr);
  FILE* f = fopen(name, "r");
  std::string content;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) content += buf;
  fclose(f);
  std::remove(name);
  const std::string header = "Index      X_Axis    Y_Data\n[]         []        []    \n";
  EXPECT_EQ(content,
            "100%s %d\n"
            "\nempty\n" +
                header + "\ntwo\n" + header +
                "         0        1.5         -3\n"
                "         1          2 1.2346e+06\n"
                "\ndbl\n" +
                header + "         0      0.125      1e-07\n");
}

TEST_F(DebugTest, BandTableSkipsPixelsOutsideTheChannel) {
  Debug__set(d, -(0x10 | 1));
  testing::internal::CaptureStdout();
  Debug__open(d, 0x10, 0, "unused");
  int16_t index[20];
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    index[2 * b] = 1;
    index[2 * b + 1] = 0;  // empty
  }
  index[2 * BAND_2A] = 1022;
  index[2 * BAND_2A + 1] = 1025;
  index[2 * BLIND_1A] = -2;
  index[2 * BLIND_1A + 1] = 0;
  static float lambda[DETECTOR_PIXELS], detector[DETECTOR_PIXELS];
  lambda[1024 + 1022] = 300.5f;
  lambda[1024 + 1023] = 301.0f;
  detector[0] = 7.0f;
  Debug__printTable(d, 0x10, 0, "title", index, lambda, detector);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "\ntitle\nBand       Index      Lambda     Detector\n[]         []         [nm]       []\n"
      "         6          0          0          7\n"
      "         2       2046      300.5          0\n"
      "         2       2047        301          0\n");
}

TEST_F(DebugTest, AppendKeepsEarlierTextAndFailedOpensGoToStandardOutput) {
  const std::string path = tempPath("skarv_dbg");
  const char* name = path.c_str();
  Debug__set(d, 0x20 | 1);
  Debug__open(d, 0x20, 1, name);
  Debug__print(d, 0x20, 1, "one");
  Debug__close(d);
  Debug__append(d, 0x20, 1, name);
  // Nothing for an inactive level, and no second stream while one is chosen.
  EXPECT_EQ(Debug__getStream(d, 0x20, 2), nullptr);
  // A stream is already chosen, so this call changes nothing and "two" still lands behind "one" in
  // the first file.
  Debug__open(d, 0x20, 1, "/nonexistent-dir/x.dbg");
  Debug__println(d, 0x20, 0, "two");
  Debug__close(d);
  FILE* f = fopen(name, "r");
  char buf[32] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  fclose(f);
  std::remove(name);
  EXPECT_STREQ(buf, "onetwo\n");

  // A file that cannot be opened: standard output, and no log line (INFO).
  LogCapture log;
  // The close above cleared the stream, so this call really tries to open the file, and stdout
  // here is the fallback and not a result of the output flag.
  Debug__append(d, 0x20, 1, "/nonexistent-dir/x.dbg");
  EXPECT_EQ(d->stream, stdout);
  testing::internal::CaptureStdout();
  Debug__print(d, 0x20, 1, "three");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "three");
  EXPECT_TRUE(log.lines().empty());
}

TEST(DebugName, FileName) {
  // The space between date and time becomes an underscore, and dots join the parts.
  EXPECT_STREQ(DbgFileName("run", "05-JAN-2004 13:45:10.500"), "run.05-JAN-2004_13:45:10.500.dbg");
}

}  // namespace
