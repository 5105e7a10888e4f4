// The calibrated solar spectrum as the output files print it: the "Solar
// Spectrum" line with its date, then per channel a channel line and its
// pixel lines. The extract files and the quality-assurance file take the
// same lines; the measurement spectra of the extract file share the pixel
// line.
#pragma once

#include <cstdio>

#include "calibration/detector_rows.h"
#include "calibration/run_config.h"
#include "calibration/sdr.h"
#include "product/fcd.h"
#include "support/number_text.h"
#include "support/status.h"

// The "Solar Spectrum" line with the date of the fixed data's mean sun
// reference; ERROR (line written with the placeholder) when the date has no
// text form. The configuration is not read.
FunctionStatus SFS__Write(FILE* stream, const Config* config, const FCD* fcd);

// The channel and pixel lines of the bands SDR_StartBand to SDR_EndBand of
// the solar spectrum, with its own wavelengths; the band filter plays no
// part. false, with no line of its own, at the first pixel line the stream
// refuses: each caller logs the failure as its file's.
bool SDR__writeLines(const SDR* sdr, const DetectorRows* wavelengths, FILE* stream,
                     const Config* config, const FCD* fcd);

// The same lines into an extract file; FATAL after its line when the stream
// refuses one.
FunctionStatus SDR__write(const SDR* sdr, const DetectorRows* wavelengths, FILE* stream,
                          const Config* config, const FCD* fcd);
