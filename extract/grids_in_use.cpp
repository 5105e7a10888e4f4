#include "extract/grids_in_use.h"

#include <cstring>
#include <new>

#include "product/measurement.h"
#include "product/pir_fsr1.h"
#include "support/codec.h"
#include "support/log.h"

namespace {

// Where the spectral calibration index lies in an earthshine record (after
// the geolocation and the two correction factors) and in a sun or moon
// record (after the time, five angles and values and the two factors).
constexpr off_t PCD_SPECTRAL_INDEX_OFFSET = GEOLOCATION_SIZE + 8;
constexpr off_t SMCD_SPECTRAL_INDEX_OFFSET = 8 + 20 + 8;

FunctionStatus noMemory() {
  Log__Msg(LOG_LEVEL_0_TO_1, "skarv", "5.2__85", FATAL, KIND_ALLOCATE, "for Grids", "");
  return FATAL;
}

FunctionStatus compute(GridsInUse* g, const FCD* fcd, int set) {
  if (set < 0 || set >= g->grids.count || g->table[static_cast<size_t>(set)]) return SUCCESS;
  try {
    g->storage.emplace_back(new float[DETECTOR_PIXELS]);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  float* grid = g->storage.back().get();
  SpectralC__fillGrid(&fcd->SpectralC[set], grid);
  g->table[static_cast<size_t>(set)] = grid;
  return SUCCESS;
}

}  // namespace

FunctionStatus GridsInUse__prepare(GridsInUse* g, const Config* /*config*/,
                                   const Level_1_Product* product) {
  const FCD& fcd = product->FCD;
  g->grids.count = fcd.Nspec;
  if (fcd.Nspec < 0 || (fcd.Nspec > 0 && fcd.SpectralC == nullptr)) return noMemory();
  try {
    g->table.assign(static_cast<size_t>(fcd.Nspec), nullptr);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  g->grids.set = g->table.data();
  return compute(g, &fcd, fcd.SpectralCalibrationIndex);
}

FunctionStatus GridsInUse__ensure(GridsInUse* g, const Config* config,
                                  const Level_1_Product* product, int number, int convert) {
  // Only the index field is read, silently: a record that cannot be read is
  // reported by the measurement's own reading.
  const off_t field = config->ProductType == PRODUCT_EARTHSHINE ? PCD_SPECTRAL_INDEX_OFFSET
                                                                 : SMCD_SPECTRAL_INDEX_OFFSET;
  const off_t pos = FSR1__RecordPos(config->FilePosPCD, config->RecordSizePCD, number) + field;
  unsigned char raw[2];
  FILE* stream = config->Level_1_ProductStream;
  if (fseeko(stream, pos, SEEK_SET) != 0 || fread(raw, 1, 2, stream) != 2) {
    clearerr(stream);
    return SUCCESS;
  }
  int16_t set;
  std::memcpy(&set, raw, sizeof set);
  if (convert) set = SunShort2Short(raw);
  return compute(g, &product->FCD, set);
}
