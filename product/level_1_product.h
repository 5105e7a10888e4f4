// The static part of a Level 1 product held in memory, its read, and the
// measurement regions of the product.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "product/fcd.h"
#include "product/measurement.h"
#include "product/pir_fsr1.h"
#include "product/sph1.h"
#include "support/status.h"

struct Level_1_Product {
  char PIR[PIR_SIZE];  // not terminated
  struct FSR1 FSR1;
  struct SPH1 SPH1;
  struct FCD FCD;
};

// A new record with every count 0 and every pointer empty; none (after a
// FATAL line) when it cannot be allocated.
Level_1_Product* Level_1_Product__new();
// Frees the record only; the counted blocks are freed before.
void Level_1_Product__delete(Level_1_Product* product);
// Frees every counted block attached to the record (references, leakage
// sets, hot pixels, spectral sets, key-data sets, FPA noise) and empties
// them; the record itself stays.
void Level_1_Product__deleteArrays(Level_1_Product* product);

// Frees the counted blocks and then the record.
struct Level_1_ProductDeleter {
  void operator()(Level_1_Product* product) const;
};
// A product that frees itself with all its blocks when it goes, whatever
// way the run leaves.
using Level_1_ProductPtr = std::unique_ptr<Level_1_Product, Level_1_ProductDeleter>;

FunctionStatus Level_1_Product__readStatic(Level_1_Product* product, FILE* stream, int convert);

// A measurement region of the product: `count` records of one layout,
// `recordSize` bytes apart from `start` (record i at
// FSR1__RecordPos(start, recordSize, i)); `readTime` reads a record of it
// and its time.
struct ProductRegion {
  off_t start;
  int16_t count;
  int32_t recordSize;
  ReadTimeCallback readTime;
};

// The reader of the records of product type 0 (earthshine, PCD__ReadTime),
// 1 (sun) or 2 (moon) (both SMCD__ReadTime); none for any other type.
ReadTimeCallback Level_1_Product__timeReader(int type);
// The region of product type 0, 1 or 2 as the file structure places it; any
// other type has a region without records and without a reader.
ProductRegion Level_1_Product__region(const FSR1* fsr, int type);
// Start of the band data, right after the last measurement region.
off_t Level_1_Product__bandDataStart(const FSR1* fsr);
