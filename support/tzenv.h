// Temporary change of the TZ environment entry around calendar conversions.
// An entry that existed before is put back when the guard ends; when TZ was
// unset before, the new value stays for the rest of the process.
#pragma once

#include <optional>
#include <string>

class TzOverride {
 public:
  explicit TzOverride(const char* value);
  ~TzOverride();
  TzOverride(const TzOverride&) = delete;
  TzOverride& operator=(const TzOverride&) = delete;
  bool setOk() const { return setOk_; }
  // Puts the earlier entry back now; false when that failed.
  bool restore();

 private:
  std::optional<std::string> saved_;
  bool setOk_ = false;
  bool restored_ = false;
};

// The lasting part of an override alone: sets TZ to value when it is unset
// and leaves a set entry as it is; false when the entry could not be set.
bool TzSetIfUnset(const char* value);
