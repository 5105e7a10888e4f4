// Specific product header (SPH1) of the Level 1 product and its sub-records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "product/measurement.h"
#include "support/status.h"
#include "support/utc.h"

constexpr int TYR_PROPAGATOR_STATE_SIZE = 148;
constexpr int TIME_COR_SIZE = 20;
constexpr int STATE_VECTOR_SIZE = 36;
constexpr int ENG_CONVERSION_SIZE = 8;
constexpr int SPH1_FIXED_SIZE = 216;
// Highest entry points into the auxiliary words of a measurement record that
// keep every word read from them inside the block: PMD readouts use e + 4i + k
// up to e + 62, Peltier readings e .. e + 3.
constexpr int16_t PMD_ENTRY_POINT_MAX = AUXILIARY_DATA_SIZE - 1 - 62;
constexpr int16_t PELTIER_ENTRY_POINT_MAX = AUXILIARY_DATA_SIZE - 1 - 3;
constexpr int16_t SINGLE_WORD_ENTRY_POINT_MAX = AUXILIARY_DATA_SIZE - 1;

struct TimeCor {
  uint32_t OrbitNumber;
  struct UTC UTC;
  uint32_t SBT;
  uint32_t SBT_Period;
};

struct StateVectorC {
  struct UTC UTC;
  uint32_t OrbitNumber;
  float Position[3];  // X, Y, Z
  float Velocity[3];  // X, Y, Z
};

struct TYR_PropagatorState {
  struct StateVectorC StateVectorC;
  double ATT[3];
  double DATT[3];
  int32_t IATT;
  int32_t StatusInit;
  double RTIME;
  double XM[6];
};

struct EngConversion {
  float Factor[2];
};

struct SPH1 {
  int16_t Nref;
  char* InputDataReference;    // Nref * 38 characters, or none when Nref is 0
  char SoftwareVersion[5];     // not terminated
  char KeyDataDataVersion[5];  // not terminated
  int16_t ProductFormatVersion;
  struct TimeCor TimeCor;
  int16_t PMD_EntryPoint;
  int16_t SubsetCounterEntryPoint;
  int16_t IntegrationStatusEntryPoint;
  int16_t PeltierEntryPoint;
  int16_t InstrStatus_2_EntryPoint;
  struct EngConversion EngConversion[3];
  struct TYR_PropagatorState TYR_PropagatorState;
};

FunctionStatus SPH1__read(SPH1* sph, FILE* stream, int convert);
void SPH1__Sun2Host(SPH1* sph);
void SPH1__checkSoftwareVersion(const SPH1* sph);
FunctionStatus SPH1__checkProductVersion(const SPH1* sph);
void SPH1__show(const SPH1* sph, FILE* stream);

FunctionStatus TimeCor__read(TimeCor* tc, FILE* stream, int convert);
void TimeCor__Sun2Host(TimeCor* tc);
FunctionStatus TimeCor__write(const TimeCor* tc, FILE* stream);
void TimeCor__show(const TimeCor* tc, FILE* stream);

FunctionStatus StateVectorC__read(StateVectorC* sv, FILE* stream, int convert);
void StateVectorC__Sun2Host(StateVectorC* sv);
FunctionStatus StateVectorC__write(const StateVectorC* sv, FILE* stream);
void StateVectorC__show(const StateVectorC* sv, FILE* stream);

FunctionStatus TYR_PropagatorState__read(TYR_PropagatorState* ps, FILE* stream, int convert);
void TYR_PropagatorState__Sun2Host(TYR_PropagatorState* ps);
FunctionStatus TYR_PropagatorState__Write(FILE* stream, const TYR_PropagatorState* ps);
void TYR_PropagatorState__Show(FILE* stream, const TYR_PropagatorState* ps);

FunctionStatus EngConversion__read(EngConversion* ec, FILE* stream, int convert);
void EngConversion__Sun2Host(EngConversion* ec);
FunctionStatus EngConversion__Write(FILE* stream, const EngConversion* ec);
void EngConversion__Show(FILE* stream, const EngConversion* ec);
