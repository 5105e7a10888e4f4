#include "calibration/run_config.h"

#include <new>

Config* Config__new() { return new (std::nothrow) Config{}; }

void Config__delete(Config* config) { delete config; }
