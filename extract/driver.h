// The body of a run once the options are known and the log is open.
#pragma once

#include <string>

#include "extract/config.h"
#include "extract/extraction_loop.h"
#include "support/status.h"

// Reads the product's static part, opens the side files the options ask for
// and runs the work of the product type; flags are the extraction loop's
// states at the start (LOOP_FLAGS_AT_START).
FunctionStatus Config__extract(Config* config, int convert, LoopFlags flags);
FunctionStatus Config__openLevel_1_ProductStream(Config* config);
// The name of the per-measurement dump file; FATAL for a product type
// outside earthshine, sun and moon.
FunctionStatus Config__getXcdFilename(const Config* config, std::string* name);
