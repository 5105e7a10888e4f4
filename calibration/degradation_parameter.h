// The degradation and asymmetric BSDF parameter file: a keyword text file
// named on the command line with -e or -f.
#pragma once

#include "support/status.h"

// Where the current parameter file is published; printed when the file named
// on the command line cannot be opened. Set when the program is built.
const char* DegradationParameter__DownloadLocation();

// Stores the value that follows the first "Version" line of the file; a file
// without one leaves the stored version as it was.
FunctionStatus DegradationParameter__ReadVersion(const char* path);
FunctionStatus DegradationParameter__GetVersion(float* version);

// The notice on standard output and the log line for a parameter file that
// cannot be opened, shared by every reader of the file.
void DegradationParameter__ReportMissing(const char* module, const char* messageId);
