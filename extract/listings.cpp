/*
 * Writes two plain-text listings of a Level 1 product to a caller's stream: one of product
 * identification, time coverage and record counts, the other of the state vector and the
 * geolocation of the selected measurements. Header data comes from structures already in memory,
 * while time ranges and geolocation records are read from the product stream during the listing.
 * Both listings share one error scheme: a time that cannot be converted is logged and remembered
 * as ERROR, while a failed read or write returns FATAL at once. Output is flushed before the
 * result is returned, so buffered text that cannot be written also counts as a failure.
 */
#include "extract/listings.h"

#include <sys/types.h>

#include "extract/extract_file.h"
#include "extract/selection.h"
#include "product/level_1_product.h"
#include "product/measurement.h"
#include "product/pir_fsr1.h"
#include "product/pixel_par.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"

namespace {

// The listings write under two systems.
constexpr LogSite CONFIG_LOG{LOG_LEVEL_0_TO_1, "Config"};
// Used for failures while reading measurement records or writing their lines; the plain variant
// above reports times that cannot be converted.
constexpr LogSite CONFIG_EXTRACT_LOG{LOG_EXTRACT_DATA, "Config"};
constexpr LogSite LEVEL_1_PRODUCT_LOG{LOG_LEVEL_0_TO_1, "Level_1_Product"};
constexpr LogSite LEVEL_1_PRODUCT_EXTRACT_LOG{LOG_EXTRACT_DATA, "Level_1_Product"};

// Whether everything written to out so far has reached it.
bool flushed(FILE* out) { return fflush(out) == 0 && !ferror(out); }

// The headings and lines of one region in the listing.
struct RegionText {
  const char* name;  // in the headings
  const char* countHeading;
  // Log identifier and text for a failed read of the region's time range.
  const char* rangeId;
  const char* rangeText;
  // Log identifiers for a first or last time that cannot be converted, kept apart so that the log
  // tells which end failed.
  const char* firstId;
  const char* lastId;
};

// Temporal coverage (when the region holds records) and record count of one
// region.
FunctionStatus showRegion(const ProductRegion& r, const RegionText& t, FILE* out,
                          FILE* productStream, int convert, FunctionStatus* status) {
  // An empty region has no first or last record to read, so its coverage is left out, but its
  // count is still printed as 0.
  if (r.count >= 1) {
    UTC first, last;
    if (PCD__getTimeRange(productStream, r.readTime, r.start, r.count, r.recordSize, &first, &last,
                          convert) != SUCCESS) {
      // Text already written for earlier regions stays in the output; only the rest of the listing
      // is dropped.
      LEVEL_1_PRODUCT_EXTRACT_LOG.fatal(t.rangeId, KIND_READ, t.rangeText);
      return FATAL;
    }
    // The first measurement began 1.5 s before its time stamp.
    UTC begin;
    // Only the start is shifted: a first stamp of 10:00:00.000 gives a coverage start of
    // 09:59:58.500, while the last stamp is printed as it is.
    UTC_Sub(first, UTC{0, 1500}, &begin);
    char beginText[UTC_TEXT_SIZE], lastText[UTC_TEXT_SIZE];
    // A failed conversion goes into the caller's status and not into the return value, so the
    // coverage lines and the remaining regions are still printed.
    if (!UTC__timeText(begin, beginText, MissingTimeText::Empty)) {
      LEVEL_1_PRODUCT_LOG.error(t.firstId, KIND_NONE,
                                "convert UTC date of the first measurement pixel");
      *status = ERROR;
    }
    if (!UTC__timeText(last, lastText, MissingTimeText::Empty)) {
      LEVEL_1_PRODUCT_LOG.error(t.lastId, KIND_NONE,
                                "convert UTC date of the last measurement pixel");
      *status = ERROR;
    }
    fprintf(out, "Temporal Coverage %s\n", t.name);
    fprintf(out, "%s to %s\n\n", beginText, lastText);
  }
  fprintf(out, "%s\n", t.countHeading);
  fprintf(out, "%1d\n\n", r.count);
  return SUCCESS;
}

}  // namespace

// Prints from the general to the particular: identifiers, versions, time correlation, then the
// three regions and the band totals. The status collects ERROR along the way and is returned only
// at the end, whereas FATAL leaves immediately.
FunctionStatus Level_1_Product__showExtractInfo(const Level_1_Product* product, FILE* out,
                                                FILE* productStream, int convert) {
  FunctionStatus status = SUCCESS;
  const SPH1& sph = product->SPH1;

  fprintf(out, "\nProduct Identifier Record\n");
  if (PIR__writeExtractLevel_1_Product(product->PIR, out) != SUCCESS) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__190", KIND_WRITE, "PIR in extract level 1 product");
    return FATAL;
  }
  fprintf(out, "\nInput Data Reference\n");
  // The references lie back to back in one buffer, PIR_SIZE bytes each, so reference 2 starts at
  // byte 2 * PIR_SIZE.
  for (int i = 0; i < sph.Nref; ++i) {
    if (PIR__writeExtractLevel_1_Product(sph.InputDataReference + PIR_SIZE * i, out) != SUCCESS) {
      LEVEL_1_PRODUCT_LOG.fatal("5.2__206", KIND_WRITE, "PIR of SPH1 in extract level 1 product");
      return FATAL;
    }
  }
  fprintf(out, "\nTARN Software Version, Level 0 to 1 Processing\n");
  // Written by field size, not as a string, so the field needs no terminating zero and its full
  // width is output.
  fwrite(sph.SoftwareVersion, 1, sizeof sph.SoftwareVersion, out);
  fprintf(out, "\n\n");
  fprintf(out, "Key Data Calibration Data Version\n");
  fwrite(sph.KeyDataDataVersion, 1, sizeof sph.KeyDataDataVersion, out);
  fprintf(out, "\n\n");
  fprintf(out, "Product Format Version\n %hd\n\n", sph.ProductFormatVersion);

  char corText[UTC_TEXT_SIZE];
  if (!UTC__timeText(sph.TimeCor.UTC, corText, MissingTimeText::Empty)) {
    LEVEL_1_PRODUCT_LOG.error("5.2__245", KIND_NONE,
                              "convert UTC date of Time correlation into ASCII string");
    status = ERROR;
  }
  fprintf(out, "Time Correlation Information: Orbit Number, UTC Date, Satellite Binary Counter\n");
  // Zero padding keeps the columns fixed: orbit 1234 is printed as 01234.
  fprintf(out, "%05u %s %09u\n\n", sph.TimeCor.OrbitNumber, corText, sph.TimeCor.SBT);

  const FSR1& fsr = product->FSR1;
  // Earthshine, sun and moon, in the order of their product types.
  const RegionText texts[3] = {
      {"Earth", "Number of Earthshine Measurement Pixels", "5.2__271",
       "time range of PCD from Level 1 Product file", "5.2__286", "5.2__294"},
      {"Sun", "Number of Sun Measurements", "5.2__320",
       "time range of SCD from Level 1 Product file", "5.2__335", "5.2__343"},
      {"Moon", "Number of Moon Measurements", "5.2__370",
       "time range of MCD from Level 1 Product file", "5.2__385", "5.2__393"},
  };
  // The type number selects both the region and its texts, so the table above must keep the order
  // of the product types.
  for (int type = 0; type < 3; ++type)
    if (showRegion(Level_1_Product__region(&fsr, type), texts[type], out, productStream, convert,
                   &status) != SUCCESS)
      return FATAL;

  fprintf(out,
          "Total Number of Data Records per Band (Band 1a to 4, Blind, Straylight 1a to 2a)\n");
  // Each count is left-aligned in seven places plus a space, so 1234 is followed by four spaces
  // and the next column starts eight places on.
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) fprintf(out, "%-7d ", fsr.NoOfBDR_Rec[b]);
  fprintf(out, "\n\n");
  // A listing that did not reach its destination fails the run.
  if (!flushed(out)) return FATAL;
  return status;
}

// Writes the state vector first, then goes through the selected measurements one record at a time,
// so memory use does not grow with the selection.
FunctionStatus Config__extractGLRInfoShow(FILE* out, const Config* config, const SPH1* sph1,
                                          int productType, int convert) {
  FunctionStatus status = SUCCESS;
  const StateVectorC& sv = sph1->TYR_PropagatorState.StateVectorC;
  fprintf(
      out,
      "State Vector:  Date,  Orbit  Number,  Position  Vectors  (X,  Y,  Z),  Velocity  Vector  "
      "(dx/dt, dy/dt, dz/dt)\n");
  char text[UTC_TEXT_SIZE];
  // The state vector line is printed even when its time has no text form; the ERROR set here then
  // decides whether the loop below runs.
  if (!UTC__timeText(sv.UTC, text, MissingTimeText::Empty)) {
    CONFIG_LOG.error("5.7__2366", KIND_NONE,
                     "error converting UTC time of TYR_PropagatorState to ASCII");
    status = ERROR;
  }
  fprintf(out, "%16s  %05u  %12.6f  %12.6f  %12.6f  %12.6f  %12.6f  %12.6f\n", text, sv.OrbitNumber,
          sv.Position[0], sv.Position[1], sv.Position[2], sv.Velocity[0], sv.Velocity[1],
          sv.Velocity[2]);
  fprintf(out, "\n");
  fprintf(
      out,
      "Geolocation Information: SubsetCounter, 4 Corner and Center Coordinates (Lat., Long.)\n");

  // Both ends are included: first 3 and last 5 read three records. An ERROR from the state
  // vector's time keeps the loop from starting, so no geolocation lines follow it.
  for (int i = config->FirstMeasPixel;
       i <= config->LastMeasPixel && (status == SUCCESS || status == WARNING); ++i) {
    PixelPar p;
    const off_t pos = FSR1__RecordPos(config->FilePosPCD, config->RecordSizePCD, i);
    if (PixelPar__Get(config->Level_1_ProductStream, pos, config->RecordSizePCD, sph1,
                      static_cast<unsigned>(productType), i, &p, convert) != SUCCESS) {
      CONFIG_EXTRACT_LOG.fatal("5.7__2401", KIND_READ, "PCD from level 1 product file");
      return FATAL;
    }
    // Sun and moon records are read as well but give no line; a failed read among them still ends
    // the listing.
    if (productType == PRODUCT_EARTHSHINE) {
      const LatLong* c = p.GeolocationC.CornerCoord;
      // The kind is printed as read, whatever its value.
      fprintf(out, "%1d %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n",
              p.AuxiliaryParameter.SubsetCounter, c[0].Latitude, c[0].Longitude, c[1].Latitude,
              c[1].Longitude, c[2].Latitude, c[2].Longitude, c[3].Latitude, c[3].Longitude,
              c[4].Latitude, c[4].Longitude);
    }
    // Testing after each measurement ends a long listing soon after the stream reports a write
    // error, instead of reading the rest of the selection for nothing.
    if (ferror(out)) {
      CONFIG_EXTRACT_LOG.fatal("5.7__2440", KIND_WRITE, "Geolocation record");
      return FATAL;
    }
  }
  // The lines still in the buffer are written errors too.
  if (!flushed(out)) {
    CONFIG_EXTRACT_LOG.fatal("5.7__2440", KIND_WRITE, "Geolocation record");
    return FATAL;
  }
  return status;
}
