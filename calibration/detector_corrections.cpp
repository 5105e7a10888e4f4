/*
 * Removes instrument effects from one channel row in place, band by band, and flags saturated
 * pixels. The noise path has two stages: Config__getPeltierNoise gathers one Peltier reading per
 * record and lets FPA__Compute turn them into a noise array in the product's fixed calibration
 * data, from which FPA__Apply later reads by measurement number, so the first stage has to run
 * before the second. The straylight correction works on a whole channel, because a ghost can carry
 * signal from one band into the other. StrayLight__CheckGhosts belongs ahead of it, since the
 * correction itself silently skips a ghost outside the row.
 */
#include "calibration/detector_corrections.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "numeric/resample.h"
#include "numeric/smooth.h"
#include "product/level_1_product.h"
#include "product/measurement.h"
#include "support/band.h"
#include "support/log.h"
#include "support/text.h"

namespace {

// Fixed texts go through as they are: a warning the log drops costs no
// allocation, and FPA__Apply may warn for every measurement.
constexpr LogSite CONFIG_LOG{LOG_EXTRACT_DATA, "Config"};
constexpr LogSite FPA_LOG{LOG_EXTRACT_DATA, "FPA"};
constexpr LogSite SPH1_LOG{LOG_EXTRACT_DATA, "SPH1"};
constexpr LogSite STRAY_LIGHT_LOG{LOG_EXTRACT_DATA, "StrayLight"};

// Integration times (whole seconds) that have an FPA scale factor, in the
// order of the factors.
constexpr int FPA_SCALED_TIMES[FPA_SCALE_FACTORS] = {12, 24, 30, 48, 60};
constexpr double GROUND_PIXEL_TIME = 1.5;

// A ghost mirrors the rate about its Symmetry pixel only when it carries
// energy; the check before the loop and the step test the same condition.
float ghostEnergy(const StraylightGhost& ghost) { return ghost.Energy / 100.0f; }
// Both ends count as inside. A ghost at pixel 0 or 1023 has no partner pixels to mirror and adds
// only to its own pixel.
bool ghostInsideRow(const StraylightGhost& ghost) {
  return ghost.Symmetry >= 0 && ghost.Symmetry <= PIXELS_PER_CHANNEL - 1;
}

// Pointer and count are reset together, so FPA__Apply finds either a complete array or none. Noise
// must be null or come from malloc.
void releaseNoise(FPA* fpa) {
  free(fpa->Noise);
  fpa->Noise = nullptr;
  fpa->NoOfNoise = 0;
}

}  // namespace

// ------------------------------------------------------------- saturation

float QualityCheck__SaturationThreshold(int band) {
  switch (band) {
    case BAND_1A:
    case BAND_1B: return 52926.0f;
    case BAND_2A:
    case BAND_2B: return 55849.0f;
    case BAND_3: return 52519.0f;
    case BAND_4: return 55836.0f;
    // 65535 is the top of the 16-bit count range, so a band without its own limit is flagged only
    // from full scale on.
    default: return 65535.0f;
  }
}

// The threshold itself counts as saturated: in band 1A a signal of 52926 is flagged and 52925 is
// not. A pixel that already holds flag 3 passes the test again, so a repeated call on the same
// data still returns 1.
int QualityCheck__CheckSaturation(BandView band, ConstRowSpan signal, FlagRowSpan flags) {
  const float threshold = QualityCheck__SaturationThreshold(band.band);
  auto values = band.pixels(signal);
  auto flagged = band.pixels(flags);
  int any = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] < threshold) continue;
    // Flags 1 and 2 (and negative ones) say more than saturation does.
    if (flagged[i] == 0 || flagged[i] > 2) {
      flagged[i] = SATURATION_FLAG;
      any = 1;
    }
  }
  return any;
}

// ---------------------------------------------------------- leakage, gain

void LeakageC__Apply(const LeakageC* leakage, BandView band, RowSpan signal) {
  // The same view cuts both the signal and the dark current row, so index i means the same
  // detector pixel in both. The signal is changed in place: a second call would subtract the dark
  // current again.
  auto values = band.pixels(signal);
  auto dark = band.pixels(leakage->DarkCurrent[band.channel]);
  for (size_t i = 0; i < values.size(); ++i) values[i] = values[i] - dark[i];
}

void LeakageC__ApplyPMD(const LeakageC* leakage, int pmd, std::span<float, PMD_READOUTS> readouts) {
  // One offset per PMD serves all of its readouts.
  for (float& r : readouts) r = r - leakage->PMD_Offset[pmd];
}

void FixedC__Apply(const FixedC* gain, BandView band, RowSpan signal) {
  auto values = band.pixels(signal);
  auto factor = band.pixels(gain->PixelToPixelGain[band.channel]);
  for (size_t i = 0; i < values.size(); ++i) values[i] = values[i] * factor[i];
}

// -------------------------------------------------------------------- FPA

void FPA__Apply(const FPA* fpa, int16_t measurementNumber, float integrationTime, BandView band,
                RowSpan signal) {
  // The measurement number indexes the noise array directly, so the array must hold one value per
  // record of the region, counted from 0.
  const int p = measurementNumber;
  if (p >= fpa->NoOfNoise || fpa->Noise == nullptr) {
    FPA_LOG.warning("4.2_221", KIND_CALCULATE, "- No FPA noise value for this ground pixel !");
    return;
  }
  // The fraction is dropped before the comparison: 12.0 and 12.7 s both select the factor for 12
  // s, while 11.9 s selects none and leaves the signal unchanged.
  const int seconds = static_cast<int>(std::trunc(integrationTime));
  int slot = -1;
  for (int i = 0; i < FPA_SCALE_FACTORS; ++i)
    if (FPA_SCALED_TIMES[i] == seconds) slot = i;
  if (slot < 0) return;
  const float scale = fpa->ScaleFactor[slot];

  // The noise of the ground pixels the integration covers, this one first.
  const int covered = static_cast<int>(std::trunc(integrationTime / GROUND_PIXEL_TIME));
  float sum = 0.0f;
  int k = 0;
  // Near the start of the region fewer values exist than the integration covers, and k counts
  // those really summed. Measurement 2 with 12 s uses entries 2, 1 and 0 and divides by 3, not by
  // 8.
  for (int q = p; q > p - covered && q >= 0; --q, ++k) sum = sum + fpa->Noise[q];
  // Every scaled time covers at least 8 pixels, so k stays 0 only for a negative measurement
  // number; leaving here avoids dividing by zero.
  if (k == 0) return;
  const float noise = sum * scale / static_cast<float>(k);
  for (float& v : band.pixels(signal)) v = v - noise;
}

void FPA__Compute(FPA* fpa, const float* values, int16_t n) {
  // The old noise goes first, so each early return below leaves the record without noise.
  // FPA__Apply then warns and leaves the signal as it is, instead of using values of an earlier
  // call.
  releaseNoise(fpa);
  const int c = fpa->CoefficientsUsed;
  if (n <= c) {
    FPA_LOG.warning("4.2_67", KIND_CALCULATE,
                    "- Not enough FPA noise values: less than filter coeffs.");
    return;
  }
  // malloc: the array belongs to the product, which frees its blocks with free.
  auto* noise = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(n)));
  if (noise == nullptr) {
    FPA_LOG.fatal("4.2_85", KIND_ALLOCATE, "- Couldn't allocate memory for Peltier noise");
    return;
  }
  convol(values, noise, 0, static_cast<int16_t>(n - 1), fpa->FilterCoefficient,
         static_cast<int16_t>(c));

  // The filter has no full support within h of either end: those values come
  // from the line through two filtered values further in, when both exist.
  const int h = c / 2;
  // With c = 4, h is 2: entries 0 and 1 are extrapolated from the line through filtered entries 2
  // and 4. The loop writes only below h, so its two anchors stay as filtered.
  if (h + 2 <= n - 1) {
    const float x0 = static_cast<float>(h), x1 = static_cast<float>(h + 2);
    for (int i = 0; i < h; ++i)
      noise[i] = LinearInterpolation(static_cast<float>(i), x0, x1, noise[h], noise[h + 2]);
  }
  const int lo = n - h - 2, hi = n - h;
  if (h > 0 && lo >= 0) {
    const float x0 = static_cast<float>(lo), x1 = static_cast<float>(hi);
    // Pixel hi is an anchor of its own line and keeps its filtered value.
    for (int i = hi + 1; i < n; ++i)
      noise[i] = LinearInterpolation(static_cast<float>(i), x0, x1, noise[lo], noise[hi]);
  }

  // Up to here the array holds the smooth course; now it becomes the deviation from it. A reading
  // of 100 over a filtered 98.5 gives a noise of 1.5.
  for (int i = 0; i < n; ++i) noise[i] = values[i] - noise[i];
  fpa->Noise = noise;
  fpa->NoOfNoise = n;
}

// Reads record by record, and the product type decides which record type is decoded; sun and moon
// share one. The first failure ends the reading with FATAL, and entries already written to values
// stay there.
FunctionStatus FPA__GetPeltier(FILE* stream, int productType, const SPH1* sph1, off_t regionStart,
                               int recordSize, int16_t n, float* values, int convert) {
  for (int i = 0; i < n; ++i) {
    const off_t pos = FSR1__RecordPos(regionStart, recordSize, i);
    const uint16_t* words = nullptr;
    UTC utc;
    MeasurementRecord record;
    if (productType == PRODUCT_EARTHSHINE) {
      if (PCD__ReadTime(stream, pos, recordSize, &utc, &record, convert) != SUCCESS) {
        SPH1_LOG.fatal("5.3__434", KIND_READ, "PCD for getting peltier values");
        return FATAL;
      }
      words = std::get<PCD>(record).xCD.AuxiliaryData;
    } else if (productType == PRODUCT_SUN || productType == PRODUCT_MOON) {
      if (SMCD__ReadTime(stream, pos, recordSize, &utc, &record, convert) != SUCCESS) {
        SPH1_LOG.fatal("5.3__459", KIND_READ, "SMCD for getting peltier values");
        return FATAL;
      }
      words = std::get<SMCD>(record).xCD.AuxiliaryData;
    } else {
      SPH1_LOG.fatal("5.3__477", KIND_NONE, "Unknown product type");
      return FATAL;
    }
    // The auxiliary words lie inside the record of this iteration, so they have to be decoded
    // before it goes out of scope.
    AuxiliaryParameter aux;
    SPH1__getAuxiliaryParameter(sph1, words, &aux);
    values[i] = static_cast<float>(aux.Peltier[0]);
  }
  return SUCCESS;
}

FunctionStatus Config__getPeltierNoise(const Config* config, const FSR1* fsr1, const SPH1* sph1,
                                       FCD* fcd, int convert) {
  const ProductRegion region = Level_1_Product__region(fsr1, config->ProductType);
  // A missing time reader is how an unknown product type shows itself here.
  if (region.readTime == nullptr) {
    CONFIG_LOG.fatal("5.7__2516", KIND_NONE, "illegal Product Type");
    return FATAL;
  }
  const int16_t count = region.count;
  // An empty region is no error, and the FPA record keeps whatever it held.
  if (count <= 0) return SUCCESS;
  std::vector<float> values;
  try {
    values.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    CONFIG_LOG.fatal("5.7__2530", KIND_ALLOCATE, "memory for peltier");
    return FATAL;
  }
  if (FPA__GetPeltier(config->Level_1_ProductStream, config->ProductType, sph1, region.start,
                      region.recordSize, count, values.data(), convert) != SUCCESS) {
    CONFIG_LOG.fatal("5.7__2543", KIND_NONE, "error getting Peltier value of BAND_1A");
    return FATAL;
  }
  // FPA__Compute reports its failures only to the log. SUCCESS here therefore does not promise
  // that noise exists: with too few records the run goes on without it.
  FPA__Compute(&fcd->FPA, values.data(), count);
  return SUCCESS;
}

// ------------------------------------------------------------- straylight

void StrayLight__Correction(const StraylightCharacteristic* straylight, int channel, RowSpan signal,
                            float ta, float tb, const BandTable& bands) {
  struct Slot {
    int band;
    float time;
  };
  // Band -1 marks an empty slot. Channels 2 and 3 hold one band each, so tb is ignored for them.
  Slot slots[2] = {{-1, 0.0f}, {-1, 0.0f}};
  switch (channel) {
    case 0: slots[0] = {BAND_1A, ta}, slots[1] = {BAND_1B, tb}; break;
    case 1: slots[0] = {BAND_2A, ta}, slots[1] = {BAND_2B, tb}; break;
    case 2: slots[0] = {BAND_3, ta}; break;
    case 3: slots[0] = {BAND_4, ta}; break;
    default: return;
  }
  // The time test also protects the division by s.time below.
  auto used = [](const Slot& s) { return s.band >= 0 && s.time > 0.0f; };

  // The rows start at zero, so a pixel outside the bands in use has rate 0 and its mirror image
  // adds nothing.
  DetectorRow rate{}, ghost{}, smoothed{}, total{};
  for (const Slot& s : slots) {
    if (!used(s)) continue;
    const BandView& view = bands[static_cast<size_t>(s.band)];
    for (int i = view.first; i <= view.last; ++i) rate[i] = signal[i] / s.time;
  }
  // The mean is taken over the finished rates: where the two bands overlap,
  // a pixel holds the second band's rate, in both bands' sums.
  double rateSum = 0.0;
  long pixels = 0;
  for (const Slot& s : slots) {
    if (!used(s)) continue;
    const BandView& view = bands[static_cast<size_t>(s.band)];
    for (int i = view.first; i <= view.last; ++i) {
      rateSum += rate[i];
      ++pixels;
    }
  }
  float uniform = 0.0f;
  // UniformLevel is applied as a plain fraction of the mean rate: 0.01 at a mean of 200 per second
  // gives 2 per second for each pixel.
  if (straylight->UniformLevel[channel] > 0.0f && pixels > 0)
    uniform = straylight->UniformLevel[channel] * to_single(rateSum / static_cast<double>(pixels));

  // Energy is a percentage. With Energy 2 and Symmetry 500, pixel 510 gains 0.02 times the rate of
  // pixel 490, and 490 gains the same share of 510. Contributions of several ghosts add up, all
  // taken from the uncorrected rates.
  for (const StraylightGhost& g : straylight->Ghost[channel]) {
    const float e = ghostEnergy(g);
    // A ghost outside the row is refused before the first measurement.
    if (!(e > 0.0f) || !ghostInsideRow(g)) continue;
    const int s = g.Symmetry;
    ghost[s] += e * rate[s];
    // d starts at 1 because the symmetry pixel is its own mirror image and was added just above.
    // The loop ends at the nearer row edge: for Symmetry 500 the last pair is 0 and 1000.
    for (int d = 1; s + d <= PIXELS_PER_CHANNEL - 1 && s - d >= 0; ++d) {
      ghost[s + d] += e * rate[s - d];
      ghost[s - d] += e * rate[s + d];
    }
  }

  for (const Slot& s : slots) {
    if (!used(s)) continue;
    const BandView& view = bands[static_cast<size_t>(s.band)];
    triangle(ghost.data(), smoothed.data(), straylight->TriangleConvolutionWidth, view.first,
             view.last);
  }
  for (int i = 0; i < PIXELS_PER_CHANNEL; ++i) total[i] = uniform + smoothed[i];
  for (const Slot& s : slots) {
    if (!used(s)) continue;
    const BandView& view = bands[static_cast<size_t>(s.band)];
    // The straylight is a rate, so it is scaled back by the integration time of the band before it
    // is taken from the signal.
    for (int i = view.first; i <= view.last; ++i) signal[i] = signal[i] - total[i] * s.time;
  }
}

FunctionStatus StrayLight__CheckGhosts(const Config* config,
                                       const StraylightCharacteristic* straylight) {
  // With the step off, unusable ghost data must not stop the run.
  if (!config->calibrationFilter[CAL_STRAYLIGHT]) return SUCCESS;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    for (int g = 0; g < 2; ++g) {
      const StraylightGhost& ghost = straylight->Ghost[c][g];
      // Uses the same two tests as the correction, so a ghost refused here is one that it would
      // otherwise leave out without a word. A ghost without energy may have any Symmetry.
      if (ghostEnergy(ghost) > 0.0f && !ghostInsideRow(ghost)) {
        STRAY_LIGHT_LOG.fatal(
            "4.2_310", KIND_INVALID,
            strfmt("straylight ghost %d of channel %d: Symmetry %d (allowed 0 to %d)", g, c + 1,
                   ghost.Symmetry, PIXELS_PER_CHANNEL - 1));
        return FATAL;
      }
    }
  return SUCCESS;
}
