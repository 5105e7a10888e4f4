// Status codes of every operation and the process services behind the log.
#pragma once

#include <string>

enum FunctionStatus : int {
  INFO = 0,
  WARNING = 1,
  SUCCESS = 2,
  ERROR = 3,
  FATAL = 4,
};

extern const char* const FunctionStatusStr[5];

const char* FunctionStatus2Str(int status);

// Host name cut to length - 1 characters; 0 with the placeholder text when
// the operating system gives none.
int Sys__GetHostName(char* buffer, int length);
int Sys__GetPid(long* pid);
// Date text of a log line ("05-JAN-2004 13:45:10", UTC).
int Sys__GetDate(char* buffer, int size);

[[noreturn]] void terminateExecution(const char* logPath);
