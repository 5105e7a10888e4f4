// UTC time: days since 1950-01-01 and milliseconds of the day.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "support/status.h"

struct UTC {
  uint32_t days;
  uint32_t milliseconds;
};

// Room a caller provides for the text form (24 characters and terminator).
constexpr int UTC_TEXT_SIZE = 25;
// What callers print where a time has no text form.
constexpr const char* UTC_PLACEHOLDER = "dd.mmm.yyyy hh:mm:ss.sss";

FunctionStatus UTC__read(UTC* utc, FILE* stream, int convert);
FunctionStatus UTC__Sun2Host(UTC* utc);
FunctionStatus UTC_2_ASCII(UTC utc, char* text);
// What stands in a time's place when it has no text form: the placeholder
// (the extract files, the dumps and the log lines) or an empty text (the
// listings).
enum class MissingTimeText { Placeholder, Empty };
// The text form of utc into text (UTC_TEXT_SIZE characters), or, when the
// time has none, the placeholder or an empty text as `missing` says; false
// when the time has none.
bool UTC__timeText(UTC utc, char* text, MissingTimeText missing = MissingTimeText::Placeholder);
// The text form of utc, or the placeholder when the time has none.
std::string UTC__timeText(UTC utc);
FunctionStatus ASCII_2_UTC(const char* text, UTC* utc);
FunctionStatus UTC_2_tm(UTC utc, struct tm* tm);
FunctionStatus tm_2_UTC(struct tm tm, UTC* utc);
FunctionStatus UTC_Sub(UTC a, UTC b, UTC* result);
FunctionStatus UTC_Add(UTC a, UTC b, UTC* result);
int UTC_Comp(char op, UTC a, UTC b);
FunctionStatus utc2date(UTC utc, int16_t* year, int16_t* month, int16_t* day, int16_t* hour,
                        int16_t* minute, float* second);
FunctionStatus date2utc(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                        float second, UTC* utc);
FunctionStatus GMT_GetLocal_tm(struct tm* tm);
FunctionStatus GMT_GetLocal_UTC(UTC* utc);
FunctionStatus UTC_2_MJD50(UTC utc, double* mjd);
FunctionStatus MJD50_2_UTC(double mjd, UTC* utc);
FunctionStatus Pixel2_UTC(UTC reference, uint32_t referenceCount, uint32_t period, uint32_t count,
                          UTC* utc);
