// The quality-assurance file written with -q instead of extract files: the
// wavelength table, the solar spectrum of each pass in the lines of the
// extract file, the table heading and one table line per sampled
// earthshine measurement.
#pragma once

#include <cstdio>

#include "calibration/chain_state.h"
#include "calibration/detector_rows.h"
#include "calibration/edr.h"
#include "calibration/run_config.h"
#include "calibration/sdr.h"
#include "product/fcd.h"
#include "support/status.h"

// The table of the first and last wavelength of every channel, one line per
// spectral calibration set of the product.
void QA__WriteSpectral(FILE* stream, const FCD* fcd);

// The solar spectrum of a pass, in the lines of the extract file, and after
// the first pass's spectrum the table heading. FATAL when the stream refuses
// a pixel line.
FunctionStatus QA__WriteSun(const Config* config, const FCD* fcd, const SDR* sdr,
                            const DetectorRows* wavelengths, ChainState* state);

// The heading of the table lines into the file, the first time it is called
// in the run (state->QA_HeaderWritten); later calls write nothing.
void QA__writeHeading(const Config* config, ChainState* state);

// The first part of the measurement's table line, taken from its signal
// after the normalisation: its number and the mean signal at the start of
// bands 1a, 2a, 3 and 4. It replaces whatever the run had pending; a
// measurement that fails the gate leaves nothing pending and writes nothing.
// A band shorter than the number of averaged pixels shortens that number in
// config for the rest of the run. FATAL when the file is not open.
FunctionStatus QA__writeLeakage(Config* config, const EDR* edr, const FCD* fcd, ChainState* state);

// The table line of the calibrated measurement, written whole: the pending
// first part of the same measurement, the polarisation ratios and the PMD
// ratios. Nothing is written unless that first part is pending and the
// gate passes again; the pending part is used up either way. FATAL when the
// file is not open.
FunctionStatus QA__writeEDR(const Config* config, const EDR* edr, ChainState* state);
