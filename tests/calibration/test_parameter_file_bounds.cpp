// What every reader of the degradation/BSDF parameter file holds the file to:
// lines of at most 65536 characters before their line break, at most 16 MiB
// (16777216 bytes) in all, whatever kind of file it is, and at most 32767
// time ranges.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "calibration/degradation_parameter.h"
#include "support/text.h"
#include "tests/calibration/parameter_file.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"

namespace {

constexpr size_t LINE_BOUND = 65536;
constexpr size_t FILE_BOUND = 16u * 1024 * 1024;

// A file every reader reads to its end: the asymmetric BSDF parameters first
// (9 lines, no version among them), the version last, so that the version
// reader too reads all that stands between.
const std::string HEAD =
    "highest_BSDF_version\n2.21\n\nBSDF_a0\n0.001\nnum_BSDF_a1\n3\nBSDF_a1\n300 0.01\n500 0.02\n"
    "700 0.03\n";
constexpr long HEAD_LINES = 11;
const std::string TAIL = "Version\n2.5\n";

BSDF bsdfRecord() {
  BSDF r{};
  r.Coefficient[2] = 0.125f;
  return r;
}

// One reader of the file and the line it ends with at a passed bound.
struct Reader {
  const char* name;
  std::function<FunctionStatus(const char* path, float* version)> read;
  const char* module;
  const char* messageId;
  const char* description;  // the bound's text follows
  const char* action;
  bool readsVersion;
};

const Reader kReaders[] = {
    {"version",
     [](const char* path, float* version) {
       return DegradationParameter__ReadVersion(path, version);
     },
     "DegradationParameter", "5.5__388", "Can't read Degradation parameter file - ", "", true},
    {"degradation",
     [](const char* path, float* version) {
       DegradationParameter self{};
       return DegradationParameter__new(&self, path, version);
     },
     "DegradationParameter", "5.5__392", "Degradation parameter file inconsistent - ",
     "No further action needed ", true},
    {"bsdf",
     [](const char* path, float*) {
       DegradationParameter self{};
       return BSDF__LoadAzimuthCorrectionParameters(&self, path, bsdfRecord(), "2.21");
     },
     "BSDF", "5.3__80", "Can't read parameters for asymmetric BSDF correction - ", "", false},
};

// Each reader reads the file at path to its end, or ends at the bound whose
// text is given, with its one FATAL line.
void expectEveryReader(const char* path, const std::string& bound, const std::string& context) {
  for (const Reader& r : kReaders) {
    LogCapture log;
    float version = 0.0f;
    const FunctionStatus status = r.read(path, &version);
    const auto lines = log.lines();
    if (bound.empty()) {
      EXPECT_EQ(status, SUCCESS) << r.name << ", " << context;
      EXPECT_TRUE(lines.empty()) << r.name << ", " << context;
      if (r.readsVersion) {
        EXPECT_EQ(version, 2.5f) << r.name << " read to the end, " << context;
      }
      continue;
    }
    EXPECT_EQ(status, FATAL) << r.name << ", " << context;
    ASSERT_EQ(lines.size(), 1u) << r.name << ", " << context;
    EXPECT_EQ(lines[0].system, "LEVEL_0_TO_1");
    EXPECT_EQ(lines[0].module, r.module) << r.name;
    EXPECT_EQ(lines[0].messageId, r.messageId) << r.name;
    EXPECT_EQ(lines[0].status, "FATAL") << r.name;
    EXPECT_EQ(lines[0].description, r.description + bound) << r.name << ", " << context;
    EXPECT_EQ(lines[0].action, r.action) << r.name;
  }
}

TEST(ParameterFileBounds, LineOfAtMost65536Characters) {
  const std::string before = HEAD + "# a comment\n";  // the long line is line HEAD_LINES + 2
  const struct {
    std::string line;
    std::string bound;
  } cases[] = {
      {std::string(LINE_BOUND, 'x') + "\n", ""},
      {std::string(LINE_BOUND, ' ') + "\r\n",
       strfmt("line %ld longer than 65536 characters", HEAD_LINES + 2)},
      {std::string(LINE_BOUND + 1, 'x') + "\n",
       strfmt("line %ld longer than 65536 characters", HEAD_LINES + 2)},
      {std::string(LINE_BOUND + 1, '\0') + "\n",
       strfmt("line %ld longer than 65536 characters", HEAD_LINES + 2)},
      {std::string(3 * LINE_BOUND, 'x'),
       strfmt("line %ld longer than 65536 characters", HEAD_LINES + 2)},
  };
  for (const auto& c : cases) {
    // Written byte for byte: a line may hold zeros.
    const std::string text = before + c.line + TAIL;
    const std::string path = skarv_test::tempPath("skarv_par");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    expectEveryReader(path.c_str(), c.bound, strfmt("a line of %zu bytes", c.line.size()));
    std::remove(path.c_str());
  }
  // The last line of a file needs no line break.
  const ParameterFileText last(HEAD + TAIL + std::string(LINE_BOUND, 'x'));
  expectEveryReader(last.path(), "", "a last line of 65536 characters");
}

// The file of exactly 16 MiB is read; one byte more, before the version
// (where the version reader stops), is too much.
TEST(ParameterFileBounds, FileOfAtMost16MiB) {
  std::string text = HEAD;
  const std::string comment = "#" + std::string(1022, '-') + "\n";
  while (text.size() + comment.size() + TAIL.size() <= FILE_BOUND) text += comment;
  text += std::string(FILE_BOUND - text.size() - TAIL.size() - 1, '-') + "\n" + TAIL;
  ASSERT_EQ(text.size(), FILE_BOUND);
  {
    const ParameterFileText file(text);
    expectEveryReader(file.path(), "", "16777216 bytes");
  }
  text.insert(text.size() - TAIL.size(), "\n");
  const ParameterFileText file(text);
  expectEveryReader(file.path(), "file larger than 16777216 bytes", "16777217 bytes");
}

// Sources without end: a device of endless zeros, a pipe whose writer never
// stops.
TEST(ParameterFileBounds, SourcesWithoutEnd) {
  expectEveryReader("/dev/zero", "line 1 longer than 65536 characters", "/dev/zero");

  const TempDir dir;
  const std::string fifo = (dir / "par.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer sees the reader go as a write error, not as a signal.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  for (const Reader& r : kReaders) {
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      const std::string lines = [] {
        std::string s;
        while (s.size() < 65536) s += "# no keyword, no end\n";
        return s;
      }();
      while (write(fd, lines.data(), lines.size()) > 0) {
      }
      close(fd);
    });
    LogCapture log;
    float version = 0.0f;
    EXPECT_EQ(r.read(fifo.c_str(), &version), FATAL) << r.name;
    writer.join();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << r.name;
    EXPECT_EQ(lines[0].messageId, r.messageId) << r.name;
    EXPECT_EQ(lines[0].description, std::string(r.description) + "file larger than 16777216 bytes")
        << r.name;
  }
  std::signal(SIGPIPE, oldPipe);
}

// At most 32767 time ranges, the count of the 16-bit field the record format
// had; one more ends the reading with nothing kept.
TEST(ParameterFileBounds, AtMost32767TimeRanges) {
  const std::string range = "Time_range\n01-JAN-2000\n01-JAN-2001\n";
  const std::string t0 = "T_0\n01-JUN-2000 12:00:00.000\n";
  std::string text = t0;
  for (int i = 0; i < 32767; ++i) text += range;
  {
    DegradationParameter self{};
    float version = 0.0f;
    LogCapture log;
    const ParameterFileText file(text);
    EXPECT_EQ(DegradationParameter__new(&self, file.path(), &version), SUCCESS);
    EXPECT_EQ(self.time_range.size(), 32767u);
    EXPECT_TRUE(log.lines().empty());
  }
  text += range;
  DegradationParameter self{};
  float version = 0.0f;
  LogCapture log;
  const ParameterFileText file(text);
  EXPECT_EQ(DegradationParameter__new(&self, file.path(), &version), FATAL);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].module, "DegradationParameter");
  EXPECT_EQ(lines[0].messageId, "5.5__394");
  EXPECT_EQ(lines[0].status, "FATAL");
  EXPECT_EQ(lines[0].description,
            "Degradation parameter file inconsistent - more than 32767 time ranges");
  EXPECT_TRUE(self.time_range.empty());
  EXPECT_EQ(self.file_read, 0);
}

}  // namespace
