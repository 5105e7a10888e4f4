// Selection of the measurements to extract: a range of records of the
// earthshine, sun or moon region, by record number, by time or around a
// geographic rectangle, aligned with complete records in the albedo mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "extract/config.h"
#include "product/measurement.h"
#include "support/status.h"
#include "support/utc.h"

// Search directions of the completeness search.
constexpr int SEARCH_BACKWARD = 2;
constexpr int SEARCH_FORWARD = 3;

// Fixes the product type's texts and the region and band-block positions,
// reads the region's first and last record time and selects the range into
// FirstMeasPixel, LastMeasPixel, BeginTime and EndTime. WARNING when the
// region holds no records.
FunctionStatus Config__init(Config* config, int type, ReadTimeCallback readTime, off_t regionStart,
                            int16_t count, int32_t recordSize, off_t bandDataStart,
                            const int16_t NoOfBDR_Rec[NUMBER_OF_BANDS],
                            const int32_t BDR_Rec_Size[NUMBER_OF_BANDS], int convert);

// The record nearest to target, walking from startIndex.
FunctionStatus PCD__SearchTime(FILE* stream, ReadTimeCallback readTime, off_t regionStart,
                               int16_t count, int32_t recordSize, UTC target, int startIndex,
                               int* foundIndex, UTC* foundTime, int convert);
// Times of the region's first and last record.
FunctionStatus PCD__getTimeRange(FILE* stream, ReadTimeCallback readTime, off_t regionStart,
                                 int16_t count, int32_t recordSize, UTC* firstTime, UTC* lastTime,
                                 int convert);
// The nearest earthshine record holding every selected band; ERROR when none
// lies in the direction searched.
FunctionStatus PCD__SearchAllBandsCompleted(Config* config, int count, int direction,
                                            int startIndex, UTC* time, UTC* previousTime,
                                            int* index, int convert);
// Moves the range to start right after a complete record and to end at one.
FunctionStatus PCD__FindAllBandsCompleted(Config* config, int count, int convert);
// Narrows the range to the records around the rectangle; ERROR when no
// record of the range lies inside.
FunctionStatus PCD__SearchGeolocation(Config* config, ReadTimeCallback readTime, int count,
                                      int32_t recordSize, int* firstMeasPixel, UTC* beginTime,
                                      int* lastMeasPixel, UTC* endTime, int convert);
// 1 when the record's centre coordinate lies inside the rectangle.
int CheckIfInsideGeolocation(const PCD* record, const Config* config);
