/*
 * Loads a sun reference spectrum into the caller's array, swaps it to host byte order in place
 * when asked, and prints it with one row per pixel and one column per channel.
 */
#include "level0/sun_reference.h"

#include "product/read_cursor.h"
#include "support/codec.h"
#include "support/log.h"

using namespace product_io;

namespace {
constexpr LogSite SUN_REFERENCE_LOG{LOG_LEVEL_0_TO_1, "SunReference"};
}

FunctionStatus SunReference__read(float* values, FILE* stream, int convert) {
  if (!ReadCursor(stream)
           .read(values, SUN_REFERENCE_SIZE)
           .complete(SUN_REFERENCE_SIZE, SUN_REFERENCE_LOG, "5.1__102", "SunReference Spectrum"))
    return FATAL;
  if (convert) SunReference__Sun2Host(values);
  return SUCCESS;
}

void SunReference__Sun2Host(float* values) {
  for (int i = 0; i < DETECTOR_PIXELS; ++i) Sun2Host(values[i]);
}

void SunReference__show(const float* values, FILE* stream) {
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) {
    fprintf(stream, "%4d", i);
    // The channels lie one after the other, so pixel 5 of channel 2 is values[2053].
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
      fprintf(stream, "\t%f", values[c * PIXELS_PER_CHANNEL + i]);
    fprintf(stream, "\n");
  }
}
