/*
 * Sets the process-wide TZ entry and calls tzset after each change, so mktime and localtime_r
 * follow it.
 */
#include "support/tzenv.h"

#include <cstdlib>
#include <ctime>

TzOverride::TzOverride(const char* value) {
  if (const char* old = std::getenv("TZ")) saved_ = old;
  setOk_ = setenv("TZ", value, 1) == 0;
  tzset();
}

bool TzOverride::restore() {
  // Makes the destructor's call do nothing after an explicit restore.
  if (restored_) return true;
  restored_ = true;
  if (!saved_) return true;
  const bool ok = setenv("TZ", saved_->c_str(), 1) == 0;
  tzset();
  return ok;
}

TzOverride::~TzOverride() { restore(); }

bool TzSetIfUnset(const char* value) {
  if (std::getenv("TZ") != nullptr) return true;
  const bool ok = setenv("TZ", value, 1) == 0;
  tzset();
  return ok;
}
