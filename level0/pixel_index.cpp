/*
 * Turns the configured limits and the two split pixels into one inclusive pixel range per band,
 * checks the ranges, and later moves the splits. Initialization must succeed before an update,
 * because the update tests new splits against the ranges already in the index. The two treat
 * failure differently: initialization stores first and checks afterwards, while an update checks
 * first and stores only when both splits pass.
 */
#include "level0/pixel_index.h"

#include "support/log.h"
#include "support/text.h"

namespace {
constexpr LogSite PIXEL_INDEX_LOG{LOG_LEVEL_0_TO_1, "PixelIndex"};
constexpr char CHECK_INITIALIZATION[] = "Check the initialization file";
constexpr int LAST_PIXEL = PIXELS_PER_CHANNEL - 1;

// Takes int so that N2 + 1 can be computed without overflow. A split of 32767 would give 32768,
// which narrows to -32768 and is then caught by the check for negative pixels.
PixelRange rangeOf(int first, int last) {
  return {static_cast<int16_t>(first), static_cast<int16_t>(last)};
}
}  // namespace

FunctionStatus PixelIndex__initialize(PixelIndex* index, int16_t N1, int16_t N2,
                                      const int16_t bandLimits[8], const int16_t blindLimits[2],
                                      const int16_t strayLimits[6]) {
  // The ranges are stored before they are checked, so after FATAL the index holds the rejected
  // values and must not be used.
  PixelRange* band = index->Band;
  band[BAND_1A] = rangeOf(bandLimits[0], N2);
  // Band 1b starts one pixel after the split, so with N2 = 600 band 1a ends at 600 and 1b starts
  // at 601, without gap or overlap. N1 does the same for 2a and 2b.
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
  // The checks do not exclude each other, so one band can log more than one line. The same k
  // indexes names and ranges, which must therefore keep the same order.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
    const char* word = ScienceDataStr[k];
    const int first = band[k].FirstPixel, last = band[k].LastPixel;
    if (first < 0) {
      PIXEL_INDEX_LOG.fatal("4.1__96", KIND_RANGE_CHECK,
                            strfmt("of pixel index in %s [%d ..]", word, first),
                            CHECK_INITIALIZATION);
      status = FATAL;
    }
    if (last > LAST_PIXEL) {
      PIXEL_INDEX_LOG.fatal("4.1__106", KIND_RANGE_CHECK,
                            strfmt("of pixel index in %s [.. %d]", word, last),
                            CHECK_INITIALIZATION);
      status = FATAL;
    }
    // A range of a single pixel passes. A split below the first pixel of 1a or 2a shows up here as
    // a reversed range.
    if (first > last) {
      PIXEL_INDEX_LOG.fatal("4.1__117", KIND_RANGE_CHECK,
                            strfmt("of pixel index in %s [%d %d]", word, first, last),
                            CHECK_INITIALIZATION);
      status = FATAL;
    }
  }

  // Along channel 0: Blind 1a, Straylight 1a, Band 1a, Band 1b, Straylight
  // 1b; along channel 1: Straylight 2a, Band 2a, Band 2b.
  struct Order {
    // The later range must start after the earlier one ends. The pairs 1a/1b and 2a/2b are not in
    // the table, since their common split already makes them adjacent.
    ScienceData_e later, earlier;
    const char* messageId;
  };
  const Order orders[] = {
      {STRAYLIGHT_1A, BLIND_1A, "4.1__129"},
      {BAND_1A, STRAYLIGHT_1A, "4.1__140"},
      {STRAYLIGHT_1B, BAND_1B, "4.1__151"},
      {BAND_2A, STRAYLIGHT_2A, "4.1__162"},
  };
  for (const Order& o : orders) {
    // Gaps are allowed, a shared pixel is not: if the earlier range ends at 50, a start at 50
    // fails and 51 passes.
    if (band[o.later].FirstPixel <= band[o.earlier].LastPixel) {
      PIXEL_INDEX_LOG.fatal(
          o.messageId, KIND_RANGE_CHECK,
          strfmt("of pixel index in %s [%d ..] and %s [.. %d]", ScienceDataStr[o.later],
                 band[o.later].FirstPixel, ScienceDataStr[o.earlier], band[o.earlier].LastPixel),
          CHECK_INITIALIZATION);
      status = FATAL;
    }
  }
  return status;
}

FunctionStatus PixelIndex__update(PixelIndex* index, int16_t N1, int16_t N2) {
  constexpr char ACTION[] = "Check the initialization file and/or the RawDataPackage";
  PixelRange* band = index->Band;
  FunctionStatus status = SUCCESS;
  // The outer ends of the two bands are compared, and an update never moves those. Repeated
  // updates are thus all measured against the same limits.
  if (N2 < band[BAND_1A].FirstPixel || N2 > band[BAND_1B].LastPixel) {
    PIXEL_INDEX_LOG.fatal("4.1__205", KIND_RANGE_CHECK,
                          strfmt("of N2 (%d) in CHANNEL I [%d %d]", N2, band[BAND_1A].FirstPixel,
                                 band[BAND_1B].LastPixel),
                          ACTION);
    status = FATAL;
  }
  if (N1 < band[BAND_2A].FirstPixel || N1 > band[BAND_2B].LastPixel) {
    PIXEL_INDEX_LOG.fatal("4.1__214", KIND_RANGE_CHECK,
                          strfmt("of N1 (%d) in CHANNEL II [%d %d]", N1, band[BAND_2A].FirstPixel,
                                 band[BAND_2B].LastPixel),
                          ACTION);
    status = FATAL;
  }
  // Returning only now lets both splits be logged, and still comes before the first store, so the
  // index never gets one new split without the other.
  if (status != SUCCESS) return status;
  // With 1a at 100 to 500 and 1b at 501 to 800, N2 = 600 gives 100 to 600 and 601 to 800.
  band[BAND_1A].LastPixel = N2;
  band[BAND_1B].FirstPixel = static_cast<int16_t>(N2 + 1);
  band[BAND_2A].LastPixel = N1;
  band[BAND_2B].FirstPixel = static_cast<int16_t>(N1 + 1);
  return SUCCESS;
}

void PixelIndex__show(const PixelIndex* index, FILE* stream) {
  fprintf(stream, "Pixel Index\n");
  for (int i = 0; i < NUMBER_OF_BANDS; ++i)
    fprintf(stream, "ScienceData: %3d, First Pixel: %5d, Last Pixel: %5d\n", i,
            index->Band[i].FirstPixel, index->Band[i].LastPixel);
}
