#include "extract/out_of_memory.h"

#include "support/log.h"

void Config__logOutOfMemory() noexcept {
  try {
    Log__Msg(LOG_EXTRACT_DATA, "skarv", "5.7__2290", FATAL, KIND_ALLOCATE,
             "for the extraction: memory ran out", "");
  } catch (...) {
  }
}
