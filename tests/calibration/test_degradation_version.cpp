// The version of the degradation/BSDF parameter file and the notice for a
// missing file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "calibration/degradation_parameter.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"

namespace {

std::string tempFile(const std::string& text) {
  const std::string name = skarv_test::tempPath("skarv_par");
  FILE* f = fopen(name.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return name;
  fputs(text.c_str(), f);
  fclose(f);
  return name;
}

float version() {
  float v = -1;
  EXPECT_EQ(DegradationParameter__GetVersion(&v), SUCCESS);
  return v;
}

// The version is process-wide state, so the cases run in one order.
TEST(DegradationVersion, ReadKeptAndReplaced) {
  EXPECT_EQ(version(), 0.0f) << "no file read yet";

  const struct {
    const char* text;
    float expected;
  } cases[] = {
      {"Version\n1.25\n", 1.25f},
      {"# comment\nVersionX trailing\n  2.5 rest\nVersion\n9\n", 2.5f},  // first match only
      {"no keyword here\n", 2.5f},                                        // left as it was
      {"Time_range\n01-JAN-2000\nVersion\n3.75\n", 3.75f},
      {"Version\nnot a number\n", 3.75f},
      {"Version", 3.75f},                                                 // no value line
  };
  for (const auto& c : cases) {
    const std::string path = tempFile(c.text);
    EXPECT_EQ(DegradationParameter__ReadVersion(path.c_str()), SUCCESS) << c.text;
    EXPECT_EQ(version(), c.expected) << c.text;
    std::remove(path.c_str());
  }
}

TEST(DegradationVersion, MissingFileGivesNoticeAndFatalLine) {
  skarv_test::LogCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(DegradationParameter__ReadVersion("/nonexistent/dir/par.txt"), FATAL);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("Degradation parameter file missing - download the latest version "
                             "from\n") +
                     SKARV_PARAMETER_DOWNLOAD_LOCATION + "\n");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].system, "LEVEL_0_TO_1");
  EXPECT_EQ(lines[0].module, "DegradationParameter");
  EXPECT_EQ(lines[0].messageId, "5.5__388");
  EXPECT_EQ(lines[0].status, "FATAL");
  EXPECT_EQ(lines[0].description,
            std::string("Can't open Degradation parameter file - download the latest version "
                        "from ") +
                SKARV_PARAMETER_DOWNLOAD_LOCATION);
  EXPECT_EQ(lines[0].action, "Check the file ");
}

TEST(DegradationVersion, DownloadLocationIsTheBuildSetting) {
  EXPECT_STREQ(DegradationParameter__DownloadLocation(), SKARV_PARAMETER_DOWNLOAD_LOCATION);
}

}  // namespace
