// Band data records: one measurement's raw counts of one band, read from the
// band's block after the measurement regions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/status.h"

// Header bytes of a band data record before the counts.
constexpr int BAND_DATA_HEADER_SIZE = 8;

// In memory the two indices swap places against the file.
struct Science {
  int16_t QualityFlag;
  int16_t CalibrationIndex;
  int16_t KeyDataCalibrationIndex;
  uint16_t IntegrationTime;  // units of 0.09375 s
  uint16_t* Data;            // the caller's count buffer, N values
};

struct BDR {
  int16_t QualityFlag;
  int16_t CalibrationIndex;
  int16_t KeyDataCalibrationIndex;
  uint16_t IntegrationTime;  // raw
};

struct Band {
  int16_t QualityFlag;
  int16_t CalibrationIndex;
  int16_t KeyDataCalibrationIndex;
  float IntegrationTime;  // seconds, or the raw count where Band__read fills it
  float* Data;
};

// The stream stands at the record's start; reads 8 + 2N bytes.
FunctionStatus Science__read(Science* science, FILE* stream, int n, int convert);
void Science__Sun2Host(Science* science, int n);
int Science__show(const Science* science, FILE* stream, int n);
// The counts go into buffer (the band's first pixel); the BDR is left as it
// was when the read fails.
FunctionStatus BDR__read(BDR* bdr, FILE* stream, int recordSize, uint16_t* buffer, int16_t n,
                         int convert);
// Takes the fields in host order as they lie in the file (no conversion).
FunctionStatus Band__read(Band* band, FILE* stream, int n);
int Band__Show(const Band* band, FILE* stream, int n);
