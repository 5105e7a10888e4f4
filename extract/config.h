// Defaults and dumps of the run configuration; the record with its creation
// and freeing comes with it.
#pragma once

#include <cstdio>

#include "calibration/run_config.h"

void Filter__setDefaultValues(Config* config, int productType);
void Filter__show(const Config* config, FILE* stream);
void Config__Show(FILE* stream, const Config* config);
