// Product identification record (PIR) and file structure record (FSR1) of
// the Level 1 product, and the file positions of its regions.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "support/status.h"

// The identification is 38 characters without a terminator; it is always
// handled with this explicit length, never as a C string.
constexpr int PIR_SIZE = 38;
constexpr int FSR1_SIZE = 96;
// File offsets of the static records; the header region starts right after
// the file structure record.
constexpr off_t PIR_FILE_POS = 0;
constexpr off_t FSR1_FILE_POS = 38;
constexpr off_t HEADER_FILE_POS = 134;

// Sixteen {count, size} pairs; the ten band pairs are kept as two arrays,
// band b being the ScienceData_e value b.
struct FSR1 {
  int16_t NoOfHeaderRec;
  int32_t HeaderRecLeng;
  int16_t NoOf_FCD_Rec;
  int32_t FCD_Size;
  int16_t NoOf_PCD_Rec;
  int32_t PCD_Size;
  int16_t NoOf_SCD_Rec;
  int32_t SCD_Size;
  int16_t NoOf_MCD_Rec;
  int32_t MCD_Size;
  int16_t NoOf_Spare_Rec;
  int32_t Spare_Size;
  int16_t NoOfBDR_Rec[10];
  int32_t BDR_Rec_Size[10];
};

FunctionStatus PIR__read(char* pir, FILE* stream);
FunctionStatus PIR__write(const char* pir, FILE* stream);
void PIR__show(const char* pir, FILE* stream);
// Uses 5 characters of the first text and 16 of the second; a shorter text
// leaves blanks in the positions it does not reach.
FunctionStatus PIR__generate(char* pir, int number, const char* firstText, const char* secondText);

FunctionStatus FSR1__read(FSR1* fsr, FILE* stream, int convert);
void FSR1__Sun2Host(FSR1* fsr);
FunctionStatus FSR1__write(const FSR1* fsr, FILE* stream);
void FSR1__show(const FSR1* fsr, FILE* stream);

// Region starts in 64-bit arithmetic: a product may hold more than 2 GiB of
// records, and 16-bit counts times 32-bit sizes overflow 32 bits.
void FSR1__GetFilePos(const FSR1* fsr, off_t* startPCD, off_t* startSCD, off_t* startMCD,
                      off_t* startBandData);
// Start of each of the ten band data blocks; block 0 starts at the start of
// the band data, block b right after block b - 1.
void FSR1__GetBandFilePos(const FSR1* fsr, off_t startBandData, off_t filePos[10]);
// Position of record `index` (0-based) in a region of records of `recordSize`
// bytes starting at `regionStart`.
inline off_t FSR1__RecordPos(off_t regionStart, int32_t recordSize, long index) {
  return regionStart + static_cast<off_t>(index) * static_cast<off_t>(recordSize);
}
