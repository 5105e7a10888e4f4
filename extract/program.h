// Helpers of the program entry.
#pragma once

#include <string>

// The program's base name: the text after the last '/', cut at its last '.'.
// The log file of a run is this name with ".err".
std::string getBaseName(const char* path);
