#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "support/log.h"
#include "support/status.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/common/time_zones.h"

namespace {

using skarv_test::tempPath;
using skarv_test::tempStream;

// The status number serves as an index into the words, so changing the order of the levels changes
// what gets logged.
TEST(Status, Words) {
  const char* words[] = {"INFO", "WARNING", "SUCCESS", "ERROR", "FATAL"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(FunctionStatus2Str(i), words[i]);
  EXPECT_STREQ(FunctionStatus2Str(3), "ERROR");
}

TEST(Log, LineFormat) {
  LogCapture log;
  Log__Msg(LOG_LEVEL_0_TO_1, "UTC", "5.1__994", FATAL, KIND_READ, "UTC Time, #read bytes: 4", "");
  const auto lines = log.rawLines();
  ASSERT_EQ(lines.size(), 1u);
  char host[25];
  Sys__GetHostName(host, 24);
  const std::string expectedTail = std::string(" ~ ") + host + " ~ " + std::to_string(getpid()) +
                                   " ~ LEVEL_0_TO_1 ~ UTC ~ 5.1__994 ~ FATAL ~ Can't read UTC "
                                   "Time, #read bytes: 4 ~  ~";
  ASSERT_GE(lines[0].size(), 20u);
  // Shape of "05-JAN-2004 13:45:10": digits, upper-case month, separators.
  const std::string date = lines[0].substr(0, 20);
  for (size_t i = 0; i < date.size(); ++i) {
    const char c = date[i];
    const char* shape = "dd-MMM-dddd dd:dd:dd";
    if (shape[i] == 'd')
      EXPECT_TRUE(isdigit(static_cast<unsigned char>(c))) << date;
    else if (shape[i] == 'M')
      EXPECT_TRUE(isupper(static_cast<unsigned char>(c))) << date;
    else
      EXPECT_EQ(c, shape[i]) << date;
  }
  EXPECT_EQ(lines[0].substr(20), expectedTail);
}

TEST(Log, OnlyErrorAndFatalAreWritten) {
  LogCapture log;
  // The text is longer than any field and full of separators, so a skipped message that left even
  // a part in the file would show up in the empty check.
  const std::string longText(600, '~');
  for (int status : {INFO, WARNING, SUCCESS})
    Log__Msg(LOG_EXTRACT_DATA, longText.c_str(), "id", status, KIND_PROGRAM, longText.c_str(), "x");
  Log__Info(LOG_LEVEL_0_TO_1, "m", "id", "info text");
  EXPECT_TRUE(log.lines().empty());
  Log__Msg(LOG_EXTRACT_DATA, "Mod", "id", WARNING, KIND_PROGRAM, "d", "");
  Log__Msg(LOG_EXTRACT_DATA, "Mod", "id", ERROR, KIND_PROGRAM, "d", "");
  const auto lines = log.lines();
  // Two messages were sent after the empty check, and the single line must be the ERROR one:
  // WARNING is dropped even with an ordinary text.
  ASSERT_EQ(lines.size(), 1u);
  const auto& f = lines[0];
  EXPECT_EQ(f.system, "EXTRACT_DATA");
  EXPECT_EQ(f.status, "ERROR");
  EXPECT_EQ(f.description, "Program error: d");
  EXPECT_EQ(f.action, "Contact the TARN level 0 to 1 development team ");
}

// Covers two rules. Tildes and line breaks inside the module, description and action become '=',
// which keeps one message on one line with a fixed number of separators. Overlong fields are cut,
// the module at 31 characters and the description and action at 255, counting the text that the
// kind puts in front.
TEST(Log, FieldCuttingAndSubstitution) {
  LogCapture log;
  const std::string module40(40, 'M');
  Log__Msg(LOG_LEVEL_0_TO_1, module40.c_str(), "a~b", FATAL, KIND_PROBLEMS, "a~b\n", "act~ion\n");
  Log__Msg(LOG_LEVEL_0_TO_1, "mo~d\nx", "id", FATAL, KIND_ALLOCATE, "1024 bytes", "");
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "", "");
  const std::string longDescription(300, 'd');
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_OPEN, longDescription.c_str(),
           std::string(300, 'a').c_str());
  const auto lines = log.rawLines();
  const auto parsed = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_EQ(parsed.size(), 4u);
  auto f = parsed[0];
  // The message id is not touched, so its tilde splits the field here.
  EXPECT_EQ(f.module, std::string(31, 'M'));
  EXPECT_NE(lines[0].find(" ~ a~b ~ "), std::string::npos);
  EXPECT_NE(lines[0].find(" ~ Problems a=b= ~ act=ion= ~"), std::string::npos);
  f = parsed[1];
  EXPECT_EQ(f.module, "mo=d=x");
  EXPECT_EQ(f.description, "Can't allocate memory 1024 bytes");
  EXPECT_EQ(f.action, "Increment the swap space and start the system again");
  f = parsed[2];
  EXPECT_EQ(f.description, "");
  // Kind 0's action ends with a blank: two blanks before the separator.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 27), "No further action needed  ~");
  f = parsed[3];
  // The kind's prefix uses up part of the 255 characters: "Can't open " takes 11 and leaves 244
  // for the caller's text, and "Check the file " takes 15 and leaves 240.
  EXPECT_EQ(f.description, "Can't open " + std::string(244, 'd'));
  EXPECT_EQ(f.action, "Check the file " + std::string(240, 'a'));
  // Each line has exactly nine separators.
  for (const auto& l : lines) {
    // The first message has a tilde in its id, which is written as it is and adds a tenth one to
    // the line.
    if (l.find("a~b") != std::string::npos) continue;
    EXPECT_EQ(std::count(l.begin(), l.end(), '~'), 9) << l;
  }
}

TEST(Log, KindTexts) {
  LogCapture log;
  const struct {
    LogKind kind;
    const char* prefix;
    const char* action;
  } kinds[] = {{KIND_READ, "Can't read ", ""},
               {KIND_NUMERICAL,
                "Numerical Recipes error: ", "Contact the TARN level 0 to 1 development team "},
               {KIND_INVALID, "Invalid ", ""},
               {KIND_INCONSISTENT, "Inconstistent ", ""},
               {KIND_UNKNOWN, "Unknown ", ""}};
  for (const auto& k : kinds) Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, k.kind, "x", "");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& f = lines[i];
    EXPECT_EQ(f.description, std::string(kinds[i].prefix) + "x");
    EXPECT_EQ(f.action, kinds[i].action);
  }
}

// A log site writes the line Log__Msg writes with its system and module, at
// the status its call names, and gives that status back; warnings and the
// statuses below ERROR leave no line.
TEST(LogSite, EachCallWritesItsStatusUnderTheSitesSystemAndModule) {
  LogCapture log;
  const LogSite extract{LOG_EXTRACT_DATA, "Config"};
  const LogSite level0{LOG_LEVEL_0_TO_1, "PixelIndex"};
  const std::string made = "record " + std::to_string(7);
  EXPECT_EQ(extract.fatal("5.7__1", KIND_READ, made), FATAL);
  EXPECT_EQ(level0.error("4.1__2", KIND_RANGE_CHECK, "of N2", "Check the file"), ERROR);
  EXPECT_EQ(extract.warning("5.7__3", KIND_NONE, "no records"), WARNING);
  EXPECT_EQ(level0.message("4.1__4", INFO, KIND_OPEN, "x", "permissions"), INFO);
  EXPECT_EQ(level0.message("4.1__5", SUCCESS, KIND_NONE, "y"), SUCCESS);
  EXPECT_EQ(extract.message("5.7__6", ERROR, KIND_NONE, std::string("passed on")), ERROR);
  EXPECT_EQ(
      log.lines(),
      (std::vector<LogLine>{
          {"EXTRACT_DATA", "Config", "5.7__1", "FATAL", "Can't read record 7", ""},
          {"LEVEL_0_TO_1", "PixelIndex", "4.1__2", "ERROR", "Error during range check of N2",
           "Check the file"},
          {"EXTRACT_DATA", "Config", "5.7__6", "ERROR", "passed on", "No further action needed "},
      }));
}

TEST(Log, OpenCloseMisuse) {
  testing::internal::CaptureStderr();
  {
    LogCapture log;
    TempDir dir;
    EXPECT_EQ(Log__Open((dir / "other.err").c_str(), 1), 0);
    Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "still the first log", "");
    EXPECT_EQ(log.lines().size(), 1u);
  }
  EXPECT_EQ(Log__Close(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("LOG ERROR - Log__Open: First close the file with Log__Close\n"),
            std::string::npos);
  EXPECT_NE(err.find("LOG ERROR - Log__Close: Trying to close a log file that is not open\n"),
            std::string::npos);
}

// Relies on earlier tests having closed their logs. With no log open a message is dropped silently
// and does not fall back to standard error.
TEST(Log, NoOpenLogWritesNothing) {
  testing::internal::CaptureStderr();
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "before any open", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Log, EmptyPathIsStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Log__Open("", 1), 1);
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "to stderr", "");
  EXPECT_EQ(Log__Close(), 1);
  // Closing ends logging here too: standard error itself is still usable, yet this message must
  // not appear on it.
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "after close", "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" ~ FATAL ~ to stderr ~ No further action needed  ~\n"), std::string::npos);
  EXPECT_EQ(err.find("after close"), std::string::npos);
}

TEST(Log, UnopenableFileFallsBackToStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Log__Open("/nonexistent-dir/x.err", 1), 0);
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "on stderr", "");
  EXPECT_EQ(Log__Close(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("LOG ERROR - Log__Open: Can't open log file '/nonexistent-dir/x.err'. Error 2\n"),
      std::string::npos);
  EXPECT_NE(err.find("on stderr"), std::string::npos);
}

TEST(Log, ReaderReturnsFields) {
  const std::string path = tempPath("skarv_read");
  const char* name = path.c_str();
  ASSERT_EQ(Log__Open(name, 1), 1);
  Log__Msg(LOG_EXTRACT_DATA, "Config", "5.7__1221", FATAL, KIND_OPEN, "file 'x'", "");
  Log__Msg(LOG_LEVEL_0_TO_1, std::string(31, 'm').c_str(), "id", FATAL, KIND_NONE,
           "too long module", "");
  Log__Close();
  // Mode 0 opens the file for reading, while the 1 used above opens it for writing. The writer had
  // to be closed first, since an open during an open log is refused.
  ASSERT_EQ(Log__Open(name, 0), 1);
  char date[32], host[32], sys[32], module[32], id[32], status[32], desc[256], action[256];
  long pid = 0;
  EXPECT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 1);
  EXPECT_EQ(pid, static_cast<long>(getpid()));
  EXPECT_STREQ(sys, "EXTRACT_DATA");
  EXPECT_STREQ(module, "Config");
  EXPECT_STREQ(id, "5.7__1221");
  EXPECT_STREQ(status, "FATAL");
  EXPECT_STREQ(desc, "Can't open file 'x'");
  EXPECT_STREQ(action, "Check the file ");
  EXPECT_EQ(std::strlen(date), 20u);
  // A module of the full 31 characters leaves no room for the blank.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid format"), std::string::npos);
  // The reader is closed before the file is emptied and opened again, as the next Log__Open would
  // otherwise be refused.
  Log__Close();
  // At the end of the file: 0 and no message.
  std::FILE* f = std::fopen(name, "w");
  std::fclose(f);
  ASSERT_EQ(Log__Open(name, 0), 1);
  // A new capture separates this call from the earlier format error: both return 0, and only the
  // silence tells the end of the file from a bad line.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Log__Close();
  std::remove(name);
}

TEST(Log, ReadFieldStopsAndDrops) {
  struct Case {
    std::string content;
    int maxLength;
    int result;
    const char* field;  // nullptr: the buffer is left unterminated
    int next;           // the next character left in the stream
  } cases[] = {
      // At the separator: the blank after it is dropped, so is the one before.
      {"abc ~ rest", 10, 1, "abc", 'r'},
      // Full buffer: one more character is dropped, then the last stored one.
      {"abcdef", 3, 0, "ab", 'e'},
      // A line break ends the field like the separator, with a 0.
      {"ab\ncd", 10, 0, "a", 'd'},
      {" ~ x", 10, 1, "", 'x'},
      // End of the file, and a byte of value 255, end the field: nothing dropped.
      {"ab", 10, 0, nullptr, EOF},
      {"a\xff"
       "bc",
       10, 0, nullptr, 'b'},
  };
  for (const auto& c : cases) {
    FILE* f = tempStream(c.content);
    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(Log__ReadField(f, buffer, c.maxLength, '~'), c.result) << c.content;
    if (c.field) {
      EXPECT_STREQ(buffer, c.field) << c.content;
    }
    EXPECT_EQ(std::fgetc(f), c.next) << c.content;
    fclose(f);
  }
}

TEST(Log, ReaderTakesFieldsUpToTheirBuffers) {
  const std::string path = tempPath("skarv_read");
  const char* name = path.c_str();
  // 30 module characters and the blank fill the 32-character buffer; the
  // kind's 9-character prefix, 245 description characters and the blank
  // fill 255 of 256, as do 254 action characters and the blank.
  const std::string module30(30, 'm'), description245(245, 'd'), action254(254, 'a');
  ASSERT_EQ(Log__Open(name, 1), 1);
  Log__Msg(LOG_LEVEL_0_TO_1, module30.c_str(), "id", FATAL, KIND_PROBLEMS, description245.c_str(),
           action254.c_str());
  Log__Close();
  ASSERT_EQ(Log__Open(name, 0), 1);
  char date[32], host[32], sys[32], module[32], id[32], status[32], desc[256], action[256];
  long pid = 0;
  // This is the longest module that can be read back; one character more, as in
  // ReaderReturnsFields, makes Log__Read return 0.
  ASSERT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 1);
  EXPECT_EQ(std::string(module), module30);
  EXPECT_EQ(std::string(desc), "Problems " + description245);
  EXPECT_EQ(std::string(action), action254);
  Log__Close();
  std::remove(name);
}

TEST(Log, ReaderSeesAnEmptyLineAsInvalid) {
  const std::string path = tempPath("skarv_read");
  const char* name = path.c_str();
  ASSERT_EQ(Log__Open(name, 1), 1);
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", FATAL, KIND_NONE, "first", "");
  Log__Close();
  std::FILE* append = std::fopen(name, "a");
  std::fputs("\n", append);
  std::fclose(append);
  // Opening for writing must append: the record "first" and the bare line break are still there
  // when the file is read below.
  ASSERT_EQ(Log__Open(name, 1), 1);
  Log__Msg(LOG_LEVEL_0_TO_1, "m", "id", ERROR, KIND_NONE, "second", "");
  Log__Close();
  ASSERT_EQ(Log__Open(name, 0), 1);
  char date[32], host[32], sys[32], module[32], id[32], status[32], desc[256], action[256];
  long pid = 0;
  ASSERT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 1);
  EXPECT_STREQ(desc, "first");
  // The line break after the last separator is the one the last field
  // drops; the empty line that follows is read as a line of its own.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Log__Read(date, host, &pid, sys, module, id, status, desc, action), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "LOG ERROR - Log__Read: Can`t read a log file line. Invalid format\n");
  Log__Close();
  std::remove(name);
}

TEST(SysDate, FormatAndTimeZone) {
  unsetenv("TZ");
  char buf[32];
  // This time and the one taken after the last call enclose the moment that the text shows, so the
  // test holds even if the clock ticks in between.
  const time_t before = time(nullptr);
  EXPECT_EQ(Sys__GetDate(buf, sizeof buf), 1);
  // TZ was unset before the call, so Sys__GetDate itself has defined it. A value already present
  // is left alone, as the check after the second call shows.
  ASSERT_NE(getenv("TZ"), nullptr);
  EXPECT_STREQ(getenv("TZ"), "");
  EXPECT_EQ(std::strlen(buf), 20u);
  setenv("TZ", skarv_test::TZ_NEW_YORK, 1);
  // Confirms that the zone really took effect; otherwise a text in UTC would prove nothing about
  // Sys__GetDate ignoring it.
  EXPECT_TRUE(skarv_test::newYorkInForce());
  EXPECT_EQ(Sys__GetDate(buf, sizeof buf), 1);
  const time_t after = time(nullptr);
  EXPECT_STREQ(getenv("TZ"), skarv_test::TZ_NEW_YORK);
  // The text shows UTC whatever the zone: it matches gmtime at one of the
  // seconds the call spanned.
  bool matched = false;
  static const char* mon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (time_t t = before; t <= after; ++t) {
    struct tm g;
    // gmtime_r converts to UTC whatever TZ says, so the expected text does not depend on the zone
    // under test.
    gmtime_r(&t, &g);
    char want[32];
    snprintf(want, sizeof want, "%02d-%s-%04d %02d:%02d:%02d", g.tm_mday, mon[g.tm_mon],
             g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
    matched = matched || std::strcmp(want, buf) == 0;
  }
  EXPECT_TRUE(matched) << buf;
  // The environment belongs to the whole process, so the zone is removed again for the tests that
  // follow.
  unsetenv("TZ");
}

// The host name is changed in a forked child inside its own UTS namespace, so neither the machine
// nor the test process sees it. The child sends the return value and the name through a pipe, and
// exit code 77 tells the parent to skip.
TEST(SysHost, LongHostNameIsCutNotRefused) {
  // Needs a private host-name namespace (root); skipped elsewhere.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (unshare(CLONE_NEWUTS) != 0) _exit(77);
    const char name[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    // The length leaves out the terminator, because sethostname takes a counted name.
    if (sethostname(name, sizeof name - 1) != 0) _exit(77);
    // The buffer starts with a recognisable text, so a call that leaves it untouched would be
    // noticed in the parent's comparison.
    char host[25] = "UNKNOW HOST MACHINE NAME";
    const int ok = Sys__GetHostName(host, 24);
    char out[64];
    const int n = snprintf(out, sizeof out, "%d %s", ok, host);
    if (write(fds[1], out, static_cast<size_t>(n)) != n) _exit(2);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent, and keeps it from continuing with the remaining tests.
    _exit(0);
  }
  // The parent has to give up its own write end, or read would wait forever when the child exits
  // with 77 without writing.
  close(fds[1]);
  // Zeroing the buffer and reading one byte less than its size keeps the text terminated, as the
  // child sends no terminator.
  char buf[64] = {0};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The skip is decided before the length check, since a skipping child has written nothing and n
  // is 0.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no UTS namespace";
  ASSERT_GT(n, 0);
  // Of the 30 characters 23 remain, a to w, because the limit of 24 includes the terminator; the
  // leading 1 shows that a cut name still counts as success.
  EXPECT_STREQ(buf, "1 abcdefghijklmnopqrstuvw");
}

TEST(SysPid, ReadsProcessId) {
  // Starting from -1, which is no process id, reveals a call that returns 1 without storing
  // anything.
  long pid = -1;
  EXPECT_EQ(Sys__GetPid(&pid), 1);
  EXPECT_EQ(pid, static_cast<long>(getpid()));
}

TEST(TerminateDeathTest, NamesLogAndPid) {
  // The call ends the process, so googletest runs it in a child and matches the child's exit code
  // and standard error. The pid is that child's and unknown here, hence the digit pattern.
  EXPECT_EXIT(terminateExecution("run.err"), ::testing::ExitedWithCode(1),
              "^FATAL problems found during the execution\\. See the messages in the log file "
              "'run\\.err' \\(Pid [0-9]+\\) for a detailed description\n$");
}

}  // namespace
