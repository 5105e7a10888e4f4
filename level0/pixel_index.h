// Pixel index: the first and last detector pixel of each of the ten bands,
// built from configured band limits and the two split pixels of channels 0
// and 1, and checked for consistency.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/band.h"
#include "support/status.h"

struct PixelRange {
  int16_t FirstPixel;
  int16_t LastPixel;
};

// One range per band in ScienceData_e order; pixels within the band's channel.
struct PixelIndex {
  PixelRange Band[NUMBER_OF_BANDS];
};

// bandLimits: first of 1a, last of 1b, first of 2a, last of 2b, then first
// and last of bands 3 and 4; blindLimits: Blind 1a; strayLimits: Straylight
// 1a, 1b, 2a. N2 splits channel 0 between bands 1a and 1b, N1 channel 1
// between 2a and 2b. Every failed check is logged, not only the first.
FunctionStatus PixelIndex__initialize(PixelIndex* index, int16_t N1, int16_t N2,
                                      const int16_t bandLimits[8], const int16_t blindLimits[2],
                                      const int16_t strayLimits[6]);
// Moves the splits; the index is left unchanged unless both lie in their channel's bands.
FunctionStatus PixelIndex__update(PixelIndex* index, int16_t N1, int16_t N2);
void PixelIndex__show(const PixelIndex* index, FILE* stream);
