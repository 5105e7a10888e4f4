// The writers of the extract file: the product identification line, the
// orbit block, the group line with its rewrite and the measurement blocks.
// The extract header is in extract_header.h; the solar spectrum's lines,
// which the quality-assurance file shares, and the pixel line are in
// calibration/solar_lines.h.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "calibration/chain_state.h"
#include "calibration/detector_rows.h"
#include "calibration/edr.h"
#include "calibration/run_config.h"
#include "calibration/solar_lines.h"
#include "product/fcd.h"
#include "product/grids.h"
#include "product/measurement.h"
#include "product/pixel_par.h"
#include "product/sph1.h"
#include "support/status.h"

// The group line of the current pass of the extraction loop: where it stands
// in the extract stream, how wide its first count was, and the parameter
// blocks written since the pass began. The loop owns one per pass.
struct GroupLine {
  bool written;    // a group line was written in this pass
  off_t position;  // where it starts; -1 when the stream has no position
  int firstCount;  // the count the first line printed
  int width;       // its number of characters, at least 4
  int blocks;      // parameter blocks written in this pass, history blocks included
};

// The state at the start of a pass: no line, nothing written.
void GroupLine__reset(GroupLine* line);

// The product identification line: the 38 characters unchanged and a line
// break.
FunctionStatus PIR__writeExtractLevel_1_Product(const char* pir, FILE* stream);

// The orbit block of the specific product header's propagator state.
FunctionStatus SPH1__showTYRInformation(const SPH1* sph1, FILE* stream);

// The group line of the pass into the extract stream. final 0 writes it and
// records where; final 1 rewrites it in place with the count of blocks
// written. A pass without a group line is left alone by final 1.
FunctionStatus EPS__Write(const Config* config, const EDR* edr, int final, GroupLine* line);

// The blocks of one processed measurement whose ground-pixel kind passes the
// -x filter, each parameter block counted in line; in the quality-assurance
// mode its table line instead, with the run's chain state.
FunctionStatus EDR__write(const EDR* edr, const Grids* grids, const Config* config, const FCD* fcd,
                          GroupLine* line, ChainState* state);

// The history blocks (split modes) and the measurement's parameter and PMD
// blocks.
FunctionStatus WriteAllSpectrumParameter(const Config* config, const EDR* edr, GroupLine* line);

// A parameter block followed by the PMD block.
FunctionStatus WriteSpectrumParameter(FILE* stream, int productType, const PixelPar* par,
                                      int bandCount, const int16_t pmdFlags[NUMBER_OF_PMDS]);

// The parameter block alone; ERROR when a sun or moon time has no text form
// (block written with the placeholder).
FunctionStatus WriteSpectrumParameterSplit(FILE* stream, int productType, const PixelPar* par,
                                           int bandCount);

// The seven geolocation lines; ERROR when the time has no text form.
FunctionStatus GeolocationC__write(const GeolocationC* geo, FILE* stream);

// The band lines and pixel lines of one measurement.
FunctionStatus WriteSpectrum(const Config* config, const Grids* grids, const FCD* fcd,
                             const EDR* edr);

// One band line.
FunctionStatus WriteBandParameter(FILE* stream, int band, const Band* record, short pixelCount,
                                  float firstWavelength, float lastWavelength,
                                  int reflectivityResult, double spectralError);
