/*
 * Helpers for the start and the failed end of a run. They fill closed standard descriptors before
 * other files are opened, derive the log's base name, and refuse a log or a standard output that
 * is the product itself, using OutputFile__isProduct for the comparison.
 */
#include "extract/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extract/extract_header.h"
#include "extract/output_file.h"
#include "support/log.h"

std::string getBaseName(const char* path) {
  // The directory goes first, so a dot in it is not taken for the suffix: "/opt/v1.2/skarv" gives
  // "skarv".
  const char* slash = std::strrchr(path, '/');
  std::string out = slash ? slash + 1 : path;
  const size_t dot = out.rfind('.');
  if (dot != std::string::npos) out.resize(dot);
  return out;
}

namespace {

constexpr LogSite CONFIG_LOG{LOG_LEVEL_0_TO_1, "Config"};
constexpr LogSite SKARV_LOG{LOG_LEVEL_0_TO_1, "skarv"};

// A descriptor that refuses what a standard stream would do: the null device
// opened the other way round, or without it the wrong end of a pipe.
int placeholder(int fd) {
  const bool input = fd == STDIN_FILENO;
  const int held = open("/dev/null", input ? O_WRONLY : O_RDONLY);
  if (held >= 0) return held;
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(input ? ends[0] : ends[1]);
  return input ? ends[1] : ends[0];
}

}  // namespace

void Program__holdStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only EBADF means closed; on any other error the descriptor is left alone.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = placeholder(fd);
    // open returns the lowest free number, so held is often fd itself and closing it would undo
    // the work.
    if (held < 0 || held == fd) continue;
    dup2(held, fd);
    close(held);
  }
}

bool Program__logIsTheProduct(const Config* config, const char* programPath,
                              const std::string& logName) {
  if (!OutputFile__isProduct(config, Log__Descriptor())) return false;
  Filter__writeORLA_Header(stderr);
  std::fprintf(stderr, "%s: log file '%s' is the input file '%s'\n", programPath, logName.c_str(),
               config->inputFilename);
  return true;
}

bool Program__standardOutputIsTheProduct(const Config* config) {
  if (!OutputFile__isProduct(config, STDOUT_FILENO)) return false;
  CONFIG_LOG.fatal("5.7__731", KIND_OPEN, "output file 'standard output'",
                   "permissions and try again");
  return true;
}

void Program__logFailedRun() {
  SKARV_LOG.fatal("5.3__270", KIND_NONE, "Error extracting level 1 product");
}
