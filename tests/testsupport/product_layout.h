// Byte layout of the Level 1 product as the test builder writes it: every
// record offset and size in one place. Offsets inside a record are relative to
// the record's start.
#pragma once

#include <cstddef>

namespace skarv_test::layout {

// Head of the file.
constexpr size_t PIR_POS = 0;
constexpr size_t PIR_SIZE = 38;
constexpr size_t FSR1_POS = 38;
constexpr size_t FSR1_SIZE = 96;
constexpr size_t FSR1_PAIR_SIZE = 6;  // i16 count, i32 size
constexpr size_t SPH1_POS = 134;

// FSR1 pairs in file order; band b is pair FSR1_BAND0 + b.
enum Fsr1Pair : size_t {
  FSR1_HEADER = 0,
  FSR1_FCD = 1,
  FSR1_PCD = 2,
  FSR1_SCD = 3,
  FSR1_MCD = 4,
  FSR1_SPARE = 5,
  FSR1_BAND0 = 6,
};
constexpr size_t fsr1CountPos(size_t pair) { return FSR1_POS + FSR1_PAIR_SIZE * pair; }
constexpr size_t fsr1SizePos(size_t pair) { return FSR1_POS + FSR1_PAIR_SIZE * pair + 2; }

// SPH1: offsets after the references are given for Nref = 0; add 38 * Nref.
constexpr size_t SPH1_NREF = 0;
constexpr size_t SPH1_REFERENCES = 2;
constexpr size_t SPH1_SOFTWARE_VERSION = 2;
constexpr size_t SPH1_KEY_DATA_VERSION = 7;
constexpr size_t SPH1_PRODUCT_FORMAT_VERSION = 12;
constexpr size_t SPH1_TIME_COR = 14;
constexpr size_t SPH1_PMD_ENTRY = 34;
constexpr size_t SPH1_SUBSET_COUNTER_ENTRY = 36;
constexpr size_t SPH1_INTEGRATION_STATUS_ENTRY = 38;
constexpr size_t SPH1_PELTIER_ENTRY = 40;
constexpr size_t SPH1_INSTR_STATUS_2_ENTRY = 42;
constexpr size_t SPH1_ENG_CONVERSION = 44;
constexpr size_t SPH1_PROPAGATOR = 68;
constexpr size_t SPH1_FIXED_SIZE = 216;
constexpr size_t REFERENCE_SIZE = 38;
constexpr size_t VERSION_SIZE = 5;

constexpr size_t TIME_COR_SIZE = 20;  // orbit, UTC days, UTC ms, SBT, SBT period
constexpr size_t TIME_COR_SBT = 12;
constexpr size_t STATE_VECTOR_SIZE = 36;  // UTC days, UTC ms, orbit, 3 position, 3 velocity
constexpr size_t STATE_VECTOR_ORBIT = 8;
constexpr size_t ENG_CONVERSION_SIZE = 8;  // two floats
constexpr size_t PROPAGATOR_SIZE = 148;
constexpr size_t PROPAGATOR_ATT = 36;
constexpr size_t PROPAGATOR_XM = 100;

// FCD: offsets for Nleak = Nhot = Nspec = Nang = 0 up to the first counted
// array; the builder records where each later record actually lies.
constexpr size_t FCD_DETECTOR_CONF_FLAGS = 0;
constexpr size_t FCD_BCR = 2;
constexpr size_t BCR_SIZE = 6;  // channel, start, end
constexpr size_t BCR_START = 2;
constexpr size_t BCR_END = 4;
constexpr size_t FCD_KEY_DATA_ERROR = 62;
constexpr size_t FCD_BSDF = 16670;
constexpr size_t FCD_STRAYLIGHT = 16714;
constexpr size_t FCD_FPA = 16828;
constexpr size_t FCD_NLEAK = 17250;
constexpr size_t FCD_FIXED_SIZE = 82828;

constexpr size_t KEY_DATA_ERROR_SIZE = 16608;  // 56 budget floats, 4096 floats
constexpr size_t BSDF_SIZE = 44;
constexpr size_t STRAYLIGHT_SIZE = 114;
constexpr size_t FPA_SIZE = 422;
constexpr size_t LEAKAGE_SIZE = 16404;
constexpr size_t FIXED_C_SIZE = 16384;
constexpr size_t HOT_PIXEL_SIZE = 6;
constexpr size_t SPECTRAL_SIZE = 192;
constexpr size_t INTENSITY_SIZE = 49184;
constexpr size_t INTENSITY_DATE = 49176;
constexpr size_t KEY_DATA_L1_SIZE = 8192;
constexpr size_t COUNT_SIZE = 2;

constexpr size_t DETECTOR_PIXELS = 4096;
constexpr size_t CHANNEL_PIXELS = 1024;

}  // namespace skarv_test::layout
