/*
 * Fills the selection part of the run configuration with defaults and prints the configuration as
 * labelled text. Filter__setDefaultValues depends on the product type for the calibration steps
 * only. Config__Show prints the selection through Filter__show first and then adds streams,
 * product data and file positions. The dumps only read the record, and a field appears in them
 * only if it has its own print statement.
 */
#include "extract/config.h"

#include <climits>

// Region corners and start and stop times are not set here, although Filter__show prints them, so
// they must get their values elsewhere before a dump.
void Filter__setDefaultValues(Config* c, int productType) {
  c->pixelFlag = 0;
  c->timeFlag = 0;
  c->regionFlag = 0;
  c->calFileFlag = 0;
  c->albedoFlag = 0;
  c->radianceJumpFlag = 0;
  // The only one of these flags that starts switched on.
  c->xCorrelationFlag = 1;
  c->hdfOutputFlag = 0;
  c->correctDegradationFlag = 0;
  c->correct_BSDF_Flag = 0;
  c->splitFlag = 0;
  c->noSunFlag = 0;
  c->infoFlag = 0;
  c->geolInfoFlag = 0;
  c->qaInfoFlag = 0;
  c->sunFlag = 0;
  c->moonFlag = 0;
  c->pixelStart = 0;
  // Together with the start at 0 this selects every pixel until a narrower range is set.
  c->pixelStop = INT_MAX;

  // All steps are switched on first and the switch then removes those the product type does not
  // use, so a new step is on for every type unless a case clears it.
  for (int& on : c->calibrationFilter) on = 1;
  switch (productType) {
    case PRODUCT_EARTHSHINE: c->calibrationFilter[CAL_BSDF] = 0; break;
    case PRODUCT_SUN:
      c->calibrationFilter[CAL_POLARIZATION] = 0;
      c->calibrationFilter[CAL_FPA] = 0;
      c->calibrationFilter[CAL_UNIT_CONVERSION] = 0;
      break;
    case PRODUCT_MOON:
      c->calibrationFilter[CAL_POLARIZATION] = 0;
      c->calibrationFilter[CAL_FPA] = 0;
      c->calibrationFilter[CAL_BSDF] = 0;
      break;
    // Any other type, such as a listing, keeps all steps on.
    default: break;
  }

  // Bands up to and including BAND_4 are selected; those after it start switched off.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) c->bandself[b] = b <= BAND_4 ? 1 : 0;
  for (int& on : c->x_filter) on = 1;
  // The pointers are overwritten, not freed, so the defaults must be set before the file names are
  // stored, or the names are lost.
  c->inputFilename = nullptr;
  c->outputFilename = nullptr;
  c->qaPixelStep = 41;
  c->qaRatioPixel = 600;
  c->qaMeanPixels = 10;
}

// Writes one line per setting in a fixed order and ignores write errors. The stream is the second
// argument here but the first in Config__Show.
void Filter__show(const Config* c, FILE* s) {
  fprintf(s, "pixelFlag              : %d\n", c->pixelFlag);
  fprintf(s, "timeFlag               : %d\n", c->timeFlag);
  fprintf(s, "regionFlag             : %d\n", c->regionFlag);
  fprintf(s, "calFileFlag            : %d\n", c->calFileFlag);
  fprintf(s, "albedoFlag             : %d\n", c->albedoFlag);
  fprintf(s, "radianceJumpFlag       : %d\n", c->radianceJumpFlag);
  fprintf(s, "xCorrelationFlag       : %d\n", c->xCorrelationFlag);
  fprintf(s, "hdfOutputFlag          : %d\n", c->hdfOutputFlag);
  fprintf(s, "correctDegradationFlag : %d\n", c->correctDegradationFlag);
  fprintf(s, "correct_BSDF_Flag : %d\n", c->correct_BSDF_Flag);
  fprintf(s, "splitFlag              : %d\n", c->splitFlag);
  fprintf(s, "noSunFlag              : %d\n", c->noSunFlag);
  fprintf(s, "sunFlag                : %d\n", c->sunFlag);
  fprintf(s, "moonFlag               : %d\n", c->moonFlag);
  fprintf(s, "infoFlag               : %d\n", c->infoFlag);
  fprintf(s, "Geol. infoFlag         : %d\n", c->geolInfoFlag);
  fprintf(s, "QA infoFlag            : %d\n", c->qaInfoFlag);
  fprintf(s, "Top left coord         : %f %f\n", static_cast<double>(c->topLeftCoord.latitude),
          static_cast<double>(c->topLeftCoord.longitude));
  fprintf(s, "Bottom right coord     : %f %f\n", static_cast<double>(c->bottomRightCoord.latitude),
          static_cast<double>(c->bottomRightCoord.longitude));
  fprintf(s, "pixelStart             : %d\n", c->pixelStart);
  fprintf(s, "pixelStop              : %d\n", c->pixelStop);
  // The time fields are printed as the signed numbers the format names.
  fprintf(s, "timeStart              : %d, %d\n", static_cast<int>(c->timeStart.days),
          static_cast<int>(c->timeStart.milliseconds));
  fprintf(s, "timeStop               : %d, %d\n", static_cast<int>(c->timeStop.days),
          static_cast<int>(c->timeStop.milliseconds));
  // A missing name drops its whole line, because passing null to %s is undefined.
  if (c->inputFilename) fprintf(s, "inputFilename      : %s\n", c->inputFilename);
  if (c->outputFilename) fprintf(s, "outputFilename     : %s\n", c->outputFilename);
  fputs("bandself         :", s);
  for (int on : c->bandself) fprintf(s, "%d, ", on);
  fputs("\n", s);
  fputs("calibrationFilter         :", s);
  // The x_filter values follow the calibration steps on the same line without a label, so the
  // length of calibrationFilter tells where they begin.
  for (int on : c->calibrationFilter) fprintf(s, "%d, ", on);
  for (int on : c->x_filter) fprintf(s, "%d, ", on);
  fputs("\n", s);
}

namespace {

// Prints only whether the stream is set, never its address, so the text does not change from run
// to run with the pointer value.
void showStream(FILE* s, const char* name, const FILE* stream) {
  fprintf(s, "%s%s\n", name, stream ? " open" : " = NULL");
}

// Prints days and then milliseconds, in the same form as the time lines of Filter__show.
void showTime(FILE* s, const char* label, UTC t) {
  fprintf(s, "%s: %d, %d\n", label, static_cast<int>(t.days), static_cast<int>(t.milliseconds));
}

// Keeps the line in the dump when a string is unset, unlike the file names in Filter__show, whose
// lines are left out.
const char* orNull(const char* text) { return text ? text : "(null)"; }

}  // namespace

void Config__Show(FILE* s, const Config* c) {
  fputs("Filter:\n", s);
  Filter__show(c, s);
  showStream(s, "Level_1_ProductStream", c->Level_1_ProductStream);
  showStream(s, "Extract_1_ProductStream", c->Extract_1_ProductStream);
  showStream(s, "Extract_1_MeanSun_ProductStream", c->Extract_1_MeanSun_ProductStream);
  fprintf(s, "SpectrumString      : %s\n", orNull(c->SpectrumString));
  fprintf(s, "ExtractFileExt      : %s\n", orNull(c->ExtractFileExt));
  fprintf(s, "PixelParString      : %s\n", orNull(c->PixelParString));
  // The cast makes the argument match %lld whatever integer type the field has; the file positions
  // below need it for the same reason.
  fprintf(s, "ProductSize         : %lld\n", static_cast<long long>(c->ProductSize));
  fprintf(s, "ProductType         : %d\n", c->ProductType);
  fprintf(s, "SDR_StartBand       : %d\n", c->SDR_StartBand);
  fprintf(s, "SDR_EndBand         : %d\n", c->SDR_EndBand);
  fprintf(s, "StartBand           : %d\n", c->StartBand);
  fprintf(s, "EndBand             : %d\n", c->EndBand);
  fprintf(s, "FirstMeasPixel      : %d\n", c->FirstMeasPixel);
  fprintf(s, "LastMeasPixel       : %d\n", c->LastMeasPixel);
  fprintf(s, "FirstMeasPixelFile  : %d\n", c->FirstMeasPixelFile);
  fprintf(s, "LastMeasPixelFile   : %d\n", c->LastMeasPixelFile);
  showTime(s, "BeginTime           ", c->BeginTime);
  showTime(s, "EndTime             ", c->EndTime);
  showTime(s, "Time first PCD      ", c->TimeFirstPCD);
  showTime(s, "Time last PCD       ", c->TimeLastPCD);
  fprintf(s, "FilePosPCD          : %lld\n", static_cast<long long>(c->FilePosPCD));
  // One line per band, with the index counted from 0 as in the array, whether or not the band is
  // selected in bandself.
  for (int i = 0; i < NUMBER_OF_BANDS; ++i)
    fprintf(s, "FilePos_SD[ %2d]    : %lld\n", i, static_cast<long long>(c->FilePos_SD[i]));
}
