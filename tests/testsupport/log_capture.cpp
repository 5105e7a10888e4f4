/*
 * Sends the log to a temporary file for the lifetime of an object and reads it back as parsed
 * lines. The constructor creates the file and opens the log on it, lines() parses it from the
 * start on each call, and the destructor closes the log before deleting the file.
 */
#include "tests/testsupport/log_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/log.h"

namespace skarv_test {

LogCapture::LogCapture() {
  char name[] = "/tmp/skarv_test_log_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("log capture: no temporary file");
  close(fd);
  path_ = name;
  if (Log__Open(path_.c_str(), 1) != 1) throw std::runtime_error("log capture: log not opened");
}

LogCapture::~LogCapture() {
  Log__Close();
  remove(path_.c_str());
}

// A line is nine fields, each followed by " ~"; the first three (date, host,
// process id) are dropped.
std::vector<LogLine> LogCapture::lines() const {
  std::vector<LogLine> result;
  FILE* stream = fopen(path_.c_str(), "r");
  if (stream == nullptr) return result;
  std::string line;
  // Only a newline completes a line, so a last line without one is not returned.
  for (int c; (c = fgetc(stream)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // The closing " ~" has no blank after it, so the split below would leave it on the ninth
    // field.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " ~") == 0) line.resize(line.size() - 2);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t pos; (pos = line.find(" ~ ", start)) != std::string::npos; start = pos + 3)
      fields.push_back(line.substr(start, pos - start));
    fields.push_back(line.substr(start));
    if (fields.size() == 9)
      result.push_back({fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]});
    else
      result.push_back({"", "", "", "", line, ""});  // malformed: shown whole
    line.clear();
  }
  fclose(stream);
  return result;
}

}  // namespace skarv_test
