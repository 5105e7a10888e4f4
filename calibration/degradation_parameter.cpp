#include "calibration/degradation_parameter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/log.h"

#ifndef SKARV_PARAMETER_DOWNLOAD_LOCATION
#error "SKARV_PARAMETER_DOWNLOAD_LOCATION must be set by the build"
#endif

namespace {

struct DegradationParameter {
  float version;
};

DegradationParameter self = {0.0f};

bool beginsWith(const std::string& line, const char* keyword) {
  return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// One line with its line break; false at the end of the file. Lines are read
// whole, so a long line is never taken for two.
bool readLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

}  // namespace

const char* DegradationParameter__DownloadLocation() { return SKARV_PARAMETER_DOWNLOAD_LOCATION; }

void DegradationParameter__ReportMissing(const char* module, const char* messageId) {
  std::fputs("Degradation parameter file missing - download the latest version from\n", stdout);
  std::fputs(DegradationParameter__DownloadLocation(), stdout);
  std::fputs("\n", stdout);
  std::string description = "Degradation parameter file - download the latest version from ";
  description += DegradationParameter__DownloadLocation();
  Log__Msg(LOG_LEVEL_0_TO_1, module, messageId, FATAL, 3, description, "");
}

FunctionStatus DegradationParameter__ReadVersion(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    DegradationParameter__ReportMissing("DegradationParameter", "5.5__388");
    return FATAL;
  }
  std::string line;
  while (readLine(f, line)) {
    if (!beginsWith(line, "Version")) continue;
    if (readLine(f, line)) std::sscanf(line.c_str(), "%f", &self.version);
    break;
  }
  std::fclose(f);
  return SUCCESS;
}

FunctionStatus DegradationParameter__GetVersion(float* version) {
  *version = self.version;
  return SUCCESS;
}
