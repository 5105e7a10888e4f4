// Fixed calibration data (FCD) of the Level 1 product and its sub-records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/band.h"
#include "support/status.h"
#include "support/utc.h"

// Sizes of the records in the product file.
constexpr int BCR_SIZE = 6;
constexpr int KEY_DATA_ERROR_SIZE = 16608;
constexpr int BSDF_SIZE = 44;
constexpr int STRAYLIGHT_CHARACTERISTIC_SIZE = 114;
constexpr int FPA_SIZE = 422;
constexpr int LEAKAGE_C_SIZE = 16404;
constexpr int FIXED_C_SIZE = 16384;
constexpr int HOT_PIXEL_C_SIZE = 6;
constexpr int SPECTRAL_C_SIZE = 192;
constexpr int INTENSITY_C_SIZE = 49184;
constexpr int KEY_DATA_CALIBRATION_L1_SIZE = 8192;
// Bytes of an FCD without any counted array.
constexpr int FCD_FIXED_SIZE = 82828;

// Pixels below this limit use half 0 of the key-data error budget.
constexpr int16_t PIXEL_LIMIT = 512;
constexpr int KEY_DATA_ERROR_KINDS = 7;  // budget kinds 0 .. 6
constexpr int FPA_SCALE_FACTORS = 5;
constexpr int FPA_FILTER_COEFFICIENTS = 100;
constexpr int SPECTRAL_POLYNOMIAL_COEFFICIENTS = 5;

enum KeyDataError_e : int {
  KDE_BSDF = 0,
  KDE_RESPONSE = 1,
  KDE_F2 = 2,
  KDE_SMDEP = 3,
  KDE_CHI = 4,
  KDE_ETA = 5,
  KDE_KSI = 6,
  KDE_RESPONSE_F2_SMDEP = 7,
};
extern const char* const KeyDataErrorStr[8];

// Detector state names of the dump, indexed by the two-bit state.
extern const char* const DetConfStr[4];

struct BCR {
  int16_t Channel;
  int16_t Start;  // first pixel of the band within its channel
  int16_t End;    // last pixel, inclusive
};

struct KeyDataError {
  float budget[KEY_DATA_ERROR_KINDS][NUMBER_OF_CHANNELS][2];  // kind, channel, half
  float Response_f2_SMDep[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
};

struct BSDF {
  float Coefficient[3];  // c0, c1, c2
  float Polynomial[8];   // p0 .. p7
};

struct StraylightGhost {
  int16_t Symmetry;
  int16_t Centre;
  float Defocusing;
  float Energy;  // percent
};

struct StraylightCharacteristic {
  float UniformLevel[NUMBER_OF_CHANNELS];
  struct StraylightGhost Ghost[NUMBER_OF_CHANNELS][2];
  int16_t TriangleConvolutionWidth;
};

struct FPA {
  float ScaleFactor[FPA_SCALE_FACTORS];  // integration times 12, 24, 30, 48, 60 s
  int16_t CoefficientsUsed;
  float FilterCoefficient[FPA_FILTER_COEFFICIENTS];
  // FPA noise of the region, one value per record; attached after the read.
  int16_t NoOfNoise;
  float* Noise;
};

struct LeakageC {
  float ArrayNoise;
  float PMD_Offset[3];
  float PMD_Noise;
  float DarkCurrent[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
};

struct FixedC {
  float PixelToPixelGain[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
};

struct HotPixelC {
  int16_t Record;
  int16_t Array;
  int16_t Pixel;
};

struct SpectralC {
  double coefficient[NUMBER_OF_CHANNELS][SPECTRAL_POLYNOMIAL_COEFFICIENTS];  // lowest power first
  double SpectralError[NUMBER_OF_CHANNELS];
};

struct IntensityC {
  float InstrumentResponse[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
  float SunMeanReference[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
  float SunMeanReferenceError[NUMBER_OF_CHANNELS][PIXELS_PER_CHANNEL];
  float SunMeanPMD_Value[3];
  float SunMeanPMD_Wavelength[3];
  struct UTC SunMeanReferenceDate;
};

struct KeyDataCalibrationL1 {
  float EtaOmega[PIXELS_PER_CHANNEL];
  float RadianceResponse[PIXELS_PER_CHANNEL];
};

struct FCD {
  uint16_t DetectorConfFlags;
  struct BCR BCR[NUMBER_OF_BANDS];
  struct KeyDataError KeyDataError;
  struct BSDF BSDF;
  struct StraylightCharacteristic StraylightCharacteristic;
  struct FPA FPA;
  int16_t Nleak;
  struct LeakageC* LeakageC;
  struct FixedC FixedC;
  int16_t Nhot;
  struct HotPixelC* HotPixelC;
  int16_t Nspec;
  struct SpectralC* SpectralC;
  int16_t SpectralCalibrationIndex;
  struct IntensityC IntensityC;
  int16_t Nang;
  struct KeyDataCalibrationL1* KeyDataCalibrationL1;
};

// Reading; the counted blocks are allocated with malloc and belong to the
// owner of the record.
FunctionStatus FCD__read(FCD* fcd, FILE* stream, int convert);
void FCD__Sun2Host(FCD* fcd);

FunctionStatus KeyDataError__read(KeyDataError* r, FILE* stream, int convert);
FunctionStatus BSDF__read(BSDF* r, FILE* stream, int convert);
FunctionStatus StraylightCharacteristic__read(StraylightCharacteristic* r, FILE* stream,
                                              int convert);
FunctionStatus FPA__read(FPA* r, FILE* stream, int convert);
FunctionStatus LeakageC__read(LeakageC* r, FILE* stream, int convert);
FunctionStatus FixedC__read(FixedC* r, FILE* stream, int convert);
FunctionStatus HotPixelC__read(HotPixelC* r, FILE* stream, int convert);
FunctionStatus SpectralC__read(SpectralC* r, FILE* stream, int convert);
FunctionStatus IntensityC__read(IntensityC* r, FILE* stream, int convert);
FunctionStatus KeyDataCalibrationL1__read(KeyDataCalibrationL1* r, FILE* stream, int convert);

void KeyDataError__Sun2Host(KeyDataError* r);
void BSDF__Sun2Host(BSDF* r);
void StraylightCharacteristic__Sun2Host(StraylightCharacteristic* r);
void FPA__Sun2Host(FPA* r);
void LeakageC__Sun2Host(LeakageC* r);
void FixedC__Sun2Host(FixedC* r);
void HotPixelC__Sun2Host(HotPixelC* r);
void SpectralC__Sun2Host(SpectralC* r);
void IntensityC__Sun2Host(IntensityC* r);
void KeyDataCalibrationL1__Sun2Host(KeyDataCalibrationL1* r);

// Binary writers: the fields as held in memory, at file widths, in file order.
FunctionStatus BSDF__write(const BSDF* r, FILE* stream);
FunctionStatus FPA__write(const FPA* r, FILE* stream);
FunctionStatus KeyDataError__Write(FILE* stream, const KeyDataError* r);

float KeyDataError__Get(const KeyDataError* r, int kind, int channel, int16_t pixel);
const char* KeyDataError2Str(int kind);

// Text dumps.
void FCD__show(const FCD* fcd, FILE* stream, int unused);
void KeyDataError__show(const KeyDataError* r, FILE* stream);
void BSDF__show(const BSDF* r, FILE* stream);
void StraylightCharacteristic__show(const StraylightCharacteristic* r, FILE* stream);
void FPA__show(const FPA* r, FILE* stream);
void LeakageC__show(const LeakageC* r, FILE* stream);
void FixedC__show(const FixedC* r, FILE* stream);
void HotPixelC__show(const HotPixelC* r, FILE* stream);
void SpectralC__show(const SpectralC* r, FILE* stream);
void IntensityC__show(const IntensityC* r, FILE* stream);
void KeyDataCalibrationL1__show(const KeyDataCalibrationL1* r, FILE* stream);
