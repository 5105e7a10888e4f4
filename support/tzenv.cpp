/*
 * Gives the process a default TZ and has the C library reload it.
 */
#include "support/tzenv.h"

#include <cstdlib>
#include <ctime>

bool TzSetIfUnset(const char* value) {
  // An empty TZ counts as set.
  if (std::getenv("TZ") != nullptr) return true;
  const bool ok = setenv("TZ", value, 1) == 0;
  tzset();
  return ok;
}
