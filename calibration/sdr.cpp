/*
 * Builds the solar spectrum of a run from the mean sun reference held in the product data.
 * SDR__init drives the work: wavelengths from the current spectral set, optional degradation and
 * azimuth corrections, calibration to irradiance, an optional change to photon units, and an
 * optional wavelength shift. For that shift each channel is copied into a measured spectrum and
 * matched against tabulated reference segments, and the fitted polynomial is taken off the
 * wavelengths. The steps read what earlier ones left in wavelengths, fcd or sdr, so their order
 * matters.
 */
#include "calibration/sdr.h"

#include <algorithm>
#include <new>
#include <vector>

#include "calibration/bsdf.h"
#include "calibration/complex_transform.h"
#include "calibration/intensity.h"
#include "calibration/kurucz.h"
#include "product/grids.h"
#include "support/log.h"

namespace {

constexpr LogSite SDR_LOG{LOG_EXTRACT_DATA, "SDR"};

// The solar bands of the run, in band order; only valid band numbers.
std::vector<BandView> solarBands(const Config* config, const FCD* fcd) {
  std::vector<BandView> views;
  // Both ends are clamped, so a start of -1 begins at band 0 and an end past the last band stops
  // there; a start above the end gives no bands.
  for (int b = std::max(config->SDR_StartBand, 0); b <= config->SDR_EndBand && b < NUMBER_OF_BANDS;
       ++b)
    views.push_back(BandView__of(fcd, b));
  return views;
}

bool isSolarBand(const Config* config, int band) {
  return band >= config->SDR_StartBand && band <= config->SDR_EndBand;
}

// Channels 0 and 1 are measured from their first band's first pixel to
// their second band's last: pixels between the two bands, if any, get the
// same per-pixel steps as the bands, so the cross-correlation reads values
// made like every other. They are never written out.
std::vector<BandView> gapsBetweenBands(const Config* config, const FCD* fcd) {
  std::vector<BandView> gaps;
  for (auto [lower, upper] : {std::pair{BAND_1A, BAND_1B}, std::pair{BAND_2A, BAND_2B}}) {
    if (!isSolarBand(config, lower) || !isSolarBand(config, upper)) continue;
    const BandView a = BandView__of(fcd, lower), b = BandView__of(fcd, upper);
    // Bands ending at 500 and starting at 503 leave the gap 501 to 502; with a start at 501 the
    // test reads 501 <= 500 and nothing is added. The gap carries the lower band's number, so
    // steps that depend on the band treat it as part of that one.
    if (a.last + 1 <= b.first - 1)
      gaps.push_back(BandView{lower, a.channel, static_cast<int16_t>(a.last + 1),
                              static_cast<int16_t>(b.first - 1)});
  }
  return gaps;
}

// First and last pixel of the measured spectrum of each channel.
struct ChannelSpan {
  int first, last;
};
// For the last two channels the first and last band are the same. The span comes from the
// product's band table and ignores which bands the run selected.
ChannelSpan channelSpan(const FCD* fcd, int channel) {
  static constexpr int firstBand[NUMBER_OF_CHANNELS] = {BAND_1A, BAND_2A, BAND_3, BAND_4};
  static constexpr int lastBand[NUMBER_OF_CHANNELS] = {BAND_1B, BAND_2B, BAND_3, BAND_4};
  return {fcd->BCR[firstBand[channel]].Start, fcd->BCR[lastBand[channel]].End};
}

// True only when all six listed switches are on; with one of them off the irradiance keeps the
// unit the calibration step gave it.
bool photonUnits(const Config* config) {
  for (int s :
       {CAL_LEAKAGE, CAL_FIXED, CAL_STRAYLIGHT, CAL_NORMALIZE, CAL_INTENSITY, CAL_UNIT_CONVERSION})
    if (config->calibrationFilter[s] == 0) return false;
  return true;
}

}  // namespace

FunctionStatus SDR__init(SDR* sdr, DetectorRows* wavelengths, const Config* config, FCD* fcd,
                         const DegradationParameter* parameters) {
  const std::vector<BandView> bands = solarBands(config, fcd);
  std::vector<BandView> pixels = bands;
  for (const BandView& gap : gapsBetweenBands(config, fcd)) pixels.push_back(gap);
  IntensityC& intensity = fcd->IntensityC;
  const UTC date = intensity.SunMeanReferenceDate;

  auto clear = [&] {
    for (const BandView& v : bands) {
      const int c = v.channel;
      std::ranges::fill(v.pixels(sdr->Irradiance[c]), 0.0f);
      std::ranges::fill(v.pixels(sdr->Error1[c]), 0.0f);
      std::ranges::fill(v.pixels(sdr->Error2[c]), 0.0f);
      std::ranges::fill(v.pixels(sdr->PixelFlag[c]), int16_t{0});
    }
  };
  clear();

  // The static read keeps the index within the sets.
  const SpectralC* set = &fcd->SpectralC[fcd->SpectralCalibrationIndex];
  // Wavelengths come first because the degradation, azimuth and photon steps all take them as
  // input.
  for (const BandView& v : pixels)
    SpectralC__apply(set, static_cast<ScienceData_e>(v.band), (*wavelengths)[v.channel].data(),
                     v.first, v.last);

  // Both corrections get a span on the mean reference inside fcd, not a copy, and must run before
  // IntensityC__CalculateSunCalibrated, which works from the same record.
  if (config->correctDegradationFlag == 1) {
    for (const BandView& v : pixels) {
      if (DegradationParameter__Apply(
              parameters, v, (*wavelengths)[v.channel],
              RowSpan(intensity.SunMeanReference[v.channel], PIXELS_PER_CHANNEL),
              &date) != SUCCESS) {
        SDR_LOG.fatal("5.3__430", KIND_NONE, "Error while correcting mean sun degradation");
        return FATAL;
      }
    }
  }
  if (config->correct_BSDF_Flag == 1) {
    // The mean azimuth is already the offset from the azimuth centre.
    float x = 0.0f;
    BSDF__CalculateMeanSunAzimuth(&x, date.days, date.milliseconds);
    for (const BandView& v : pixels)
      BSDF__CorrectAzimuth(&parameters->azimuth_corr, x, v,
                           RowSpan(intensity.SunMeanReference[v.channel], PIXELS_PER_CHANNEL),
                           (*wavelengths)[v.channel]);
  }
  for (const BandView& v : pixels)
    IntensityC__CalculateSunCalibrated(&intensity, v, sdr->Irradiance[v.channel]);
  // The conversion uses the wavelengths as they are before any cross-correlation shift, and it
  // comes first so that the measured spectra copied below are already in the final unit.
  if (photonUnits(config)) {
    for (const BandView& v : pixels) {
      DetectorRow& irradiance = sdr->Irradiance[v.channel];
      const DetectorRow& lambda = (*wavelengths)[v.channel];
      for (int i = v.first; i <= v.last; ++i) irradiance[i] = Watt2Photon(irradiance[i], lambda[i]);
    }
  }

  if (config->xCorrelationFlag == 1) {
    Spectrum measured[NUMBER_OF_CHANNELS];
    Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS];
    // On failure SDR__Init_XCorr has already released the spectra, so returning at once is enough.
    if (SDR__Init_XCorr(wavelengths, fcd, sdr, measured, reference) != SUCCESS) return FATAL;
    WavelengthCalibrationResults results{};
    FunctionStatus status[NUMBER_OF_CHANNELS];
    {
      // Windows of one length share their plans over the four channels.
      TransformPlans plans;
      for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
        status[c] =
            Spectrum__wavelengthCalibration(&measured[c], c, reference[c], &results, &plans);
    }
    if (config->calFileFlag != 0 && config->FCD_DumpStream != nullptr)
      SDR__Show_XCorr(config->FCD_DumpStream, &results);
    for (const BandView& v : bands) {
      const int c = v.channel;
      // A channel whose fit failed or is too uncertain keeps its unshifted wavelengths; the other
      // channels are still corrected and the run goes on.
      if (!SDR__appliesWavelengthCorrection(status[c], results.spectralError[c])) continue;
      // The polynomial is evaluated at the uncorrected wavelength and gives the shift to subtract:
      // at 400.00 a value of 0.02 leaves 399.98.
      for (float& w : v.pixels((*wavelengths)[c]))
        w = to_single(w -
                      Spectrum__EvalPolynom_d(w, results.coefficient[c], MAX_SHIFT_COEFFICIENTS));
    }
    SDR__Delete_XCorr(measured, reference);
  }

  for (const BandView& v : bands) {
    const int c = v.channel;
    std::ranges::fill(v.pixels(sdr->Error1[c]), 0.0f);
    std::ranges::fill(v.pixels(sdr->Error2[c]), 0.0f);
    std::ranges::fill(v.pixels(sdr->PixelFlag[c]), int16_t{0});
  }
  return SUCCESS;
}

bool SDR__appliesWavelengthCorrection(FunctionStatus status, double spectralError) {
  // Written so that a spectral error that is not a number fails the test.
  return status == SUCCESS && spectralError <= MAXIMUM_SPECTRAL_ERROR;
}

FunctionStatus SDR__Init_XCorr(const DetectorRows* wavelengths, const FCD* fcd, const SDR* sdr,
                               Spectrum measured[NUMBER_OF_CHANNELS],
                               Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS]) {
  try {
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      const ChannelSpan span = channelSpan(fcd, c);
      Spectrum& m = measured[c];
      m = Spectrum{};
      if (span.last >= span.first) {
        // The end is exclusive, hence the added 1: pixels 10 to 12 copy three values. A channel
        // with last below first stays an empty spectrum with numberOfValues 0.
        const auto from = static_cast<std::ptrdiff_t>(span.first),
                   to = static_cast<std::ptrdiff_t>(span.last) + 1;
        m.re.assign(sdr->Irradiance[c].begin() + from, sdr->Irradiance[c].begin() + to);
        m.grid.assign((*wavelengths)[c].begin() + from, (*wavelengths)[c].begin() + to);
      }
      m.numberOfValues = static_cast<int32_t>(m.re.size());
      m.hasGrid = 1;
      m.constantSamplingInterval = 0;
      for (int s = 0; s < TEMPLATE_SEGMENTS; ++s) {
        const float* table = kurucz_table(c, s);
        // One table holds n grid values followed by n spectrum values: with n = 3, entries 0 to 2
        // go to grid and 3 to 5 to re. The lengths lie in one flat array, TEMPLATE_SEGMENTS per
        // channel.
        const int n = n_kurucz[c * TEMPLATE_SEGMENTS + s];
        Spectrum& r = reference[c][s];
        r = Spectrum{};
        r.grid.assign(table, table + n);
        r.re.assign(table + n, table + 2 * n);
        r.numberOfValues = n;
        r.hasGrid = 1;
        r.constantSamplingInterval = 1;
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory can run out halfway through the channels, so every spectrum is released here, filled
    // or not.
    SDR__Delete_XCorr(measured, reference);
    SDR_LOG.fatal("5.3__446", KIND_ALLOCATE, "for the cross-correlation spectra");
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus SDR__Delete_XCorr(Spectrum measured[NUMBER_OF_CHANNELS],
                                 Spectrum reference[NUMBER_OF_CHANNELS][TEMPLATE_SEGMENTS]) {
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    Spectrum__destructor(&measured[c]);
    for (int s = 0; s < TEMPLATE_SEGMENTS; ++s) Spectrum__destructor(&reference[c][s]);
  }
  return SUCCESS;
}

FunctionStatus SDR__Show_XCorr(FILE* stream, const WavelengthCalibrationResults* results) {
  // The arrays are indexed by channel first but printed the other way round: one line per
  // coefficient, one column per channel.
  auto rows = [&](const double(*values)[MAX_SHIFT_COEFFICIENTS]) {
    for (int k = 0; k < MAX_SHIFT_COEFFICIENTS; ++k) {
      for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%e", values[c][k]);
      fputs("\n", stream);
    }
  };
  fputs("\n", stream);
  fputs("X-Correlation coefficients\n", stream);
  rows(results->coefficient);
  fputs("\n", stream);
  fputs("X-Correlation coefficient errors\n", stream);
  rows(results->coefficientError);
  fputs("\n", stream);
  fputs("Spectral Error (standard deviation) \n", stream);
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) fprintf(stream, "\t%lf", results->spectralError[c]);
  fputs("\n", stream);
  fputs("\n", stream);
  fputs("Maximum spectral Error (standard deviation)\n", stream);
  fprintf(stream, "\t%lf\n", MAXIMUM_SPECTRAL_ERROR);
  return SUCCESS;
}
