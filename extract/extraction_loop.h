// The extraction loop: the selected measurements of a run, calibrated and
// written into extract files, one pass per file (or per measurement with -d,
// -n and -a).
#pragma once

#include <string>

#include "extract/config.h"
#include "product/level_1_product.h"
#include "support/status.h"

// What one pass of the loop hands to the next.
struct LoopFlags {
  // The last measurement processed held every selected band: the next
  // albedo pass starts a new file.
  int groupStart;
  // The current albedo file is new and still needs its header block.
  int headerNeeded;
  // The ".sun" file (-n) has its header and solar spectrum.
  int solarFileWritten;
  // No group line has been written yet in this run (used with -r).
  int groupLinePending;
};

// The flags at the start of a run.
constexpr LoopFlags LOOP_FLAGS_AT_START{1, 1, 0, 1};

// Prepares the run (grids, parameter file, solar spectrum, FPA noise, side
// files) and makes the passes over the selected range. SUCCESS or FATAL.
FunctionStatus Config__extractSpectra(Config* config, Level_1_Product* product, int convert,
                                      LoopFlags* flags);

// The name of the output file of pass i and its open mode: "wb" for a new
// file, "r+b" for an albedo file that this pass continues. Updates the
// flags and names each new albedo file in the albedo list (when open).
void Config__generateOutputFilename(const Config* config, int pass, LoopFlags* flags,
                                    FILE* albedoList, std::string* name, std::string* mode);
