// The two listing modes: product information (-i) and geolocation (-g),
// written to standard output instead of extracted spectra.
#pragma once

#include <cstdio>

#include "extract/config.h"
#include "product/level_1_product.h"
#include "product/sph1.h"
#include "support/status.h"

// ERROR when a time had no text form (the listing is complete), FATAL when
// the listing stopped.
FunctionStatus Level_1_Product__showExtractInfo(const Level_1_Product* product, FILE* out,
                                                FILE* productStream, int convert);
// The state vector and one line per selected earthshine measurement.
FunctionStatus Config__extractGLRInfoShow(FILE* out, const Config* config, const SPH1* sph1,
                                          int productType, int convert);
