// Creation, defaults and dumps of the run configuration.
#pragma once

#include <cstdio>

#include "calibration/run_config.h"

// A new configuration: every number zero, every text and stream none; null
// when no memory can be had.
Config* Config__new();
void Config__delete(Config* config);

void Filter__setDefaultValues(Config* config, int productType);
void Filter__show(const Config* config, FILE* stream);
void Config__Show(FILE* stream, const Config* config);
