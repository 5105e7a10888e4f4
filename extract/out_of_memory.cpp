#include "extract/out_of_memory.h"

#include <cstring>

#include <fftw.h>

#include "extract/program.h"
#include "support/log.h"
#include "support/status.h"

namespace {
constexpr LogSite SKARV_LOG{LOG_EXTRACT_DATA, "skarv"};
}  // namespace

void Config__logOutOfMemory() noexcept {
  try {
    SKARV_LOG.fatal("5.7__2290", KIND_ALLOCATE, "for the extraction: memory ran out");
  } catch (...) {
  }
}

namespace {

// Called by the transform library just before it exits; any other of its
// ends (a broken plan) is left to the library's own message.
void transformLibraryEnds(const char* message) {
  if (message == nullptr || std::strstr(message, "out of memory") == nullptr) return;
  Config__logOutOfMemory();
  try {
    Program__logFailedRun();
  } catch (...) {
  }
  terminateExecution(Log__Path());
}

}  // namespace

void Config__endRunWhenTransformMemoryFails() noexcept { fftw_die_hook = transformLibraryEnds; }
