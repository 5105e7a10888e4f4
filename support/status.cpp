#include "support/status.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/tzenv.h"

const char* const FunctionStatusStr[5] = {"INFO", "WARNING", "SUCCESS", "ERROR", "FATAL"};

const char* FunctionStatus2Str(int status) {
  if (status < 0 || status > 4) return "";
  return FunctionStatusStr[status];
}

int Sys__GetHostName(char* buffer, int length) {
  static const char unknown[] = "UNKNOW HOST MACHINE NAME";
  if (length <= 0) return 0;
  // uname gives the whole node name whatever its length; it is cut here, so a
  // long host name is never refused.
  struct utsname u;
  if (uname(&u) != 0) {
    const int saved = errno;
    std::strncpy(buffer, unknown, static_cast<size_t>(length));
    errno = saved;
    return 0;
  }
  const size_t room = static_cast<size_t>(length) - 1;
  const size_t n = std::min(std::strlen(u.nodename), room);
  std::memcpy(buffer, u.nodename, n);
  buffer[n] = '\0';
  return 1;
}

int Sys__GetPid(long* pid) {
  const pid_t p = getpid();
  if (p == -1) return 0;
  *pid = static_cast<long>(p);
  return 1;
}

int Sys__GetDate(char* buffer, int size) {
  static const char placeholder[] = "DD-MMM-YYYY HH:MM:SS";
  int result = 1;
  const time_t now = std::time(nullptr);
  // The text is UTC in any zone. gmtime gives it without switching TZ to UTC
  // for the call, a switch that makes the C library load two zone files for
  // every log line; only its lasting part is kept: an unset TZ is left empty
  // (UTC) for the rest of the process.
  if (!TzSetIfUnset("")) result = 0;
  struct tm broken;
  size_t n = 0;
  if (size > 0 && gmtime_r(&now, &broken) != nullptr)
    n = std::strftime(buffer, static_cast<size_t>(size), "%d-%h-%Y %T", &broken);
  if (n >= 6) {
    buffer[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[4])));
    buffer[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[5])));
  } else {
    if (size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", placeholder);
    result = 0;
  }
  return result;
}

void terminateExecution(const char* logPath) {
  long pid = -1;
  Sys__GetPid(&pid);
  std::fprintf(stderr,
               "FATAL problems found during the execution. See the messages in the log file "
               "'%s' (Pid %d) for a detailed description\n",
               logPath ? logPath : "", static_cast<int>(pid));
  std::fflush(stderr);
  std::exit(1);
}
