// The banner and the extract header that open standard output, every
// extract file and every side file.
#pragma once

#include <cstdio>

#include "extract/config.h"
#include "support/status.h"
#include "support/version.h"

FunctionStatus Filter__writeORLA_Header(FILE* stream);
// productType 0 earthshine, 1 sun; any other value is written like moon.
FunctionStatus Filter__writeExtractHeader(const Config* config, FILE* stream, int productType);

const char* PhotonUnits__Get();
const char* WattUnits__Get();
