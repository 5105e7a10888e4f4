// Test helper: sends the process log to a temporary file for the lifetime of
// the object and gives back the lines written to it, split into their fields.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/log.h"
#include "tests/common/temp_files.h"

namespace skarv_test {

// The fields of a line after the date, host and process id.
struct LogLine {
  std::string system, module, messageId, status, description, action;
  bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LogLine& l) {
  return os << "{" << l.system << " | " << l.module << " | " << l.messageId << " | " << l.status
            << " | " << l.description << " | " << l.action << "}";
}

// The lines of a text file as written, without their line breaks.
inline std::vector<std::string> logFileLines(const std::string& path) {
  std::vector<std::string> out;
  FILE* stream = std::fopen(path.c_str(), "r");
  if (stream == nullptr) return out;
  std::string line;
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  std::fclose(stream);
  return out;
}

// The lines of a log file. A line is nine fields, each followed by " ~"; a
// malformed line comes back whole as its description, with no system.
inline std::vector<LogLine> readLog(const std::string& path) {
  std::vector<LogLine> result;
  for (std::string line : logFileLines(path)) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " ~") == 0)
      line.resize(line.size() - 2);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t pos; (pos = line.find(" ~ ", start)) != std::string::npos; start = pos + 3)
      fields.push_back(line.substr(start, pos - start));
    fields.push_back(line.substr(start));
    if (fields.size() == 9)
      result.push_back({fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]});
    else
      result.push_back({"", "", "", "", line, ""});
  }
  return result;
}

// Chosen fields of every line, each line's joined by blanks: the form whole
// chains of lines are compared in.
enum class LogField { system, module, messageId, status, description, action };
inline std::vector<std::string> joinedFields(const std::vector<LogLine>& lines,
                                             std::initializer_list<LogField> fields) {
  std::vector<std::string> out;
  for (const LogLine& l : lines) {
    if (l.system.empty()) {
      out.push_back("malformed: " + l.description);
      continue;
    }
    std::string text;
    for (LogField f : fields) {
      if (f != *fields.begin()) text += ' ';
      switch (f) {
        case LogField::system: text += l.system; break;
        case LogField::module: text += l.module; break;
        case LogField::messageId: text += l.messageId; break;
        case LogField::status: text += l.status; break;
        case LogField::description: text += l.description; break;
        case LogField::action: text += l.action; break;
      }
    }
    out.push_back(text);
  }
  return out;
}

class LogCapture {
 public:
  LogCapture() {
    path_ = tempPath("skarv_test_log_");
    if (Log__Open(path_.c_str(), 1) != 1) throw std::runtime_error("log capture: log not opened");
  }
  ~LogCapture() {
    Log__Close();
    std::remove(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::string& path() const { return path_; }

  // The lines as written, without their line breaks.
  std::vector<std::string> rawLines() const { return logFileLines(path_); }

  std::vector<LogLine> lines() const { return readLog(path_); }

 private:
  std::string path_;
};

// The captured chain as "SYSTEM module id STATUS description" lines.
inline std::vector<std::string> systemChain(const LogCapture& log) {
  return joinedFields(log.lines(), {LogField::system, LogField::module, LogField::messageId,
                                    LogField::status, LogField::description});
}

}  // namespace skarv_test

using skarv_test::LogCapture;
using skarv_test::LogLine;
