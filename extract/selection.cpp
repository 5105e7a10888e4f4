/*
 * Works out which records of the product a run extracts, leaving an inclusive range of indices
 * from 0 and its begin and end times in the Config. Config__init drives it: it sets the names and
 * file positions for the product type, reads the first and last record times, selects by time or
 * by pixel number, and last narrows the range by the rectangle. For albedo output of earthshine
 * data the range is also moved to records where the selected bands are complete. Records are read
 * through the caller's callback, except in the band search, which reads earthshine records
 * directly.
 */
#include "extract/selection.h"

#include <cmath>
#include <cstring>

#include "product/pir_fsr1.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"

namespace {

constexpr LogSite CONFIG_LOG{LOG_EXTRACT_DATA, "Config"};
constexpr LogSite PCD_LOG{LOG_EXTRACT_DATA, "PCD"};

// The record time in deciseconds, for the index estimate.
double deciseconds(UTC utc) {
  // A day has 864000 deciseconds, and 100 milliseconds make one.
  return static_cast<double>(utc.days) * 864000.0 + static_cast<double>(utc.milliseconds) / 100.0;
}

// An index estimate clamped to the region's records before it becomes an
// integer: times of a damaged product could put it far outside any int.
int clampedIndex(double estimate, int count) {
  const double last = static_cast<double>(count - 1);
  // Written as a negated comparison so that a not-a-number estimate ends here too, before the
  // conversion to int, which would be undefined for it.
  if (!(estimate > 0.0)) return 0;  // negative, or not a number
  if (estimate > last) return count - 1;
  return static_cast<int>(std::trunc(estimate));
}

off_t recordPos(off_t regionStart, int32_t recordSize, long index) {
  return FSR1__RecordPos(regionStart, recordSize, index);
}

// record may be null when only the time is wanted; the rectangle search is the one caller here
// that passes one.
FunctionStatus readRecordTime(const Config* config, ReadTimeCallback readTime, int32_t recordSize,
                              long index, UTC* utc, MeasurementRecord* record, int convert) {
  return readTime(config->Level_1_ProductStream, recordPos(config->FilePosPCD, recordSize, index),
                  recordSize, utc, record, convert);
}

// An index of -1 marks a band without science data in this record. Bands that are not selected do
// not count, so with no band selected every record is complete.
bool isComplete(const PCD& pcd, const Config* config) {
  for (int b = 0; b < NUMBER_OF_BANDS; ++b)
    if (config->bandself[b] && pcd.xCD.ScienceDataIndex[b] == -1) return false;
  return true;
}

// The albedo alignment and its check that something is left: FATAL when the
// aligned range holds no record, so that such a run does not end as a
// success that extracted nothing.
FunctionStatus alignForAlbedo(Config* config, int count, int convert, bool byNumber) {
  // The returned status is not used; the range left behind decides. selectByNumber goes on from
  // pixelStart and pixelStop, the other paths from FirstMeasPixel and LastMeasPixel, hence
  // byNumber.
  PCD__FindAllBandsCompleted(config, count, convert);
  const bool empty = byNumber ? config->pixelStart > config->pixelStop
                              : config->FirstMeasPixel > config->LastMeasPixel;
  return empty ? FATAL : SUCCESS;
}

// Clips the wanted times to the recorded ones, estimates both indices from the record spacing, and
// lets PCD__SearchTime walk from there to the nearest records. A good estimate keeps that walk
// short, and a poor one costs only extra reads.
FunctionStatus selectByTime(Config* c, ReadTimeCallback readTime, int16_t count, int32_t recordSize,
                            int convert) {
  const std::string range =
      strfmt("valid time range is %s to %s", UTC__timeText(c->TimeFirstPCD).c_str(),
             UTC__timeText(c->TimeLastPCD).c_str());
  // Refused when the two time ranges do not touch at all; a partial overlap is clipped below.
  if (UTC_Comp('<', c->timeStop, c->TimeFirstPCD)) {
    CONFIG_LOG.fatal("5.7__415", KIND_NONE,
                     strfmt("Stop Time %s out of range of Level 1 Product Data",
                            UTC__timeText(c->timeStop).c_str()),
                     range);
    return FATAL;
  }
  if (UTC_Comp('>', c->timeStart, c->TimeLastPCD)) {
    CONFIG_LOG.fatal("5.7__430", KIND_NONE,
                     strfmt("Start Time %s out of range of Level 1 Product Data",
                            UTC__timeText(c->timeStart).c_str()),
                     range);
    return FATAL;
  }
  // The clipping is needed by PCD__SearchTime, which fails if it runs out of records before it
  // reaches the target.
  c->BeginTime = UTC_Comp('<', c->timeStart, c->TimeFirstPCD) ? c->TimeFirstPCD : c->timeStart;
  c->EndTime = UTC_Comp('>', c->timeStop, c->TimeLastPCD) ? c->TimeLastPCD : c->timeStop;

  // Consecutive records lie 1.5 s (15 ds) apart.
  const double t0 = deciseconds(c->TimeFirstPCD);
  // The small addend keeps a time just short of a record from falling back to the record before:
  // 29.95 ds after the first record gives 30.04 / 15 and so index 2, where 29.95 / 15 would be cut
  // to 1.
  c->FirstMeasPixel = clampedIndex((deciseconds(c->BeginTime) - t0 + 0.09375) / 15.0, count);
  c->LastMeasPixel = clampedIndex((deciseconds(c->EndTime) - t0) / 15.0, count);

  FILE* stream = c->Level_1_ProductStream;
  // The target and the start index go in by value, so the same fields can receive the result.
  // BeginTime then holds the time of the record found and no longer the time asked for; on failure
  // it is unchanged and fits the message.
  if (PCD__SearchTime(stream, readTime, c->FilePosPCD, count, recordSize, c->BeginTime,
                      c->FirstMeasPixel, &c->FirstMeasPixel, &c->BeginTime, convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__498", KIND_READ,
                     strfmt("the PCD or SMCD of the given Start time %s from the Level 1 Product",
                            UTC__timeText(c->BeginTime).c_str()),
                     "Check the pixel time of on Level 1 Product");
    return FATAL;
  }
  if (PCD__SearchTime(stream, readTime, c->FilePosPCD, count, recordSize, c->EndTime,
                      c->LastMeasPixel, &c->LastMeasPixel, &c->EndTime, convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__521", KIND_READ,
                     strfmt("the PCD or SMCD of the given Stop time %s from the Level 1 Product",
                            UTC__timeText(c->EndTime).c_str()),
                     "Check the pixel time in the Level 1 Product");
    return FATAL;
  }
  if (c->albedoFlag && c->ProductType == PRODUCT_EARTHSHINE)
    return alignForAlbedo(c, count, convert, false);
  return SUCCESS;
}

FunctionStatus selectByNumber(Config* c, ReadTimeCallback readTime, int16_t count,
                              int32_t recordSize, int convert) {
  // Has to come first, because the alignment moves pixelStart and pixelStop, which are clipped and
  // copied below.
  if (c->albedoFlag && c->ProductType == PRODUCT_EARTHSHINE &&
      alignForAlbedo(c, count, convert, true) != SUCCESS)
    return FATAL;
  const std::string range = strfmt("the Pixel range of the Level 1 Product is 1 to %2d", count);
  // Indices count from 0 and messages from 1: with 100 records, "-p 101 120" gives start 100,
  // which is above 99 and refused.
  if (c->pixelStart > count - 1) {
    CONFIG_LOG.fatal("5.7__566", KIND_NONE,
                     strfmt("lower Pixel interval (%2d) out of range of Level 1 Product Data",
                            c->pixelStart + 1),
                     range);
    return FATAL;
  }
  // A start before the first record is moved up to it, and a stop past the end is moved back: "-p
  // 90 200" on 100 records gives 89 to 99. A range wholly outside is an error.
  c->FirstMeasPixel = c->pixelStart < 0 ? 0 : c->pixelStart;
  if (c->pixelStop < 0) {
    CONFIG_LOG.fatal(
        "5.7__588", KIND_NONE,
        strfmt("upper Pixel interval (%2d) out of range of Level 1 Product Data", c->pixelStop + 1),
        range);
    return FATAL;
  }
  c->LastMeasPixel = c->pixelStop > count - 1 ? count - 1 : c->pixelStop;
  if (readRecordTime(c, readTime, recordSize, c->FirstMeasPixel, &c->BeginTime, nullptr, convert) !=
      SUCCESS) {
    CONFIG_LOG.fatal("5.7__609", KIND_READ, "first PCD or SMCD from level 1 product file");
    return FATAL;
  }
  if (c->LastMeasPixel != c->FirstMeasPixel) {
    if (readRecordTime(c, readTime, recordSize, c->LastMeasPixel, &c->EndTime, nullptr, convert) !=
        SUCCESS) {
      CONFIG_LOG.fatal("5.7__628", KIND_READ, "last PCD or SMCD from level 1 product file");
      return FATAL;
    }
  } else {
    // One record is selected, so its time serves for both ends and a second read is saved.
    c->EndTime = c->BeginTime;
  }
  return SUCCESS;
}

}  // namespace

// Returns WARNING for a product without records and FATAL for any failure. The order matters: the
// file positions must be set before the first record is read, and the first and last times before
// the selection by time uses them.
FunctionStatus Config__init(Config* c, int type, ReadTimeCallback readTime, off_t regionStart,
                            int16_t count, int32_t recordSize, off_t bandDataStart,
                            const int16_t NoOfBDR_Rec[NUMBER_OF_BANDS],
                            const int32_t BDR_Rec_Size[NUMBER_OF_BANDS], int convert) {
  switch (type) {
    case PRODUCT_EARTHSHINE:
      c->SpectrumString = "Earthshine Spectrum";
      c->ExtractFileExt = "el1";
      c->PixelParString = "pcd";
      break;
    case PRODUCT_SUN:
      c->SpectrumString = "Sunshine Spectrum";
      c->ExtractFileExt = "sl1";
      c->PixelParString = "scd";
      break;
    case PRODUCT_MOON:
      c->SpectrumString = "Moonshine Spectrum";
      c->ExtractFileExt = "ml1";
      c->PixelParString = "mcd";
      break;
    default:
      c->ProductType = PRODUCT_ILLEGAL;
      CONFIG_LOG.fatal("5.7__317", KIND_NONE, "illegal product type for struct config");
      return FATAL;
  }
  c->ProductType = type;

  c->FilePosPCD = regionStart;
  c->RecordSizePCD = recordSize;
  // A temporary that only carries the record counts and sizes to the function that works out the
  // band positions.
  FSR1 bands{};
  memcpy(bands.NoOfBDR_Rec, NoOfBDR_Rec, sizeof bands.NoOfBDR_Rec);
  memcpy(bands.BDR_Rec_Size, BDR_Rec_Size, sizeof bands.BDR_Rec_Size);
  FSR1__GetBandFilePos(&bands, bandDataStart, c->FilePos_SD);

  // A count below zero would turn every index computation of the selection
  // into nonsense.
  if (count < 0) {
    CONFIG_LOG.fatal("5.7__346", KIND_INVALID,
                     strfmt("number of PCD, SCD or MCD records in the Level 1 Product: %d", count));
    return FATAL;
  }

  FunctionStatus result = SUCCESS;
  if (count == 0) {
    // A last index below the first is the empty range, so a loop from first to last does nothing.
    c->FirstMeasPixel = 0;
    c->LastMeasPixel = -1;
    CONFIG_LOG.warning("5.7__344", KIND_NONE, "Level 1 Product contains no PCD, SCD or MCD");
    result = WARNING;
  } else {
    if (readRecordTime(c, readTime, recordSize, 0, &c->TimeFirstPCD, nullptr, convert) != SUCCESS) {
      CONFIG_LOG.fatal("5.7__357", KIND_READ, "first PCD or SMCD from Level 1 Product file");
      return FATAL;
    }
    if (count >= 2) {
      if (readRecordTime(c, readTime, recordSize, count - 1, &c->TimeLastPCD, nullptr, convert) !=
          SUCCESS) {
        CONFIG_LOG.fatal("5.7__374", KIND_READ, "last PCD or SMCD from Level 1 Product file");
        return FATAL;
      }
    } else {
      // With one record the first time is also the last, and no second read is made.
      c->TimeLastPCD = c->TimeFirstPCD;
    }

    FunctionStatus selected = SUCCESS;
    if (c->timeFlag) {
      selected = selectByTime(c, readTime, count, recordSize, convert);
    } else if (c->pixelFlag) {
      selected = selectByNumber(c, readTime, count, recordSize, convert);
    } else {
      // With neither flag set the range stays empty unless the albedo alignment fills it. The
      // command line parser sets pixelFlag when no range was given, so this is for callers that
      // fill the Config another way.
      c->FirstMeasPixel = 0;
      c->LastMeasPixel = -1;
      if (c->albedoFlag && c->ProductType == PRODUCT_EARTHSHINE)
        selected = alignForAlbedo(c, count, convert, false);
    }
    if (selected != SUCCESS) return FATAL;
  }

  // The rectangle test reads the centre coordinate of earthshine records;
  // sun and moon records hold none (the command line refuses -r with them).
  if (c->regionFlag && c->ProductType == PRODUCT_EARTHSHINE) {
    // Works inside the range selected above and narrows it, so it must come last. A rectangle that
    // holds no record comes back as ERROR and ends the run here as well.
    if (PCD__SearchGeolocation(c, readTime, count, recordSize, &c->FirstMeasPixel, &c->BeginTime,
                               &c->LastMeasPixel, &c->EndTime, convert) != SUCCESS) {
      CONFIG_LOG.fatal("5.7__672", KIND_READ,
                       "the PCD or SMCD of the given geolocation range from the Level 1 Product",
                       "Check the given geolocation range");
      return FATAL;
    }
  }
  return result;
}

// Finds the record nearest in time to target by walking record by record from startIndex, forward
// or backward as the first comparison tells. It relies on times that rise with the index.
// foundIndex and foundTime are written on success only.
FunctionStatus PCD__SearchTime(FILE* stream, ReadTimeCallback readTime, off_t regionStart,
                               int16_t count, int32_t recordSize, UTC target, int startIndex,
                               int* foundIndex, UTC* foundTime, int convert) {
  const std::string notRead =
      strfmt("the PCD or SMCD of the given time %s from the Level 1 Product",
             UTC__timeText(target).c_str());
  UTC current;
  if (readTime(stream, recordPos(regionStart, recordSize, startIndex), recordSize, &current,
               nullptr, convert) != SUCCESS) {
    PCD_LOG.fatal("5.2__203", KIND_READ, notRead);
    return FATAL;
  }
  int index = startIndex;
  if (UTC_Comp('=', current, target)) {
    *foundIndex = index;
    *foundTime = current;
    return SUCCESS;
  }
  int step, limit;
  char stop;
  // limit is the first index outside the region in the walking direction, and stop is the
  // comparison that tells that the target has been passed.
  if (UTC_Comp('<', current, target)) {
    step = 1;
    limit = count;
    stop = '>';
  } else if (UTC_Comp('>', current, target)) {
    step = -1;
    limit = -1;
    stop = '<';
  } else {
    PCD_LOG.fatal("5.2__235", KIND_NONE, "Program error UTC_Comp");
    return FATAL;
  }

  int previousIndex = index;
  UTC previous = current;
  bool found = false;
  // Tested before the step is made, so no record outside the region is read.
  while (index + step != limit) {
    previousIndex = index;
    previous = current;
    index += step;
    if (readTime(stream, recordPos(regionStart, recordSize, index), recordSize, &current, nullptr,
                 convert) != SUCCESS) {
      PCD_LOG.fatal("5.2__263", KIND_READ, notRead);
      return FATAL;
    }
    if (UTC_Comp(stop, current, target) || UTC_Comp('=', current, target)) {
      found = true;
      break;
    }
  }
  // The records ended before the target was reached, so there are no two neighbours to choose
  // between.
  if (!found) {
    PCD_LOG.fatal("5.2__355", KIND_NONE, "Time not found in PCDs or SMCDs");
    return FATAL;
  }

  // Distances of the record where the walk stopped and of the one before it;
  // a tie goes to the record where the walk stopped.
  UTC d1, d2;
  const bool forward = step > 0;
  // The later time goes first in each subtraction, and which one that is depends on the direction
  // of the walk.
  const FunctionStatus s1 = forward ? UTC_Sub(current, target, &d1) : UTC_Sub(target, current, &d1);
  const FunctionStatus s2 =
      forward ? UTC_Sub(target, previous, &d2) : UTC_Sub(previous, target, &d2);
  if (s1 != SUCCESS || s2 != SUCCESS) {
    PCD_LOG.fatal(forward ? "5.2__314" : "5.2__296", KIND_NONE,
                  "Program error UTC_Sub (PCD__SearchTime)");
    return FATAL;
  }
  // With records at 10.0 s and 11.5 s and a target of 10.5 s, a forward walk stops at 11.5 with d1
  // = 1.0 and d2 = 0.5, so the earlier record is taken. At 10.75 s both are 0.75 and the record at
  // 11.5 stays.
  if (UTC_Comp('>', d1, d2)) {
    *foundIndex = previousIndex;
    *foundTime = previous;
  } else {
    *foundIndex = index;
    *foundTime = current;
  }
  return SUCCESS;
}

FunctionStatus PCD__getTimeRange(FILE* stream, ReadTimeCallback readTime, off_t regionStart,
                                 int16_t count, int32_t recordSize, UTC* firstTime, UTC* lastTime,
                                 int convert) {
  // The first record is read without a look at count, so the region must hold at least one.
  if (readTime(stream, regionStart, recordSize, firstTime, nullptr, convert) != SUCCESS) {
    PCD_LOG.fatal("5.2__409", KIND_READ, "first PCD, SCD or MCD from Level 1 Product file");
    return FATAL;
  }
  if (count < 2) {
    *lastTime = *firstTime;
    return SUCCESS;
  }
  if (readTime(stream, recordPos(regionStart, recordSize, count - 1), recordSize, lastTime, nullptr,
               convert) != SUCCESS) {
    PCD_LOG.fatal("5.2__424", KIND_READ, "last PCD, SCD or MCD from Level 1 Product file");
    return FATAL;
  }
  return SUCCESS;
}

// Walks from startIndex to the next record that is complete in the selected bands. Returns ERROR,
// without a message, when there is none, so the caller can try the other direction; the results
// are written on success only. It reads earthshine records, so it must not be used on sun or moon
// data.
FunctionStatus PCD__SearchAllBandsCompleted(Config* c, int count, int direction, int startIndex,
                                            UTC* time, UTC* previousTime, int* index, int convert) {
  const int step = direction == SEARCH_BACKWARD ? -1 : 1;
  UTC current{0, 0}, previous{0, 0};
  // Record 0 is not examined, and a start outside 1 to count - 1 gives ERROR at once.
  for (int i = startIndex; i > 0 && i < count; i += step) {
    const off_t pos = recordPos(c->FilePosPCD, c->RecordSizePCD, i);
    if (fseeko(c->Level_1_ProductStream, pos, SEEK_SET) != 0) {
      CONFIG_LOG.fatal("5.7__814", KIND_READ, "PCD of history from Level 1 Product file (fseek)");
      return FATAL;
    }
    PCD pcd;
    const FunctionStatus read = PCD__read(&pcd, c->Level_1_ProductStream, convert);
    if (read != SUCCESS) {
      CONFIG_LOG.message("5.7__826", read, KIND_READ,
                         strfmt("the PCD of the given FilePos %lld from the Level 1 Product",
                                static_cast<long long>(pos)));
      return read;
    }
    // previous is the record examined one step earlier, which is the later one in time on a
    // backward walk. It is still zero when the first record examined is the match.
    previous = current;
    current = pcd.GeolocationC.UTC;
    // The start record counts going forward but not going backward. A backward match therefore has
    // a record examined before it, whose time the caller uses as the begin time.
    const bool inDirection = direction == SEARCH_BACKWARD ? i < startIndex : i >= startIndex;
    if (inDirection && isComplete(pcd, c)) {
      *time = current;
      *previousTime = previous;
      *index = i;
      return SUCCESS;
    }
  }
  return ERROR;
}

// Moves the range so that it starts just after a complete record and stops on one. With complete
// records at 4, 9 and 14 and a wanted range of 7 to 12, the backward search finds 4 and the
// forward search 14, which gives 5 to 14.
FunctionStatus PCD__FindAllBandsCompleted(Config* c, int count, int convert) {
  int lo, hi;
  if (c->timeFlag) {
    lo = c->FirstMeasPixel;
    hi = c->LastMeasPixel;
  } else if (c->pixelFlag) {
    lo = c->pixelStart;
    hi = c->pixelStop;
  } else {
    lo = c->FirstMeasPixel;
    hi = count - 1;
  }
  // The search does not look at record 0, so a lower bound there would find nothing.
  if (lo <= 0) lo = 1;
  if (hi > count - 1) hi = count - 1;

  UTC time, previous;
  int k = 0;
  FunctionStatus status =
      PCD__SearchAllBandsCompleted(c, count, SEARCH_BACKWARD, lo, &time, &previous, &k, convert);
  if (status == SUCCESS) {
    // The record after k was the one examined just before it.
    c->pixelStart = k + 1;
    c->FirstMeasPixel = k + 1;
    c->BeginTime = previous;
  } else {
    // No complete record lies before lo, so the start goes after the first one from lo on, and the
    // records up to it are dropped.
    status =
        PCD__SearchAllBandsCompleted(c, count, SEARCH_FORWARD, lo, &time, &previous, &k, convert);
    if (status == SUCCESS) {
      c->pixelStart = k + 1;
      c->FirstMeasPixel = k + 1;
      c->BeginTime = time;
      // Record k + 1 has not been read on this path, so its time is taken as one record spacing of
      // 1.5 s after k.
      c->BeginTime.milliseconds += 1500;  // no carry into the day count
    }
  }

  // Looks forward first, which widens the range to the next complete record. Only if there is none
  // does it go back; hi itself can be left out then, since the forward search has examined it.
  status =
      PCD__SearchAllBandsCompleted(c, count, SEARCH_FORWARD, hi, &time, &previous, &k, convert);
  if (status != SUCCESS)
    status =
        PCD__SearchAllBandsCompleted(c, count, SEARCH_BACKWARD, hi, &time, &previous, &k, convert);
  if (status == SUCCESS) {
    c->pixelStop = k;
    c->LastMeasPixel = k;
    c->EndTime = time;
  }

  if (c->pixelStart >= c->pixelStop) {
    CONFIG_LOG.fatal("5.7__1012", KIND_FIND, " complete set of pixel in specified range");
    return FATAL;
  }
  return status;
}

// Narrows the range to run from the first record whose centre lies in the rectangle to the tenth
// one outside after it, or to the old end. Returns ERROR when no centre lies inside.
FunctionStatus PCD__SearchGeolocation(Config* c, ReadTimeCallback readTime, int /*count*/,
                                      int32_t recordSize, int* firstMeasPixel, UTC* beginTime,
                                      int* lastMeasPixel, UTC* endTime, int convert) {
  // Saved first, because the loops write through lastMeasPixel while they still need the old end.
  const int lastOfRange = *lastMeasPixel;
  // Record i as an earthshine record: none, after the line messageId, when
  // it cannot be read or the region's callback gave a record of another
  // type (the rectangle needs the ground pixel's centre).
  MeasurementRecord record;
  UTC utc;
  auto earthshineRecord = [&](int i, const char* messageId) -> const PCD* {
    const PCD* pcd = nullptr;
    if (readRecordTime(c, readTime, recordSize, i, &utc, &record, convert) == SUCCESS)
      pcd = std::get_if<PCD>(&record);
    if (pcd == nullptr)
      CONFIG_LOG.fatal(messageId, KIND_READ,
                       strfmt("the PCD or SMCD Nr %d from the Level 1 Product", i));
    return pcd;
  };
  int i = *firstMeasPixel;
  bool inside = false;
  // i has already moved on when the loop ends, so the record found is kept in firstMeasPixel.
  for (; i <= lastOfRange && !inside; ++i) {
    const PCD* pcd = earthshineRecord(i, "5.7__1098");
    if (pcd == nullptr) return FATAL;
    *firstMeasPixel = i;
    *lastMeasPixel = i;
    *beginTime = utc;
    *endTime = utc;
    inside = CheckIfInsideGeolocation(pcd, c) == 1;
  }
  if (!inside) return ERROR;

  // From the first record inside on, up to the tenth record outside.
  int outside = 0;
  // Counts outside records in total, not in a row, and includes them in the range: with 20 to 29
  // inside and the rest outside, the range ends at 39. Records within it are therefore not all
  // inside the rectangle.
  for (i = *firstMeasPixel; i <= lastOfRange && outside < 10; ++i) {
    const PCD* pcd = earthshineRecord(i, "5.7__1140");
    if (pcd == nullptr) return FATAL;
    if (!CheckIfInsideGeolocation(pcd, c)) ++outside;
    *lastMeasPixel = i;
    *endTime = utc;
  }
  return SUCCESS;
}

int CheckIfInsideGeolocation(const PCD* record, const Config* c) {
  const float latitude = record->GeolocationC.CornerCoord[4].Latitude;
  float longitude = record->GeolocationC.CornerCoord[4].Longitude;
  const Coord& a = c->topLeftCoord;
  const Coord& b = c->bottomRightCoord;
  // The corners are sorted, so they may be given in either order.
  const float latMin = a.latitude < b.latitude ? a.latitude : b.latitude;
  const float latMax = a.latitude < b.latitude ? b.latitude : a.latitude;
  const float lonMin = a.longitude < b.longitude ? a.longitude : b.longitude;
  const float lonMax = a.longitude < b.longitude ? b.longitude : a.longitude;
  // Brings the record to the rectangle's way of counting: for -20 to 10 a longitude of 350 becomes
  // -10, and for 350 to 370 a longitude of 5 becomes 365. A rectangle across 0 has to be given in
  // one of these forms, since 350 and 10 would be sorted into 10 to 350.
  if (lonMin < 0.0f && longitude >= 180.0f) longitude -= 360.0f;
  if (lonMax > 360.0f && longitude < 180.0f) longitude += 360.0f;
  // Comparisons with a not-a-number coordinate are false: outside.
  return latMin <= latitude && latitude <= latMax && lonMin <= longitude && longitude <= lonMax ? 1
                                                                                                : 0;
}
