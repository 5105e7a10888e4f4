// Stream, text and path helpers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "support/status.h"

// The size of the file behind a seekable stream, its position kept; -1 with
// FATAL when the stream cannot seek.
FunctionStatus File__getSize(FILE* stream, off_t* size);
// Gives a plain int and not a FunctionStatus, so its result must not be compared with status
// values.
int File__moreData(FILE* stream);
FunctionStatus File__findString(FILE* stream, const char* text);
FunctionStatus File__readUntilNextLine(FILE* stream);
FunctionStatus File__readArrayUnsignedShort(FILE* stream, int capacity, int* count,
                                            uint16_t* values);
FunctionStatus File__readArrayShort(FILE* stream, int capacity, int* count, int16_t* values);
// The elements are 32 bits wide whatever the platform's long is, so the array must be of uint32_t:
// an array of unsigned long has 8-byte elements on 64-bit Linux.
FunctionStatus File__readArrayUnsignedLong(FILE* stream, int capacity, int* count,
                                           uint32_t* values);
FunctionStatus File__readArrayLong(FILE* stream, int capacity, int* count, int32_t* values);
FunctionStatus File__ReadArrayFloat(FILE* stream, int capacity, int* count, float* values);
int count_words_in_string(const char* text);
float round_f(float x, float step);
double round_d(double x, double step);

constexpr const char* TARN_ENVIRONMENT_NAME = "TARN_PATH";
constexpr const char* TARN_STATIC_PATH = "/usr/local/TARN";
constexpr const char* TARN_LEVEL_0_1_SUBDIR = "level_0_to_1";
constexpr const char* TARN_LEVEL_1_2_SUBDIR = "level_1_to_2";
constexpr const char* TARN_MIRK_SUBDIR = "mirk";
// Needs exactly four strings. "/usr/local/TARN", "mirk", "a" and "b" give
// "/usr/local/TARN/mirk/a/b"; an empty piece would leave two slashes in a row.
constexpr const char* ABS_FILE_FMT = "%s/%s/%s/%s";
const char* AbsolutePath(int type, const char* directory, const char* file);
