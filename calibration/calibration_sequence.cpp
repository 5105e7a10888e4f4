#include "calibration/calibration_sequence.h"

#include <cstring>

#include "calibration/bsdf.h"
#include "calibration/detector_corrections.h"
#include "calibration/error_model.h"
#include "calibration/intensity.h"
#include "calibration/polarization.h"
#include "calibration/quality_assurance.h"
#include "support/band.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite EDR_LOG{LOG_LEVEL_0_TO_1, "EDR"};

bool on(const int switches[NUMBER_OF_CALIBRATIONS], int step) { return switches[step] != 0; }

// ---- Which step runs on which bands ----------------------------------------
//
// The detector corrections (steps 1 to 6) work on every band the measurement
// holds, selected or not; from the normalisation on only the selected ones are
// calibrated. The rest of the selection rules of the sequence are here too.

struct BandSets {
  bool present[NUMBER_OF_BANDS];     // read for this measurement
  bool calibrated[NUMBER_OF_BANDS];  // present and selected
};

BandSets BandSets__of(const DR& dr, const int bandself[NUMBER_OF_BANDS]) {
  BandSets sets{};
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    sets.present[b] = dr.BandPresent[b] != 0;
    sets.calibrated[b] = sets.present[b] && bandself[b] != 0;
  }
  return sets;
}

// The raw signal is checked for saturation only where it was not co-added.
bool checksSaturation(const PixelPar& pixelPar, int band) {
  return GetAverageFactor(band, pixelPar.AuxiliaryParameter.AverageMode,
                          pixelPar.AuxiliaryParameter.IntegrationStatus) == 1;
}

// The bands of channel 0 whose FPA noise is subtracted, in this order.
constexpr int FPA_BANDS[] = {BAND_1A, BLIND_1A, STRAYLIGHT_1A};

// The two bands of a channel that share its straylight; a one-band channel
// names its band twice.
constexpr int STRAYLIGHT_BANDS[NUMBER_OF_CHANNELS][2] = {
    {BAND_1A, BAND_1B}, {BAND_2A, BAND_2B}, {BAND_3, BAND_3}, {BAND_4, BAND_4}};

// Integration time above which the band-1a bands take the substitute
// polarisation record of the ground pixels their integration covers.
constexpr float BAND_1A_SUBSTITUTE_TIME = 1.5f;

bool isBand1aFamily(int band) {
  return band == BAND_1A || band == BLIND_1A || band == STRAYLIGHT_1A;
}

bool usesBand1aSubstitute(const DR& dr, int band) {
  return isBand1aFamily(band) && dr.Band[band].IntegrationTime > BAND_1A_SUBSTITUTE_TIME;
}

// The band-1a bands are never corrected for radiance jumps.
bool correctsJumps(const BandSets& sets, int band) {
  return sets.calibrated[band] && !isBand1aFamily(band);
}

// Photon units only for a fully calibrated radiance; A, P and B play no part.
bool convertsToPhotons(const int switches[NUMBER_OF_CALIBRATIONS]) {
  return on(switches, CAL_UNIT_CONVERSION) && on(switches, CAL_LEAKAGE) &&
         on(switches, CAL_FIXED) && on(switches, CAL_STRAYLIGHT) && on(switches, CAL_NORMALIZE) &&
         on(switches, CAL_INTENSITY);
}

// The reflectivity of bands 3 and 4 is compared wherever both were read.
bool checksReflectivity(int productType, const int switches[NUMBER_OF_CALIBRATIONS],
                        const BandSets& sets) {
  return productType == PRODUCT_EARTHSHINE && on(switches, CAL_INTENSITY) && sets.present[BAND_3] &&
         sets.present[BAND_4];
}

// ---- Helpers of the steps --------------------------------------------------

RowSpan rowOf(DetectorRows& rows, const BandView& band) {
  return rows[static_cast<size_t>(band.channel)];
}
FlagRowSpan rowOf(FlagRows& rows, const BandView& band) {
  return rows[static_cast<size_t>(band.channel)];
}

// Wavelength rows of a band's channel: the fixed calibration's grid, on which
// the key data are sampled, and the measurement's own.
struct BandGrids {
  ConstRowSpan reference;
  ConstRowSpan pixel;
};

BandGrids BandGrids__of(const Grids* grids, const FCD* fcd, const PixelPar& pixelPar,
                        const BandView& band) {
  return {GridRow(grids, fcd->SpectralCalibrationIndex, band.channel),
          GridRow(grids, pixelPar.SpectralCalibrationIndex, band.channel)};
}

const KeyDataCalibrationL1& keyDataOf(const FCD* fcd, const DR& dr, int band) {
  return fcd->KeyDataCalibrationL1[dr.Band[band].KeyDataCalibrationIndex];
}

// ---- The steps that are more than one call ----------------------------------

void straylight(const FCD* fcd, const DR& dr, const BandSets& sets, const BandTable& bands,
                DetectorRows& signal) {
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    const int a = STRAYLIGHT_BANDS[c][0], b = STRAYLIGHT_BANDS[c][1];
    if (!sets.present[a] && !sets.present[b]) continue;
    StrayLight__Correction(&fcd->StraylightCharacteristic, c, signal[static_cast<size_t>(c)],
                           dr.Band[a].IntegrationTime, dr.Band[b].IntegrationTime, bands);
  }
}

void polarization(EDR* edr, const Grids* grids, const FCD* fcd, const BandSets& sets,
                  const BandTable& bands, const char* timeText, CalibrationWork* work) {
  DR& dr = edr->DR;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    if (!sets.calibrated[b]) continue;
    const BandView& band = bands[static_cast<size_t>(b)];
    const BandGrids g = BandGrids__of(grids, fcd, edr->PixelPar, band);
    const PolarizationC* record = &edr->PixelPar.PolarizationC;
    if (usesBand1aSubstitute(dr, b)) {
      work->band1aPolarizationFlag = 1;
      // Its status is not looked at: a substitute without a mean holds only
      // invalid coefficients and corrects nothing.
      PolarizationC__CalculatePolParBand1a(work->band1aRecord, *edr,
                                           dr.Band[BAND_1A].IntegrationTime);
      record = &work->band1aRecord;
    }
    DetectorRow scratch;
    const ConstRowSpan eta =
        ResampledRows__get(work->resampled, ResampledKind::Eta, dr.Band[b].KeyDataCalibrationIndex,
                           edr->PixelPar.SpectralCalibrationIndex, b, scratch, [&](RowSpan row) {
                             PolarizationC__ResampleEta(keyDataOf(fcd, dr, b).EtaOmega, g.reference,
                                                        g.pixel, band, row);
                           });
    PolarizationC__ApplyResampled(*record, eta, rowOf(dr.Signal, band), g.pixel, band, timeText,
                                  work->polarizationCurve[b]);
  }
}

void intensity(EDR* edr, const Grids* grids, const Config* config, const FCD* fcd,
               const BandSets& sets, const BandTable& bands, const DetectorRows& irradiance,
               CalibrationWork* work) {
  DR& dr = edr->DR;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    if (!sets.calibrated[b]) continue;
    const BandView& band = bands[static_cast<size_t>(b)];
    const BandGrids g = BandGrids__of(grids, fcd, edr->PixelPar, band);
    const ConstRowSpan stored = keyDataOf(fcd, dr, b).RadianceResponse;
    DetectorRow scratch;
    const ConstRowSpan response = ResampledRows__get(
        work->resampled, ResampledKind::RadianceResponse, dr.Band[b].KeyDataCalibrationIndex,
        edr->PixelPar.SpectralCalibrationIndex, b, scratch, [&](RowSpan row) {
          IntensityC__ResampleResponse(band, g.reference, stored, g.pixel, row);
        });
    IntensityC__ApplyResampled(band, stored, response, rowOf(dr.Signal, band));
    if (config->albedoFlag)
      IntensityC__CalculateAlbedo(band, irradiance[static_cast<size_t>(band.channel)], g.reference,
                                  rowOf(dr.Signal, band), g.pixel);
  }
}

// Every band takes the integration time of band 4, whose PMD readouts it is
// measured against; the first earthshine pixel of a run (no earlier time)
// gets no factor.
void radianceJumps(EDR* edr, const Grids* grids, const Config* config, const FCD* fcd,
                   const BandSets& sets, const BandTable& bands, ChainState* state) {
  DR& dr = edr->DR;
  const PixelPar& pixelPar = edr->PixelPar;
  char timeText[UTC_TEXT_SIZE];
  UTC__timeText(pixelPar.UTC, timeText);
  const float t4 = dr.Band[BAND_4].IntegrationTime;
  const int16_t gap =
      CheckGap(state->previous_PMD_16_time, timeText) == SUCCESS && t4 <= JUMP_MAX_INTEGRATION_TIME
          ? 1
          : 0;
  if (config->radianceJumpFlag) {
    const PmdReadouts& readouts = pixelPar.AuxiliaryParameter.PMD;
    float sums[NUMBER_OF_PMDS] = {0.0f, 0.0f, 0.0f};
    IntensityC__PrepareJumpCorrection(readouts, t4, sums);
    if (sets.present[BAND_4]) {
      for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
        if (!correctsJumps(sets, b)) continue;
        const BandView& band = bands[static_cast<size_t>(b)];
        IntensityC__CorrectJumps(band, BandGrids__of(grids, fcd, pixelPar, band).pixel,
                                 rowOf(dr.Signal, band), t4, gap, readouts, sums,
                                 rowOf(state->previous_PMD_16, band));
      }
    }
  }
  std::memcpy(state->previous_PMD_16_time, timeText, sizeof state->previous_PMD_16_time);
}

void reflectivity(EDR* edr, const Grids* grids, const FCD* fcd, const int switches[],
                  const BandSets& sets, const BandTable& bands, const DetectorRows& irradiance) {
  DR& dr = edr->DR;
  for (int32_t& result : dr.ReflectivityCheck) result = 0;
  if (!checksReflectivity(edr->ProductType, switches, sets)) return;
  const PixelPar& pixelPar = edr->PixelPar;
  const float zenith = pixelPar.GeolocationC.NorthSunAngle[1].Zenith;
  const BandView& band3 = bands[BAND_3];
  const BandView& band4 = bands[BAND_4];
  DetectorRow reflectivity3{}, reflectivity4{};
  Reflectivity__Compute(band3, zenith, irradiance[static_cast<size_t>(band3.channel)],
                        rowOf(dr.Signal, band3), reflectivity3);
  Reflectivity__Compute(band4, zenith, irradiance[static_cast<size_t>(band4.channel)],
                        rowOf(dr.Signal, band4), reflectivity4);
  int result = 0;
  if (Reflectivity__Check(band3, BandGrids__of(grids, fcd, pixelPar, band3).pixel, reflectivity3,
                          band4, BandGrids__of(grids, fcd, pixelPar, band4).pixel, reflectivity4,
                          &result, REFLECTIVITY_CHECK_WAVELENGTH) == SUCCESS) {
    dr.ReflectivityCheck[BAND_3] = result;
    dr.ReflectivityCheck[BAND_4] = result;
  }
}

}  // namespace

void Normalize(float integrationTime, RowSpan signal, BandView band) {
  for (float& value : band.pixels(signal)) value /= integrationTime;
}

FunctionStatus EDR__calibratePMD(EDR* edr, const int switches[NUMBER_OF_CALIBRATIONS],
                                 const FCD* fcd) {
  FunctionStatus status = SUCCESS;
  PixelPar& pixelPar = edr->PixelPar;
  DR& dr = edr->DR;
  char timeText[UTC_TEXT_SIZE];
  if (!UTC__timeText(pixelPar.UTC, timeText)) {
    EDR_LOG.warning("5.3__1226", KIND_NONE, "converting the UTC time of Geolocation");
    status = WARNING;
  }
  for (int16_t& flag : dr.PMD_Flag) flag = 0;

  // Checked whatever the switches, before any readout changes.
  const int16_t leakage = pixelPar.LeakageParameterIndex;
  if (leakage < 0 || leakage >= fcd->Nleak) {
    EDR_LOG.fatal("5.3__1249", KIND_NONE,
                  "apply Leakage PMD because of invalid index of Leakage parameter");
    return FATAL;
  }
  const PolarizationC& polarization = pixelPar.PolarizationC;
  const IntensityC& intensity = fcd->IntensityC;
  for (int k = 0; k < NUMBER_OF_PMDS; ++k) {
    std::span<float, PMD_READOUTS> readouts(pixelPar.AuxiliaryParameter.PMD[k]);
    if (on(switches, CAL_LEAKAGE)) LeakageC__ApplyPMD(&fcd->LeakageC[leakage], k, readouts);
    if (edr->ProductType == PRODUCT_EARTHSHINE && on(switches, CAL_POLARIZATION) &&
        PolarizationC__ApplyPMD(polarization.Coefficient, k, readouts, timeText) != SUCCESS)
      dr.PMD_Flag[k] = 1;
    if (on(switches, CAL_INTENSITY) && edr->ProductType <= PRODUCT_MOON) {
      // An earthshine pixel takes its own PMD wavelengths when it has all
      // three, else the sun-mean ones, which flags the PMD.
      const float* wavelengths = intensity.SunMeanPMD_Wavelength;
      if (edr->ProductType == PRODUCT_EARTHSHINE) {
        const float* own = polarization.Wavelength;
        if (own[0] > 0.0f && own[1] > 0.0f && own[2] > 0.0f)
          wavelengths = own;
        else
          dr.PMD_Flag[k] = 1;
      }
      if (IntensityC__ApplyPMD(&intensity, wavelengths, k, readouts, timeText) != SUCCESS)
        dr.PMD_Flag[k] = 1;
    }
  }
  return status;
}

FunctionStatus EDR__calibrate(EDR* edr, const Grids* grids, Config* config, const FCD* fcd,
                              ChainState* state, const DegradationParameter* parameters,
                              const DetectorRows& irradiance, CalibrationWork* work) {
  const int* switches = config->calibrationFilter;
  DR& dr = edr->DR;
  PixelPar& pixelPar = edr->PixelPar;
  const int type = edr->ProductType;
  const BandSets sets = BandSets__of(dr, config->bandself);
  auto t = [&dr](int band) { return dr.Band[band].IntegrationTime; };

  // 0. Time text and band ranges.
  FunctionStatus status = SUCCESS;
  char timeText[UTC_TEXT_SIZE];
  if (!UTC__timeText(pixelPar.UTC, timeText)) {
    EDR_LOG.warning("5.3__1400", KIND_NONE, "converting the UTC time of Geolocation");
    status = WARNING;
  }
  const BandTable bands = BandTable__of(fcd);

  // 1. Saturation of the raw signal.
  for (const BandView& band : bands)
    if (sets.present[band.band] && checksSaturation(pixelPar, band.band))
      QualityCheck__CheckSaturation(band, rowOf(dr.Signal, band), rowOf(dr.PixelFlag, band));

  // 2. Leakage (dark current).
  if (on(switches, CAL_LEAKAGE))
    for (const BandView& band : bands)
      if (sets.present[band.band])
        LeakageC__Apply(&fcd->LeakageC[pixelPar.LeakageParameterIndex], band,
                        rowOf(dr.Signal, band));

  // 3. FPA noise of the band-1a bands of earthshine.
  if (on(switches, CAL_FPA) && type == PRODUCT_EARTHSHINE)
    for (int b : FPA_BANDS)
      if (sets.present[b])
        FPA__Apply(&fcd->FPA, static_cast<int16_t>(dr.MeasurementNumber), t(b), bands[b],
                   rowOf(dr.Signal, bands[b]));

  // 4. Pixel-to-pixel gain.
  if (on(switches, CAL_FIXED))
    for (const BandView& band : bands)
      if (sets.present[band.band]) FixedC__Apply(&fcd->FixedC, band, rowOf(dr.Signal, band));

  // 5. The signal after the gain, for the error model.
  for (const BandView& band : bands) {
    auto copy = band.pixels(work->signalCopy[static_cast<size_t>(band.channel)]);
    auto signal = band.pixels(dr.Signal[static_cast<size_t>(band.channel)]);
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = sets.present[band.band] ? signal[i] : 0.0f;
  }

  // 6. Straylight, per channel.
  if (on(switches, CAL_STRAYLIGHT)) straylight(fcd, dr, sets, bands, dr.Signal);

  // 7. Normalisation by the integration time.
  if (on(switches, CAL_NORMALIZE))
    for (const BandView& band : bands)
      if (sets.calibrated[band.band]) Normalize(t(band.band), rowOf(dr.Signal, band), band);

  // 8. First part of the quality-assurance line.
  if (config->qaInfoFlag && QA__writeLeakage(config, edr, fcd, state) != SUCCESS) return FATAL;

  // 9, 10. Polarisation of earthshine.
  work->band1aPolarizationFlag = 0;
  if (on(switches, CAL_POLARIZATION) && type == PRODUCT_EARTHSHINE)
    polarization(edr, grids, fcd, sets, bands, timeText, work);

  // 11. Radiometric calibration, and the albedo.
  if (on(switches, CAL_INTENSITY))
    intensity(edr, grids, config, fcd, sets, bands, irradiance, work);

  // 12. Radiance jumps of earthshine.
  if (type == PRODUCT_EARTHSHINE) radianceJumps(edr, grids, config, fcd, sets, bands, state);

  // 13. Degradation.
  if (config->correctDegradationFlag == 1) {
    for (const BandView& band : bands) {
      if (!sets.calibrated[band.band]) continue;
      if (DegradationParameter__Apply(parameters, band,
                                      BandGrids__of(grids, fcd, pixelPar, band).pixel,
                                      rowOf(dr.Signal, band), &pixelPar.UTC) != SUCCESS) {
        EDR_LOG.fatal("1.5__1806", KIND_NONE, "Error while correcting degradation");
        return FATAL;
      }
    }
  }

  // 14. BSDF of sun measurements.
  if (on(switches, CAL_BSDF) && type == PRODUCT_SUN)
    for (const BandView& band : bands)
      if (sets.calibrated[band.band])
        BSDF__Apply(&fcd->BSDF, pixelPar.SecondZenith, pixelPar.SecondAzimuth, band,
                    rowOf(dr.Signal, band), BandGrids__of(grids, fcd, pixelPar, band).pixel,
                    rowOf(work->bsdfValues, band));

  // 15. Asymmetric azimuth dependence of the diffuser, for sun measurements.
  if (config->correct_BSDF_Flag == 1 && type == PRODUCT_SUN)
    for (const BandView& band : bands)
      if (sets.calibrated[band.band])
        BSDF__CorrectAzimuth(&parameters->azimuth_corr, pixelPar.SunAzimuth - BSDF_AZIMUTH_CENTRE,
                             band, rowOf(dr.Signal, band),
                             BandGrids__of(grids, fcd, pixelPar, band).pixel);

  // 16. Reflectivity check of bands 3 and 4.
  reflectivity(edr, grids, fcd, switches, sets, bands, irradiance);

  // 17. Photon units.
  if (convertsToPhotons(switches))
    for (const BandView& band : bands) {
      if (!sets.calibrated[band.band]) continue;
      auto signal = band.pixels(dr.Signal[static_cast<size_t>(band.channel)]);
      ConstRowSpan grid = BandGrids__of(grids, fcd, pixelPar, band).pixel;
      auto wavelength = band.pixels(grid);
      for (size_t i = 0; i < signal.size(); ++i) signal[i] = Watt2Photon(signal[i], wavelength[i]);
    }

  return status;
}

FunctionStatus EDR__process(EDR* edr, Grids* grids, Config* config, const Level_1_Product* product,
                            const DetectorRows& irradiance, ChainState* state,
                            const DegradationParameter* parameters, int convert) {
  DR__Init(&edr->DR);
  bool gridWithoutMemory = false;
  if (EDR__getSpectrumDataLevel_1_Product(edr, grids, config, product, convert,
                                          &gridWithoutMemory) != SUCCESS) {
    // Memory refused to a grid is the grids' failure, not the reading's: it
    // is told once, as when the grid is made before the measurements.
    if (!gridWithoutMemory) EDR_LOG.fatal("5.3__598", KIND_READ, "spectrum from level 1 product");
    return FATAL;
  }
  const FCD* fcd = &product->FCD;
  const FunctionStatus pmd = EDR__calibratePMD(edr, config->calibrationFilter, fcd);
  if (pmd != SUCCESS && pmd != WARNING) {
    EDR_LOG.fatal("5.3__615", KIND_NONE, "Cannot calibrate PMD");
    return FATAL;
  }
  CalibrationWork work{};
  work.resampled = &state->resampled;
  if (EDR__calibrate(edr, grids, config, fcd, state, parameters, irradiance, &work) != SUCCESS) {
    EDR_LOG.fatal("5.3__626", KIND_NONE, "Cannot calibrate spectrum");
    return FATAL;
  }
  EDR__calculateErrorsAndFlags(edr, grids, config->bandself, config->calibrationFilter, fcd, work);
  return SUCCESS;
}
