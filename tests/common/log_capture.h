// Test helper: sends the process log to a temporary file and hands back the
// lines written since the capture began.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/log.h"

class LogCapture {
 public:
  LogCapture() {
    char name[] = "/tmp/skarv_logXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    Log__Open(path_.c_str(), 1);
  }
  ~LogCapture() {
    Log__Close();
    std::remove(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& path() const { return path_; }

  std::vector<std::string> lines() const {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // The fields of a line after the date, host and pid: system, module,
  // message id, status, description, action.
  static std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
      const size_t sep = line.find(" ~ ", start);
      if (sep == std::string::npos) break;
      out.push_back(line.substr(start, sep - start));
      start = sep + 3;
    }
    // The last field ends with " ~" at the end of the line.
    if (line.size() >= start + 2 && line.compare(line.size() - 2, 2, " ~") == 0)
      out.push_back(line.substr(start, line.size() - 2 - start));
    return out;
  }

  // Descriptions of all lines, in order.
  std::vector<std::string> descriptions() const {
    std::vector<std::string> out;
    for (const auto& l : lines()) {
      auto f = fields(l);
      out.push_back(f.size() >= 9 ? f[7] : std::string("<malformed: ") + l + ">");
    }
    return out;
  }

 private:
  std::string path_;
};
