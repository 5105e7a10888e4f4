// Helpers of the program entry.
#pragma once

#include <string>

#include "extract/config.h"

// The program's base name: the text after the last '/', cut at its last '.'.
// The log file of a run is this name with ".err".
std::string getBaseName(const char* path);

// Gives each of the descriptors 0 to 2 that is closed a placeholder on which
// every write (every read, for 0) fails, as on a closed descriptor. So no
// file the run opens takes the place of a standard stream: a closed
// standard output stays closed, and what is written to it is a write error.
// Called first thing, before any file is opened.
void Program__holdStandardDescriptors();

// Whether the open log is the product. The run is then refused with a
// message on standard error, before any line is written to the log.
bool Program__logIsTheProduct(const Config* config, const char* programPath,
                              const std::string& logName);

// The last line of a run that failed, before the final message.
void Program__logFailedRun();

// Whether standard output, which every run writes from its extract header
// on, is the product; the FATAL line of an output file that is the product
// is logged then.
bool Program__standardOutputIsTheProduct(const Config* config);
