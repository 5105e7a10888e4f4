#include "product/level_1_product.h"

#include <cstdlib>

#include "product/band_data.h"
#include "product/measurement.h"
#include "product/pixel_par.h"
#include "support/band.h"
#include "support/log.h"
#include "support/text.h"

namespace {
constexpr LogSite LEVEL_1_PRODUCT_LOG{LOG_LEVEL_0_TO_1, "Level_1_Product"};

// Every pair that takes part in a position must be non-negative: a negative
// count or size would move later regions backwards, into other records. A
// measurement region with records needs room for the whole record at each
// stride, or its records would overlap; larger sizes are padding.
bool checkFileStructure(const FSR1& fsr) {
  struct Pair {
    const char* countName;
    int16_t count;
    const char* sizeName;
    int32_t size;
    int32_t recordLength;  // 0: the region holds no records of a fixed length
  };
  const Pair pairs[] = {
      {"NoOfHeaderRec", fsr.NoOfHeaderRec, "HeaderRecLeng", fsr.HeaderRecLeng, 0},
      {"NoOf_FCD_Rec", fsr.NoOf_FCD_Rec, "FCD_Size", fsr.FCD_Size, 0},
      {"NoOf_PCD_Rec", fsr.NoOf_PCD_Rec, "PCD_Size", fsr.PCD_Size, PCD_SIZE},
      {"NoOf_SCD_Rec", fsr.NoOf_SCD_Rec, "SCD_Size", fsr.SCD_Size, SMCD_SIZE},
      {"NoOf_MCD_Rec", fsr.NoOf_MCD_Rec, "MCD_Size", fsr.MCD_Size, SMCD_SIZE},
  };
  for (const Pair& p : pairs) {
    if (p.count < 0 || p.size < 0) {
      LEVEL_1_PRODUCT_LOG.fatal(
          "5.2__490", KIND_INVALID,
          strfmt("FSR1, %s: %d, %s: %d", p.countName, p.count, p.sizeName, p.size));
      return false;
    }
    if (p.count > 0 && p.size < p.recordLength) {
      LEVEL_1_PRODUCT_LOG.fatal(
          "5.2__490", KIND_INVALID,
          strfmt("FSR1, %s: %d (record %d bytes)", p.sizeName, p.size, p.recordLength));
      return false;
    }
  }
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    if (fsr.NoOfBDR_Rec[b] < 0 || fsr.BDR_Rec_Size[b] < 0) {
      LEVEL_1_PRODUCT_LOG.fatal("5.2__490", KIND_INVALID,
                                strfmt("FSR1, NoOfBDR_Rec[%d]: %d, BDR_Rec_Size[%d]: %d", b,
                                       fsr.NoOfBDR_Rec[b], b, fsr.BDR_Rec_Size[b]));
      return false;
    }
  }
  return true;
}

// The regions after the fixed calibration data, once its band configuration
// is known: a band block with records needs room for the record header and
// one count per pixel of the band at each stride, and the earthshine region
// (where every later region starts from) may not begin inside the header or
// the fixed calibration data as read. `fcdEnd` is -1 when the stream has no
// position; the second test is then left out.
bool checkRegions(const FSR1& fsr, const FCD& fcd, off_t fcdEnd) {
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    const int32_t recordLength =
        BAND_DATA_HEADER_SIZE + 2 * (fcd.BCR[b].End - fcd.BCR[b].Start + 1);
    if (fsr.NoOfBDR_Rec[b] > 0 && fsr.BDR_Rec_Size[b] < recordLength) {
      LEVEL_1_PRODUCT_LOG.fatal("5.2__490", KIND_INVALID,
                                strfmt("FSR1, BDR_Rec_Size[%d]: %d (record %d bytes)", b,
                                       fsr.BDR_Rec_Size[b], recordLength));
      return false;
    }
  }
  off_t startPCD, startSCD, startMCD, startBandData;
  FSR1__GetFilePos(&fsr, &startPCD, &startSCD, &startMCD, &startBandData);
  if (startPCD < fcdEnd) {
    LEVEL_1_PRODUCT_LOG.fatal(
        "5.2__490", KIND_INVALID,
        strfmt("FSR1, start of PCD: %lld (FCD ends at %lld)", static_cast<long long>(startPCD),
               static_cast<long long>(fcdEnd)));
    return false;
  }
  return true;
}

// The entry points index the 198 auxiliary words of every measurement record;
// each must leave all the words read from it inside the block.
bool checkEntryPoints(const SPH1& sph) {
  struct Entry {
    const char* name;
    int16_t value;
    int16_t max;
  };
  const Entry entries[] = {
      {"PMD entry", sph.PMD_EntryPoint, PMD_ENTRY_POINT_MAX},
      {"SubsetCounterEntryPoint", sph.SubsetCounterEntryPoint, SINGLE_WORD_ENTRY_POINT_MAX},
      {"IntegrationStatus entry", sph.IntegrationStatusEntryPoint, SINGLE_WORD_ENTRY_POINT_MAX},
      {"PeltierEntryPoint", sph.PeltierEntryPoint, PELTIER_ENTRY_POINT_MAX},
      {"InstrStatus_2_EntryPoint", sph.InstrStatus_2_EntryPoint, SINGLE_WORD_ENTRY_POINT_MAX},
  };
  for (const Entry& e : entries) {
    if (e.value < 0 || e.value > e.max) {
      LEVEL_1_PRODUCT_LOG.fatal("5.2__517", KIND_INVALID,
                                strfmt("SPH1, auxiliary data entry point %s: %d (allowed 0 to %d)",
                                       e.name, e.value, e.max));
      return false;
    }
  }
  return true;
}

// Every pixel range of the system comes from the band configuration; later
// steps index channel rows with it.
bool checkBandConfiguration(const FCD& fcd) {
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    const BCR& band = fcd.BCR[b];
    if (band.Start < 0 || band.Start > band.End || band.End > PIXELS_PER_CHANNEL - 1) {
      LEVEL_1_PRODUCT_LOG.fatal(
          "5.2__562", KIND_INVALID,
          strfmt(
              "FCD, band configuration of %s: Start %d, End %d (allowed 0 <= Start <= End <= %d)",
              ScienceData2Str(b), band.Start, band.End, PIXELS_PER_CHANNEL - 1));
      return false;
    }
  }
  return true;
}
}  // namespace

Level_1_Product* Level_1_Product__new() {
  // calloc leaves every count 0 and every pointer empty.
  auto* product = static_cast<Level_1_Product*>(calloc(1, sizeof(Level_1_Product)));
  if (product == nullptr) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__441", KIND_ALLOCATE,
                              strfmt("Level 1 product record, #bytes to allocate: %d",
                                     static_cast<int>(sizeof(Level_1_Product))));
    return nullptr;
  }
  return product;
}

void Level_1_Product__delete(Level_1_Product* product) { free(product); }

void Level_1_Product__deleteArrays(Level_1_Product* product) {
  if (product == nullptr) return;
  auto release = [](auto*& block, int16_t& count) {
    free(block);
    block = nullptr;
    count = 0;
  };
  FCD& fcd = product->FCD;
  release(product->SPH1.InputDataReference, product->SPH1.Nref);
  release(fcd.LeakageC, fcd.Nleak);
  release(fcd.HotPixelC, fcd.Nhot);
  release(fcd.SpectralC, fcd.Nspec);
  release(fcd.KeyDataCalibrationL1, fcd.Nang);
  release(fcd.FPA.Noise, fcd.FPA.NoOfNoise);
}

void Level_1_ProductDeleter::operator()(Level_1_Product* product) const {
  Level_1_Product__deleteArrays(product);
  Level_1_Product__delete(product);
}

FunctionStatus Level_1_Product__readStatic(Level_1_Product* product, FILE* stream, int convert) {
  if (PIR__read(product->PIR, stream) != SUCCESS) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__466", KIND_READ, "PIR from level 1 product");
    return FATAL;
  }
  if (FSR1__read(&product->FSR1, stream, convert) != SUCCESS) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__485", KIND_READ, "FSR1 from level 1 product");
    return FATAL;
  }
  if (!checkFileStructure(product->FSR1)) return FATAL;
  if (SPH1__read(&product->SPH1, stream, convert) != SUCCESS) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__504", KIND_READ, "SPH1 from level 1 product");
    return FATAL;
  }
  SPH1__checkSoftwareVersion(&product->SPH1);
  if (SPH1__checkProductVersion(&product->SPH1) != SUCCESS) return FATAL;
  if (!checkEntryPoints(product->SPH1)) return FATAL;
  if (FCD__read(&product->FCD, stream, convert) != SUCCESS) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__529", KIND_READ, "FCD from level 1 product");
    return FATAL;
  }
  const off_t fcdEnd = ftello(stream);
  const FCD& fcd = product->FCD;
  if (fcd.SpectralCalibrationIndex < 0 || fcd.SpectralCalibrationIndex >= fcd.Nspec) {
    LEVEL_1_PRODUCT_LOG.fatal("5.2__555", KIND_NONE,
                              "FCD, Index to Spectral Calibration Parameter is out of range");
    return FATAL;
  }
  if (!checkBandConfiguration(fcd)) return FATAL;
  if (!checkRegions(product->FSR1, fcd, fcdEnd)) return FATAL;
  return SUCCESS;
}

ReadTimeCallback Level_1_Product__timeReader(int type) {
  switch (type) {
    case PIXEL_EARTHSHINE: return PCD__ReadTime;
    case PIXEL_SUN:
    case PIXEL_MOON: return SMCD__ReadTime;
    default: return nullptr;
  }
}

ProductRegion Level_1_Product__region(const FSR1* fsr, int type) {
  off_t start[3], bandData;
  FSR1__GetFilePos(fsr, &start[0], &start[1], &start[2], &bandData);
  const int16_t count[3] = {fsr->NoOf_PCD_Rec, fsr->NoOf_SCD_Rec, fsr->NoOf_MCD_Rec};
  const int32_t size[3] = {fsr->PCD_Size, fsr->SCD_Size, fsr->MCD_Size};
  if (type < 0 || type > 2) return ProductRegion{0, 0, 0, nullptr};
  return ProductRegion{start[type], count[type], size[type], Level_1_Product__timeReader(type)};
}

off_t Level_1_Product__bandDataStart(const FSR1* fsr) {
  off_t startPCD, startSCD, startMCD, bandData;
  FSR1__GetFilePos(fsr, &startPCD, &startSCD, &startMCD, &bandData);
  return bandData;
}
