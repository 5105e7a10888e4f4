// Creation, defaults and dumps of the run configuration.
#pragma once

#include <cstdio>
#include <memory>

#include "calibration/run_config.h"

// A new configuration: every number zero, every text and stream none; null
// when no memory can be had.
Config* Config__new();
void Config__delete(Config* config);

struct ConfigDeleter {
  void operator()(Config* config) const { Config__delete(config); }
};
// A configuration that frees itself when it goes.
using ConfigPtr = std::unique_ptr<Config, ConfigDeleter>;

void Filter__setDefaultValues(Config* config, int productType);
void Filter__show(const Config* config, FILE* stream);
void Config__Show(FILE* stream, const Config* config);
