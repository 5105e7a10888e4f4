// The process log: one line of nine "~"-separated fields per ERROR or FATAL
// message.
#pragma once

#include <cstdio>
#include <string>

#include "support/status.h"

enum LogSystem : int {
  LOG_LEVEL_0_TO_1 = 0,
  LOG_TAPE_GENERATOR = 1,
  LOG_EXTRACT_DATA = 2,
  LOG_KOLT_INTERFACE = 3,
};

extern const char* const Log_SystemStr[4];

// Message kinds: the index into LogData, naming the fixed texts put before
// a line's description and action.
enum LogKind : int {
  KIND_NONE = 0,
  KIND_PROGRAM = 1,
  KIND_PROBLEMS = 2,
  KIND_OPEN = 3,
  KIND_FIND = 4,
  KIND_READ = 5,
  KIND_WRITE = 6,
  KIND_RENAME = 7,
  KIND_REMOVE = 8,
  KIND_REOPEN = 9,
  KIND_CLOSE = 10,
  KIND_CALCULATE = 11,
  KIND_ALLOCATE = 12,
  KIND_GENERATE = 13,
  KIND_NUMERICAL = 14,
  KIND_INVALID = 15,
  KIND_INCONSISTENT = 16,
  KIND_RANGE_CHECK = 17,
  KIND_SEQUENCE = 18,
  KIND_UNKNOWN = 19,
};

struct LogData_t {
  const char* prefix;
  const char* action;
};
extern const LogData_t LogData[20];

int Log__Open(const char* path, int writeMode);
void Log__Msg(int system, const char* module, const char* messageId, int status, int kind,
              const char* description, const char* action);
void Log__Info(int system, const char* module, const char* messageId, const char* description);
int Log__Close();
int Log__Read(char* date, char* host, long* pid, char* system, char* module, char* messageId,
              char* status, char* description, char* action);
int Log__ReadField(FILE* stream, char* buffer, int maxLength, char separator);

// The name the log was last opened with ("" before any open); the fatal end
// of a run points the user to it.
const char* Log__Path();

// The descriptor the log writes to, or -1 while it has no stream; a run
// tells by it whether the log is one of its other files.
int Log__Descriptor();

// A description or action as the caller has it, a fixed text or a made one;
// it is only read during the call, so a fixed text costs no copy.
class LogText {
 public:
  LogText(const char* text) : text_(text) {}
  LogText(const std::string& text) : text_(text.c_str()) {}
  const char* c_str() const { return text_; }

 private:
  const char* text_;
};

// Where a module's lines come from: the system word and the module name that
// each of its lines carries. A module keeps one per name it writes under and
// writes every line through it, giving the message id, the kind and the
// texts; the action is empty unless given. Each call returns the status of
// its line, so that a failing operation can end with `return SITE.fatal(...)`.
struct LogSite {
  LogSystem system;
  const char* module;

  FunctionStatus fatal(const char* messageId, LogKind kind, LogText description,
                       LogText action = "") const {
    return message(messageId, FATAL, kind, description, action);
  }
  FunctionStatus error(const char* messageId, LogKind kind, LogText description,
                       LogText action = "") const {
    return message(messageId, ERROR, kind, description, action);
  }
  // Not written (the log keeps ERROR and FATAL lines only); it marks a
  // condition the run goes on through.
  FunctionStatus warning(const char* messageId, LogKind kind, LogText description,
                         LogText action = "") const {
    return message(messageId, WARNING, kind, description, action);
  }
  // A line of the status the caller passes on.
  FunctionStatus message(const char* messageId, FunctionStatus status, LogKind kind,
                         LogText description, LogText action = "") const {
    Log__Msg(system, module, messageId, status, kind, description.c_str(), action.c_str());
    return status;
  }
};
