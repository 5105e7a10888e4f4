// Test helper: time zones written out as POSIX TZ rules, so that they hold on
// a machine without zone files, and a check that the zone set is in force.
#pragma once

#include <ctime>

namespace skarv_test {

constexpr const char* TZ_TOKYO = "JST-9";
constexpr const char* TZ_NEW_YORK = "EST5EDT,M3.2.0,M11.1.0";

// Whether the zone now in TZ puts local time `offset` seconds ahead of UTC,
// so that a test in it could see a conversion that used local time.
inline bool zoneInForce(long offset) {
  tzset();
  const time_t now = time(nullptr);
  struct tm local;
  return localtime_r(&now, &local) != nullptr && local.tm_gmtoff == offset;
}

// New York is five hours behind UTC in winter and four in summer.
inline bool newYorkInForce() { return zoneInForce(-5 * 3600) || zoneInForce(-4 * 3600); }

}  // namespace skarv_test
