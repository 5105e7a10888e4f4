/*
 * Unpacks 16-bit instrument words into an AuxiliaryParameter, taking the word positions from an
 * SPH1. AuxiliaryParameter__getPixelKind reads the counter stored by that step, so it has to run
 * afterwards.
 */
#include "product/auxiliary.h"

#include "support/log.h"
#include "support/text.h"

namespace {
constexpr LogSite AUXILIARY_PARAMETER_LOG{LOG_EXTRACT_DATA, "AuxiliaryParameter"};
}

FunctionStatus SPH1__getAuxiliaryParameter(const SPH1* sph, const uint16_t* word,
                                           AuxiliaryParameter* aux) {
  // A word of 0x8000 or more turns negative here, and AuxiliaryParameter__getPixelKind then
  // refuses it.
  aux->SubsetCounter = static_cast<int16_t>(word[sph->SubsetCounterEntryPoint]);
  // Each readout takes four words: for i = 2 and k = 1 the value is word e + 9.
  const int e = sph->PMD_EntryPoint;
  for (int i = 0; i < PMD_READOUTS; ++i)
    for (int k = 0; k < NUMBER_OF_PMDS; ++k)
      aux->PMD[k][i] = static_cast<float>(word[e + 4 * i + k]);
  for (int i = 0; i < NUMBER_OF_PELTIER; ++i)
    aux->Peltier[i] = static_cast<int16_t>(word[sph->PeltierEntryPoint + i]);
  aux->AverageMode = GetAverageModeExtract(word[sph->InstrStatus_2_EntryPoint]);
  GetIntegrStatus(word[sph->IntegrationStatusEntryPoint], &aux->IntegrationStatus);
  return SUCCESS;
}

int GetAverageModeExtract(uint16_t instrumentStatus2) { return (instrumentStatus2 & 0x40) ? 1 : 0; }

void GetIntegrStatus(uint16_t word, IntegrationStatus* status) {
  for (int32_t& s : status->Spare) s = 0;
  // 0xD000 gives Channel4 = 1, Channel3 = 2 and Channel2 = 1.
  status->Channel4 = (word & 0x8000) ? 1 : 0;
  status->Channel3 = static_cast<int16_t>((word & 0x6000) >> 13);
  status->Channel2 = static_cast<int16_t>((word & 0x1000) >> 12);
}

FunctionStatus AuxiliaryParameter__getPixelKind(const AuxiliaryParameter* aux, int* kind) {
  // On FATAL kind is left unwritten, so the status must be checked first.
  if (aux->SubsetCounter < 0 || aux->SubsetCounter > 3) {
    AUXILIARY_PARAMETER_LOG.fatal(
        "5.1__261", KIND_INVALID,
        strfmt("ground pixel kind (SubsetCounter) %d, allowed 0 to 3", aux->SubsetCounter));
    return FATAL;
  }
  *kind = aux->SubsetCounter;
  return SUCCESS;
}
