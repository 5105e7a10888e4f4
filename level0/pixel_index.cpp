/*
 * Builds the table of first and last pixels per band from configured limits and two split pixels,
 * and later moves those splits. Initialization fills the whole table first and then checks it, so
 * a FATAL result leaves the rejected values in place. An update relies on the outer limits set by
 * initialization and checks before it writes. Both ends of a range belong to the band.
 */
#include "level0/pixel_index.h"

#include "support/log.h"
#include "support/text.h"

namespace {
constexpr char MODULE[] = "PixelIndex";
// Pixels count from 0 within a channel, so the highest valid index is one below the channel's
// size.
constexpr int LAST_PIXEL = PIXELS_PER_CHANNEL - 1;

void rangeError(const char* messageId, const char* action, const std::string& description) {
  Log__Msg(LOG_LEVEL_0_TO_1, MODULE, messageId, FATAL, KIND_RANGE_CHECK, description, action);
}

// Shorter form for initialization, where the limits come from configuration; the update passes its
// own action text.
void rangeError(const char* messageId, const std::string& description) {
  rangeError(messageId, "Check the initialization file", description);
}

// Takes int because a split plus one is computed as int. A split of 32767 would give 32768, which
// wraps to -32768 here and is then caught by the check for negative pixels.
PixelRange rangeOf(int first, int last) {
  return {static_cast<int16_t>(first), static_cast<int16_t>(last)};
}
}  // namespace

FunctionStatus PixelIndex__initialize(PixelIndex* index, int16_t N1, int16_t N2, const int16_t bandLimits[8],
                                      const int16_t blindLimits[2], const int16_t strayLimits[6]) {
  PixelRange* band = index->Band;
  // A split is the last pixel of the lower band: N2 = 600 ends band 1a at 600 and starts band 1b
  // at 601, so the two can neither overlap nor leave a gap.
  band[BAND_1A] = rangeOf(bandLimits[0], N2);
  band[BAND_1B] = rangeOf(N2 + 1, bandLimits[1]);
  band[BAND_2A] = rangeOf(bandLimits[2], N1);
  band[BAND_2B] = rangeOf(N1 + 1, bandLimits[3]);
  band[BAND_3] = rangeOf(bandLimits[4], bandLimits[5]);
  band[BAND_4] = rangeOf(bandLimits[6], bandLimits[7]);
  band[BLIND_1A] = rangeOf(blindLimits[0], blindLimits[1]);
  band[STRAYLIGHT_1A] = rangeOf(strayLimits[0], strayLimits[1]);
  band[STRAYLIGHT_1B] = rangeOf(strayLimits[2], strayLimits[3]);
  band[STRAYLIGHT_2A] = rangeOf(strayLimits[4], strayLimits[5]);

  FunctionStatus status = SUCCESS;
  // The three tests are independent, so one band can log several lines: a range of -1 to -5 fails
  // both the first and the third.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
    const char* word = ScienceDataStr[k];
    const int first = band[k].FirstPixel, last = band[k].LastPixel;
    if (first < 0) {
      rangeError("4.1__96", strfmt("of pixel index in %s [%d ..]", word, first));
      status = FATAL;
    }
    if (last > LAST_PIXEL) {
      rangeError("4.1__106", strfmt("of pixel index in %s [.. %d]", word, last));
      status = FATAL;
    }
    // Equal ends are allowed and mean one pixel. A split on the last pixel of band 1b or 2b leaves
    // that band empty, with first one above last, and is reported here.
    if (first > last) {
      rangeError("4.1__117", strfmt("of pixel index in %s [%d %d]", word, first, last));
      status = FATAL;
    }
  }

  // Along channel 0: Blind 1a, Straylight 1a, Band 1a, Band 1b, Straylight
  // 1b; along channel 1: Straylight 2a, Band 2a, Band 2b.
  struct Order {
    ScienceData_e later, earlier;
    const char* messageId;
  };
  // Bands that share a split are missing from this table because their order follows from the way
  // they were built.
  const Order orders[] = {
      {STRAYLIGHT_1A, BLIND_1A, "4.1__129"},
      {BAND_1A, STRAYLIGHT_1A, "4.1__140"},
      {STRAYLIGHT_1B, BAND_1B, "4.1__151"},
      {BAND_2A, STRAYLIGHT_2A, "4.1__162"},
  };
  for (const Order& o : orders) {
    // Equality is an overlap, as both ends are inclusive: if the earlier band ends at 10, the
    // later one must start at 11 or above.
    if (band[o.later].FirstPixel <= band[o.earlier].LastPixel) {
      rangeError(o.messageId, strfmt("of pixel index in %s [%d ..] and %s [.. %d]", ScienceDataStr[o.later],
                                     band[o.later].FirstPixel, ScienceDataStr[o.earlier],
                                     band[o.earlier].LastPixel));
      status = FATAL;
    }
  }
  return status;
}

// Needs an initialized index. The limits tested, the first pixel of the lower band and the last of
// the upper, are not moved by an update, so splits can be shifted repeatedly in either direction.
FunctionStatus PixelIndex__update(PixelIndex* index, int16_t N1, int16_t N2) {
  constexpr char ACTION[] = "Check the initialization file and/or the RawDataPackage";
  PixelRange* band = index->Band;
  FunctionStatus status = SUCCESS;
  if (N2 < band[BAND_1A].FirstPixel || N2 > band[BAND_1B].LastPixel) {
    rangeError("4.1__205", ACTION,
               strfmt("of N2 (%d) in CHANNEL I [%d %d]", N2, band[BAND_1A].FirstPixel, band[BAND_1B].LastPixel));
    status = FATAL;
  }
  if (N1 < band[BAND_2A].FirstPixel || N1 > band[BAND_2B].LastPixel) {
    rangeError("4.1__214", ACTION,
               strfmt("of N1 (%d) in CHANNEL II [%d %d]", N1, band[BAND_2A].FirstPixel, band[BAND_2B].LastPixel));
    status = FATAL;
  }
  // Writing waits until both splits have passed, so a bad N1 also holds back a good N2.
  if (status != SUCCESS) return status;
  band[BAND_1A].LastPixel = N2;
  band[BAND_1B].FirstPixel = static_cast<int16_t>(N2 + 1);
  band[BAND_2A].LastPixel = N1;
  band[BAND_2B].FirstPixel = static_cast<int16_t>(N1 + 1);
  return SUCCESS;
}

void PixelIndex__show(const PixelIndex* index, FILE* stream) {
  fprintf(stream, "Pixel Index\n");
  for (int i = 0; i < NUMBER_OF_BANDS; ++i)
    fprintf(stream, "ScienceData: %3d, First Pixel: %5d, Last Pixel: %5d\n", i, index->Band[i].FirstPixel,
            index->Band[i].LastPixel);
}
