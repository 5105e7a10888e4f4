// The command line: `skarv [options] input_file output_file`.
#pragma once

#include "extract/config.h"
#include "support/status.h"

// Fills the option part of the configuration; SUCCESS when the command line
// is accepted, FATAL after the messages and the usage on standard error.
// productType receives the type of the pre-scan (0, 1 or 2).
FunctionStatus Filter__parseUserParameters(Config* config, int* productType, int argc, char** argv);
// 1 when text is a valid string of 'Y'/'N' letters for count switches.
int Filter__setYesNoPreferences(int* switches, short count, const char* text);
void Filter__printUsage(const char* programPath);
FunctionStatus Filter__getProductType(const Config* config, int* productType);
