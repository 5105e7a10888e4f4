// The version of the degradation/BSDF parameter file and the notice of every
// reader for a missing file.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "calibration/degradation_parameter.h"
#include "tests/calibration/parameter_file.h"
#include "tests/common/log_capture.h"

namespace {

// The version is the caller's: each read keeps or replaces what it holds.
TEST(DegradationVersion, ReadKeptAndReplaced) {
  float version = 0.0f;
  const struct {
    const char* text;
    float expected;
  } cases[] = {
      {"Version\n1.25\n", 1.25f},
      {"# comment\nVersionX trailing\n  2.5 rest\nVersion\n9\n", 2.5f},  // first match only
      {"no keyword here\n", 2.5f},                                       // left as it was
      {"Time_range\n01-JAN-2000\nVersion\n3.75\n", 3.75f},
      {"Version\nnot a number\n", 3.75f},
      {"Version", 3.75f},  // no value line
      // Not finite, or beyond single precision: unreadable, so kept.
      {"Version\nnan\n", 3.75f},
      {"Version\n-nan\n", 3.75f},
      {"Version\ninf\n", 3.75f},
      {"Version\n1e39\n", 3.75f},
      {"Version\n-1e39\nVersion\n4\n", 3.75f},  // first match only
  };
  for (const auto& c : cases) {
    const ParameterFileText file(c.text);
    EXPECT_EQ(DegradationParameter__ReadVersion(file.path(), &version), SUCCESS) << c.text;
    EXPECT_EQ(version, c.expected) << c.text;
  }
}

// Every reader of the file gives the same notice and its own FATAL line.
TEST(DegradationVersion, MissingFileGivesNoticeAndFatalLine) {
  const char* const missing = "/nonexistent/dir/par.txt";
  const BSDF bsdf{};
  const struct {
    const char* reader;
    std::function<FunctionStatus()> read;
    const char* module;
    const char* messageId;
  } cases[] = {
      {"version",
       [&] {
         float version = 0.0f;
         return DegradationParameter__ReadVersion(missing, &version);
       },
       "DegradationParameter", "5.5__388"},
      {"degradation",
       [&] {
         DegradationParameter self{};
         float version = 0.0f;
         return DegradationParameter__new(&self, missing, &version);
       },
       "DegradationParameter", "5.5__80"},
      {"bsdf",
       [&] {
         DegradationParameter self{};
         return BSDF__LoadAzimuthCorrectionParameters(&self, missing, bsdf, "2.21");
       },
       "BSDF", "5.3__80"},
  };
  for (const auto& c : cases) {
    skarv_test::LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.read(), FATAL) << c.reader;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("Degradation parameter file missing - download the latest version "
                               "from\n") +
                       SKARV_PARAMETER_DOWNLOAD_LOCATION + "\n")
        << c.reader;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << c.reader;
    EXPECT_EQ(lines[0].system, "LEVEL_0_TO_1");
    EXPECT_EQ(lines[0].module, c.module);
    EXPECT_EQ(lines[0].messageId, c.messageId);
    EXPECT_EQ(lines[0].status, "FATAL");
    EXPECT_EQ(lines[0].description,
              std::string("Can't open Degradation parameter file - download the latest version "
                          "from ") +
                  SKARV_PARAMETER_DOWNLOAD_LOCATION);
    EXPECT_EQ(lines[0].action, "Check the file ");
  }
}

// The place where the current parameter file is published, as the notice
// and the log line must name it in a build with the default setting.
TEST(DegradationVersion, DownloadLocationIsThePublishedAddress) {
  const char* published = "https://tarn.example.org/level_0_to_1/degradation_parameters/";
  if (std::string(SKARV_PARAMETER_DOWNLOAD_LOCATION) != published)
    GTEST_SKIP() << "built with another download location";
  EXPECT_STREQ(DegradationParameter__DownloadLocation(), published);
}

}  // namespace
