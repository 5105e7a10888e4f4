/*
 * Writes the process's messages as lines of nine fields, each closed by "~", and reads such lines
 * back field by field. One shared record holds the stream, host name, process id and path: opening
 * fills it, writing and reading use its stream, and closing drops the stream. A message first
 * passes a status test, then gets the fixed texts of its kind, is cut to length and goes out as
 * one formatted line. The record has no lock, so threads that share it must order their calls
 * themselves.
 */
#include "support/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/text.h"

// Indexed by the LogSystem values, so the order must follow that enum.
const char* const Log_SystemStr[4] = {"LEVEL_0_TO_1", "TAPE_GENERATOR", "EXTRACT_DATA",
                                      "KOLT_INTERFACE"};

// Indexed by LogKind, so entries must keep the enum's order: KIND_OPEN is 3 and picks "Can't open
// ". The caller's text is appended directly, which is why each non-empty prefix ends in a blank.
const LogData_t LogData[20] = {
    {"", "No further action needed "},
    {"Program error: ", "Contact the TARN level 0 to 1 development team "},
    {"Problems ", ""},
    {"Can't open ", "Check the file "},
    {"Can't find ", ""},
    {"Can't read ", ""},
    {"Can't write ", ""},
    {"Can't rename ", ""},
    {"Can't remove ", ""},
    {"Can't reopen ", ""},
    {"Can't close ", ""},
    {"Can't calculate ", ""},
    {"Can't allocate memory ", "Increment the swap space and start the system again"},
    {"Can't generate ", ""},
    {"Numerical Recipes error: ", "Contact the TARN level 0 to 1 development team "},
    {"Invalid ", ""},
    {"Inconstistent ", ""},
    {"Error during range check ", ""},
    {"Sequence error ", ""},
    {"Unknown ", ""},
};

namespace {

constexpr const char* MsgFormat = "%s ~ %s ~ %li ~ %s ~ %s ~ %s ~ %s ~ %s ~ %s ~\n";
// Used with fscanf, where a blank matches any run of white space, even none; the blank after the
// separator therefore also swallows the one that starts the next field.
constexpr const char* PidFormat = "%li ~ ";
constexpr char Separator = '~';
constexpr char Substitute = '=';
constexpr size_t ModuleMax = 31;
constexpr size_t TextMax = 255;

struct LogState {
  int IsOpen = 0;
  // No stream while the log is closed or an open failed before choosing one:
  // a message then has nowhere to go and is dropped.
  FILE* Stream = nullptr;
  // The initial text has 24 characters and fills the array with its terminator; it stays in place
  // until an open for writing asks for the real name.
  char Hostname[25] = "UNKNOW HOST MACHINE NAME";
  long Pid = -1;
  std::string Path;
};

LogState Log;

// Keeps a text from breaking the line format: a separator or line break inside it would shift the
// fields for the reader. "a~b" becomes "a=b". The limit counts bytes.
std::string cutAndSubstitute(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  for (char& c : text)
    if (c == Separator || c == '\n' || c == '\r') c = Substitute;
  return text;
}

// One write of the whole line, so that runs appending to one log at the same
// time never interleave inside a line.
bool writeWhole(FILE* stream, const std::string& line) {
  // The write below bypasses the stream's buffer, so text still held there must go out first to
  // keep its place.
  if (std::fflush(stream) != 0) return false;
  const int fd = fileno(stream);
  if (fd < 0) return false;
  size_t done = 0;
  // A write may take only part of the line; the loop goes on from the first byte not yet written,
  // and an interrupted call is simply repeated.
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return std::fflush(stream) == 0;
}

}  // namespace

int Log__Open(const char* path, int writeMode) {
  if (Log.IsOpen) {
    std::fputs("LOG ERROR - Log__Open: First close the file with Log__Close\n", stderr);
    return 0;
  }
  // Set before anything can fail, so a failed open also counts as open and needs Log__Close before
  // the next try.
  Log.IsOpen = 1;
  Log.Stream = nullptr;
  Log.Path = path ? path : "";
  const char* mode = "r";
  if (writeMode) {
    mode = "a";
    if (!Sys__GetHostName(Log.Hostname, 24)) {
      std::fprintf(stderr, "LOG ERROR - Log__Open: Can't read the hostname (sysinfo). Error %d\n",
                   errno);
      return 0;
    }
    if (!Sys__GetPid(&Log.Pid)) {
      std::fprintf(stderr, "LOG ERROR - Log__Open: Can't read the process id (getpid). Error %d\n",
                   errno);
      return 0;
    }
    // Writing without a name goes to stderr and counts as success; reading has no such case and
    // goes on to fopen.
    if (Log.Path.empty()) {
      Log.Stream = stderr;
      return 1;
    }
  }
  Log.Stream = std::fopen(Log.Path.c_str(), mode);
  if (Log.Stream == nullptr) {
    // Saved at once, since later library calls may change errno.
    const int err = errno;
    // The open still returns 0, but later messages reach stderr instead of being dropped.
    Log.Stream = stderr;
    std::fprintf(stderr, "LOG ERROR - Log__Open: Can't open log file '%s'. Error %d\n",
                 Log.Path.c_str(), err);
    return 0;
  }
  return 1;
}

void Log__Msg(int system, const char* module, const char* messageId, int status, int kind,
              const char* description, const char* action) {
  if (status <= SUCCESS) return;
  if (Log.Stream == nullptr) return;
  char date[32];
  if (!Sys__GetDate(date, sizeof date))
    std::fputs("LOG ERROR - Log__Msg: Can't set the system date\n", stderr);
  // The bound must match the size of LogData; a kind outside it just adds no fixed text.
  const bool knownKind = kind >= 0 && kind < 20;
  const std::string moduleText = cutAndSubstitute(module ? module : "", ModuleMax);
  // The prefix counts towards the limit, so a long description loses its end, not its prefix.
  // Unlike these texts, the message id goes in as given and must hold no separator or line break.
  const std::string descriptionText = cutAndSubstitute(
      std::string(knownKind ? LogData[kind].prefix : "") + (description ? description : ""),
      TextMax);
  const std::string actionText = cutAndSubstitute(
      std::string(knownKind ? LogData[kind].action : "") + (action ? action : ""), TextMax);
  const char* systemWord = (system >= 0 && system < 4) ? Log_SystemStr[system] : "";
  const std::string line =
      strfmt(MsgFormat, date, Log.Hostname, Log.Pid, systemWord, moduleText.c_str(),
             messageId ? messageId : "", FunctionStatus2Str(status), descriptionText.c_str(),
             actionText.c_str());
  if (!writeWhole(Log.Stream, line))
    std::fputs("LOG ERROR - Log__Msg: Problems while writting a log message\n", stderr);
}

void Log__Info(int system, const char* module, const char* messageId, const char* description) {
  Log__Msg(system, module, messageId, INFO, KIND_NONE, description, "");
}

int Log__Close() {
  if (!Log.IsOpen) {
    std::fputs("LOG ERROR - Log__Close: Trying to close a log file that is not open\n", stderr);
    return 0;
  }
  // The path is left as it is, so Log__Path still names the log after closing.
  Log.IsOpen = 0;
  FILE* stream = Log.Stream;
  Log.Stream = nullptr;
  // The process's stderr is not the log's to close, and a failed open may have left no stream;
  // both count as a successful close.
  if (stream == nullptr || stream == stderr) return 1;
  return std::fclose(stream) == 0 ? 1 : 0;
}

const char* Log__Path() { return Log.Path.c_str(); }

int Log__Descriptor() { return Log.Stream ? fileno(Log.Stream) : -1; }

// Reads one field and drops the blanks around the separator: from "ab ~ cd ~" the first call gives
// "ab" and leaves the stream at "cd". Returns 1 only when it stopped at the separator. The buffer
// needs maxLength bytes, at least one.
int Log__ReadField(FILE* stream, char* buffer, int maxLength, char separator) {
  int stored = 0;
  int c = EOF;
  bool atEnd = false;
  while (stored < maxLength) {
    c = std::fgetc(stream);
    // fgetc gives a byte of value 255 as 255, apart from EOF; both end the input here.
    if (c == EOF || c == 255) {
      atEnd = true;
      break;
    }
    if (c == '\n' || c == separator) break;
    buffer[stored++] = static_cast<char>(c);
  }
  // Leaves before the terminator is written, so after an end of input the buffer is no valid
  // string.
  if (atEnd) return 0;
  const bool atSeparator = (c == separator);
  std::fgetc(stream);
  // Removes the blank before the separator. Nothing is stored when an empty system word follows
  // the process id, because the fscanf format has already skipped that blank.
  if (stored > 0) --stored;
  buffer[stored] = '\0';
  return atSeparator ? 1 : 0;
}

// The caller's buffers must hold 32 bytes, and 256 for description and action. The fields are read
// in the order they were written, and the first failure stops the chain, leaving the later ones
// untouched.
int Log__Read(char* date, char* host, long* pid, char* system, char* module, char* messageId,
              char* status, char* description, char* action) {
  FILE* stream = Log.Stream;
  if (stream == nullptr) return 0;
  // A field may fill its whole buffer: the last character stored is the
  // blank before the separator, and the terminator takes its place. The line
  // break after the last separator is the character the last field drops.
  const bool ok =
      Log__ReadField(stream, date, 32, Separator) && Log__ReadField(stream, host, 32, Separator) &&
      std::fscanf(stream, PidFormat, pid) == 1 && Log__ReadField(stream, system, 32, Separator) &&
      Log__ReadField(stream, module, 32, Separator) &&
      Log__ReadField(stream, messageId, 32, Separator) &&
      Log__ReadField(stream, status, 32, Separator) &&
      Log__ReadField(stream, description, 256, Separator) &&
      Log__ReadField(stream, action, 256, Separator);
  if (ok) return 1;
  // Reaching the end of the file is the normal way a reading loop stops, so it returns 0 without a
  // complaint.
  if (!std::feof(stream))
    std::fputs("LOG ERROR - Log__Read: Can`t read a log file line. Invalid format\n", stderr);
  return 0;
}
