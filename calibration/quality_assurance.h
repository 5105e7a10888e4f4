// The quality-assurance file written with -q instead of extract files.
#pragma once

#include <cstdio>

#include "product/fcd.h"

// The table of the first and last wavelength of every channel, one line per
// spectral calibration set of the product.
void QA__WriteSpectral(FILE* stream, const FCD* fcd);
