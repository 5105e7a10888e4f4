// Band enumeration, its name tables and the band-to-channel map.
#pragma once

// The values serve as indices into the name tables and the channel map, so a new band needs an
// entry in each.
enum ScienceData_e : int {
  BAND_1A = 0,
  BAND_1B = 1,
  BAND_2A = 2,
  BAND_2B = 3,
  BAND_3 = 4,
  BAND_4 = 5,
  BLIND_1A = 6,
  STRAYLIGHT_1A = 7,
  STRAYLIGHT_1B = 8,
  STRAYLIGHT_2A = 9,
};

// Must be kept equal to the number of enumerators by hand.
constexpr int NUMBER_OF_BANDS = 10;
constexpr int NUMBER_OF_CHANNELS = 4;
constexpr int PIXELS_PER_CHANNEL = 1024;
// 4 * 1024 = 4096.
constexpr int DETECTOR_PIXELS = NUMBER_OF_CHANNELS * PIXELS_PER_CHANNEL;

extern const char* const ScienceDataStr[NUMBER_OF_BANDS];
extern const char* const BandStrTab[NUMBER_OF_BANDS];
extern const char* const DataPackageStr[8];

int Band2Channel(int band);
const char* ScienceData2Str(int band);
const char* DataPackage2Str(int type);
