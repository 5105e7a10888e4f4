// The run configuration record: what the user asked for (the option part,
// filled by the command-line parser) followed by what the driver finds out
// and opens while it works (the run part). The calibration chain reads it, so
// the type and its creation and freeing live here, below the extraction
// driver that fills it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "support/band.h"
#include "support/utc.h"

// Product types of a run: the three spectra, then the two listings, then the
// two codes that carry no work.
enum ProductType_e : int {
  PRODUCT_EARTHSHINE = 0,
  PRODUCT_SUN = 1,
  PRODUCT_MOON = 2,
  PRODUCT_INFO = 3,
  PRODUCT_GEOLOCATION = 4,
  PRODUCT_QA_LISTING = 5,
  PRODUCT_ILLEGAL = 6,
};

// Indices of the calibration switches.
enum Calibration_e : int {
  CAL_LEAKAGE = 0,
  CAL_FPA = 1,
  CAL_FIXED = 2,
  CAL_STRAYLIGHT = 3,
  CAL_NORMALIZE = 4,
  CAL_POLARIZATION = 5,
  CAL_INTENSITY = 6,
  CAL_BSDF = 7,
  CAL_UNIT_CONVERSION = 8,
  CAL_SPARE = 9,
  NUMBER_OF_CALIBRATIONS = 10,
};

constexpr int NUMBER_OF_PIXEL_KINDS = 4;

struct Coord {
  float latitude;
  float longitude;
};

struct Config {
  // Option part.
  int pixelFlag;
  int timeFlag;
  int regionFlag;
  int calFileFlag;
  int albedoFlag;
  int radianceJumpFlag;
  int xCorrelationFlag;
  int hdfOutputFlag;
  int correctDegradationFlag;
  int correct_BSDF_Flag;
  int splitFlag;
  int noSunFlag;
  int infoFlag;
  int geolInfoFlag;
  int qaInfoFlag;
  int sunFlag;
  int moonFlag;
  int pixelStart;
  int pixelStop;
  UTC timeStart;
  UTC timeStop;
  Coord topLeftCoord;
  Coord bottomRightCoord;
  int bandself[NUMBER_OF_BANDS];
  int calibrationFilter[NUMBER_OF_CALIBRATIONS];
  int x_filter[NUMBER_OF_PIXEL_KINDS];
  const char* inputFilename;   // a word of the command line, not owned
  const char* outputFilename;  // a word of the command line, not owned
  std::string degradation_par_filename;
  // Version of that file: read while the options are parsed, read again by
  // the degradation reader (the last "Version" line of the file counts) and
  // printed in every extract header.
  float degradation_par_version;
  int qaPixelStep;
  int qaRatioPixel;
  int qaMeanPixels;

  // Run part.
  FILE* Level_1_ProductStream;
  off_t ProductSize;
  FILE* Extract_1_ProductStream;
  FILE* Extract_1_MeanSun_ProductStream;
  FILE* FCD_DumpStream;
  FILE* xCD_DumpStream;
  FILE* QA_Stream;
  int SDR_StartBand;
  int SDR_EndBand;
  int StartBand;
  int EndBand;
  int FirstMeasPixel;
  int LastMeasPixel;
  int FirstMeasPixelFile;
  int LastMeasPixelFile;
  // File positions are 64-bit: a product may exceed 2 GiB.
  off_t FilePos_SD[NUMBER_OF_BANDS];
  off_t FilePosPCD;
  int RecordSizePCD;
  UTC BeginTime;
  UTC EndTime;
  UTC TimeFirstPCD;
  UTC TimeLastPCD;
  int ProductType;
  const char* SpectrumString;
  const char* ExtractFileExt;
  const char* PixelParString;
};

// A new configuration: every number zero, every text and stream none; null
// when no memory can be had.
Config* Config__new();
void Config__delete(Config* config);

// Sets the calibration switches from calibration letters ("LAFSNPBIU", either
// case); 1 when letters is a valid set for productType (P only for
// earthshine, B only for sun), 0 otherwise.
int Filter__setCalibration(Config* config, const char* letters, int productType);

struct ConfigDeleter {
  void operator()(Config* config) const { Config__delete(config); }
};
// A configuration that frees itself when it goes.
using ConfigPtr = std::unique_ptr<Config, ConfigDeleter>;
