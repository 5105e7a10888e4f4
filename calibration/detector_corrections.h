// Corrections of the detector signal before anything wavelength-dependent:
// the saturation check, leakage (dark current and PMD offsets), the FPA noise
// of long band-1a integrations, the pixel-to-pixel gain and straylight. Each
// works on one channel row over one band's pixels (or over the bands of one
// channel); the FPA noise itself is computed once per product from the
// Peltier readings of the whole region.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>

#include "calibration/detector_rows.h"
#include "calibration/run_config.h"
#include "product/auxiliary.h"
#include "product/fcd.h"
#include "product/pir_fsr1.h"
#include "product/sph1.h"
#include "support/status.h"

// Pixel flag of a saturated pixel.
constexpr int16_t SATURATION_FLAG = 3;

// Raw-signal threshold of band b; 65535 for the bands beyond BAND_4.
float QualityCheck__SaturationThreshold(int band);
// Flags 3 every pixel of the band at or above the band's threshold, unless
// its flag is 1 or 2 or negative; 1 when a pixel was flagged, else 0.
int QualityCheck__CheckSaturation(BandView band, ConstRowSpan signal, FlagRowSpan flags);

void LeakageC__Apply(const LeakageC* leakage, BandView band, RowSpan signal);
void LeakageC__ApplyPMD(const LeakageC* leakage, int pmd, std::span<float, PMD_READOUTS> readouts);

void FixedC__Apply(const FixedC* gain, BandView band, RowSpan signal);

// Subtracts from the band the FPA noise of the measurement averaged over the
// ground pixels that its integration covers, scaled by the factor of its
// integration time; no change for times without a scale factor.
void FPA__Apply(const FPA* fpa, int16_t measurementNumber, float integrationTime, BandView band,
                RowSpan signal);
// The FPA noise of every record of the run's region, attached to the FPA
// record of the product's fixed calibration data.
FunctionStatus Config__getPeltierNoise(const Config* config, const FSR1* fsr1, const SPH1* sph1,
                                       FCD* fcd, int convert);
// values[i] = the first Peltier reading of record i of the region.
FunctionStatus FPA__GetPeltier(FILE* stream, int productType, const SPH1* sph1, off_t regionStart,
                               int recordSize, int16_t n, float* values, int convert);
// Noise = Peltier value minus its low-pass filtered course, into the record.
void FPA__Compute(FPA* fpa, const float* values, int16_t n);

// Uniform and ghost straylight of one channel, for the channel's bands whose
// integration time (ta for the first band, tb for the second) is above 0.
void StrayLight__Correction(const StraylightCharacteristic* straylight, int channel, RowSpan signal,
                            float ta, float tb, const BandTable& bands);
// Refuses, before any measurement of a run with the straylight step on, a
// ghost that would mirror outside its channel row: one with energy whose
// Symmetry is not a pixel. SUCCESS when the step is off.
FunctionStatus StrayLight__CheckGhosts(const Config* config,
                                       const StraylightCharacteristic* straylight);
