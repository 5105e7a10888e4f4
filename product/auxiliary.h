// Decoding of the 198 auxiliary words of a measurement record at the entry
// points of the specific product header.
#pragma once

#include <cstdint>

#include "product/sph1.h"
#include "support/status.h"

constexpr int NUMBER_OF_PMDS = 3;
constexpr int PMD_READOUTS = 16;
constexpr int NUMBER_OF_PELTIER = 4;

struct IntegrationStatus {
  int16_t Channel4;  // co-adding state, bit 15
  int16_t Channel3;  // co-adding state, bits 13-14
  int16_t Channel2;  // co-adding state, bit 12
  int32_t Spare[6];  // always 0
};

struct AuxiliaryParameter {
  // Ground-pixel kind as read: 0 east, 1 centre, 2 west, 3 back scan.
  int16_t SubsetCounter;
  float PMD[NUMBER_OF_PMDS][PMD_READOUTS];  // raw word of PMD k, readout i
  int32_t AverageMode;
  struct IntegrationStatus IntegrationStatus;
  int16_t Peltier[NUMBER_OF_PELTIER];
};

// The entry points must address words inside the block; the static read of
// the product refuses a header whose entry points do not.
FunctionStatus SPH1__getAuxiliaryParameter(const SPH1* sph, const uint16_t* auxiliaryData,
                                           AuxiliaryParameter* aux);
int GetAverageModeExtract(uint16_t instrumentStatus2);
void GetIntegrStatus(uint16_t word, IntegrationStatus* status);

// The ground-pixel kind as an index into the four-kind filter: the value read
// from the product is printed as it stands, but only 0 to 3 may index the
// filter, so any other value is FATAL here.
FunctionStatus AuxiliaryParameter__getPixelKind(const AuxiliaryParameter* aux, int* kind);
