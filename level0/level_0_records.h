// Records of the Level 0 product: main and specific product headers, the
// data-set record number, the Level 0 file record and the internal package
// header. Their numbers are little-endian, unlike the Level 1 product.
#pragma once

#include <cstdint>
#include <cstdio>

#include "product/sph1.h"
#include "support/status.h"
#include "support/utc.h"

constexpr int MPH_SIZE = 176;
constexpr int SPH_SIZE = 304;
constexpr int DSR_REC_NO_SIZE = 4;
constexpr int SCIENCE_DATA_RECORD_SIZE = 8000;
constexpr int LEVEL_0_FILE_REC_SIZE =
    MPH_SIZE + SPH_SIZE + DSR_REC_NO_SIZE + SCIENCE_DATA_RECORD_SIZE;
// MPH fields 6, 7 and 16; SPH fields 5 and 6.
constexpr int MPH_PART_SIZE = 34;
constexpr int SPH_PART_SIZE = 21;
constexpr int INTERNAL_PCK_HEADER_SIZE = 64;

// In memory the package time is a host UTC; in the file it is two
// little-endian words after the spare byte.
struct InternalPckHeader {
  char MPH_6_7_16[MPH_PART_SIZE];
  char SPH_5_6[SPH_PART_SIZE];
  char Spare;
  struct UTC PackageTime;
};

// The headers are byte buffers of their record size, read and written
// unchanged; the extract operations take out the fields they interpret.
FunctionStatus MPH__read(char* mph, FILE* stream);
FunctionStatus MPH__write(const char* mph, FILE* stream);
// Fills every result even when a time text is illegal (the result is then
// FATAL); the identification is 34 characters, not terminated.
FunctionStatus MPH__extract(const char* mph, UTC* productTime, TimeCor* timeCorrelation,
                            StateVectorC* stateVector, char* identification);

FunctionStatus SPH__read(char* sph, FILE* stream);
FunctionStatus SPH__write(const char* sph, FILE* stream);
void SPH__extract(const char* sph, char* part);

FunctionStatus DSR_REC_NO__read(char* number, FILE* stream);
FunctionStatus DSR_REC_NO__write(FILE* stream, const char* number);
void DSR_REC_NO__extract(const char* bytes, long* number);

FunctionStatus Level_0_FileRec__read(char* mph, char* sph, char* number, char* data, FILE* stream);
FunctionStatus Level_0_FileRec__write(const char* mph, const char* sph, const char* number,
                                      const char* data, FILE* stream);

void InternalPckHeaderFromDecFormat(const char* bytes, InternalPckHeader* header);
// The result holds the package time as its little-endian words and a blank
// in the spare byte.
void InternalPckHeader2DecFormat(const InternalPckHeader* header, InternalPckHeader* stored);
FunctionStatus ReadInternalPckHeader(FILE* stream, InternalPckHeader* header);
FunctionStatus WriteInternalPckHeader(FILE* stream, const InternalPckHeader* header);
void ShowInternalPckHeader(FILE* stream, InternalPckHeader header);
