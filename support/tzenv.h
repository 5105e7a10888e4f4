// The TZ environment entry that the calendar conversions leave behind. They
// read and write UTC without switching the zone for the call; what stays of
// the zone they work in is that an unset TZ gets their value for the rest of
// the process.
#pragma once

// Sets TZ to value when it is unset and leaves a set entry as it is; false
// when the entry could not be set.
bool TzSetIfUnset(const char* value);
