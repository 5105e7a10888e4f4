// The calibrated solar spectrum as the extract file (and the
// quality-assurance file) prints it: per channel a channel line and its pixel
// lines.
#pragma once

#include <cstdio>

#include "calibration/chain_state.h"
#include "calibration/detector_rows.h"
#include "calibration/run_config.h"
#include "calibration/sdr.h"
#include "product/fcd.h"
#include "support/status.h"

// The bands SDR_StartBand to SDR_EndBand of the solar spectrum, with its own
// wavelengths; the band filter plays no part.
FunctionStatus SDR__write(const SDR* sdr, const DetectorRows* wavelengths, FILE* stream,
                          const Config* config, const FCD* fcd);

// The solar spectrum of a pass into the quality-assurance file, in the lines
// of the extract file, and after the first pass's spectrum the table heading.
// FATAL when the stream refuses a pixel line.
FunctionStatus QA__WriteSun(const Config* config, const FCD* fcd, const SDR* sdr,
                            const DetectorRows* wavelengths, ChainState* state);
