/*
 * Maps band numbers to detector channels and turns band and data package numbers into display
 * text. The name tables and the channel table share one band order, so a new band needs an entry
 * at the same index in each.
 */
#include "support/band.h"

#include "support/log.h"

const char* const ScienceDataStr[NUMBER_OF_BANDS] = {
    "BAND_1A", "BAND_1B",  "BAND_2A",       "BAND_2B",       "BAND_3",
    "BAND_4",  "BLIND_1A", "STRAYLIGHT_1A", "STRAYLIGHT_1B", "STRAYLIGHT_2A"};

const char* const BandStrTab[NUMBER_OF_BANDS] = {
    "Band 1a", "Band 1b",  "Band 2a",       "Band 2b",       "Band 3",
    "Band 4",  "Blind 1a", "Straylight 1a", "Straylight 1b", "Straylight 2a"};

const char* const DataPackageStr[8] = {"SCANNING", "SUN",  "LAMP",  "LED",
                                       "DARK",     "MOON", "OTHER", "UNDEFINED"};

namespace {
constexpr LogSite SCIENCE_DATA_LOG{LOG_LEVEL_0_TO_1, "ScienceData"};
// The blind and straylight bands 6 to 8 share channel 0 with bands 0 and 1, and band 9 shares
// channel 1 with bands 2 and 3.
constexpr int ChannelOfBand[NUMBER_OF_BANDS] = {0, 0, 1, 1, 2, 3, 0, 0, 0, 1};
}  // namespace

int Band2Channel(int band) {
  if (band < 0 || band >= NUMBER_OF_BANDS) {
    SCIENCE_DATA_LOG.fatal("4.1__59", KIND_NONE, "enum ScienceData_e out of range");
    terminateExecution(Log__Path());
  }
  return ChannelOfBand[band];
}

// Unlike Band2Channel, an out-of-range number is not fatal here and yields an empty string.
const char* ScienceData2Str(int band) {
  if (band < 0 || band >= NUMBER_OF_BANDS) return "";
  return ScienceDataStr[band];
}

const char* DataPackage2Str(int type) {
  if (type < 0 || type > 7) return "";
  return DataPackageStr[type];
}
