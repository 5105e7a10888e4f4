// Data-set header (SDH): names a data set, its input products, the software
// version, the time correlation and the orbit state. Big-endian in the file,
// like the Level 1 product.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "product/sph1.h"
#include "support/status.h"

constexpr int SDH_FIXED_SIZE = 70;  // and 38 bytes per input data reference
constexpr int SDH_TEXT_SIZE = 5;

struct SDH {
  char DataSetType[SDH_TEXT_SIZE];  // not terminated
  int16_t Nref;
  char* InputDataReference;             // Nref * 38 characters, or none when Nref is 0
  char SoftwareVersion[SDH_TEXT_SIZE];  // not terminated
  struct TimeCor TimeCor;
  struct StateVectorC StateVector;
  int16_t Nraw;
};

// A read record owns its reference block (taken with malloc; it stays with
// the record after a failed read); SDH__deleteArrays frees it and empties
// the count. A generated record points into its caller's block instead.
FunctionStatus SDH__read(SDH* sdh, FILE* stream, int convert);
void SDH__Sun2Host(SDH* sdh);
void SDH__show(const SDH* sdh, FILE* stream);
FunctionStatus SDH__Write(FILE* stream, const SDH* sdh);
void SDH__deleteArrays(SDH* sdh);

// Fills a record from scratch (Nraw 0). The references go into the caller's
// block, which keeps them: the record only points at it. The texts are
// copied up to their end and padded with blanks. A reference that cannot be
// generated (a number wider than five digits, no text for it) is logged and
// the others are still made; a count below 0 or beyond the block's room
// generates no reference at all and leaves Nref 0. The result is FATAL after
// any such failure.
FunctionStatus SDH__generate(SDH* sdh, const char* dataSetType, int number, int16_t nref,
                             const char* softwareVersion, const TimeCor* timeCorrelation,
                             const StateVectorC* stateVector, const char* code,
                             std::span<const char* const> referenceTexts,
                             std::span<char> referenceBlock);
