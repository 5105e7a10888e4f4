// Opens the process log on a temporary file for the lifetime of the object
// and gives back the lines written to it, split into their fields.
#pragma once

#include <string>
#include <vector>

namespace skarv_test {

struct LogLine {
  std::string system, module, messageId, status, description, action;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;

 private:
  std::string path_;
};

}  // namespace skarv_test
