/*
 * Turns a pixel's signal and the fixed key data into error estimates, then marks negative pixels,
 * once for measurements (EDR) and once for the solar spectrum (SDR). For a measurement, the
 * product type and switches first become one calibration type, which decides the key data read and
 * the formula used for error 2. The signal copy, BSDF values and polarisation data must already be
 * in the work structure from the spectrum calibration of the same measurement. Both flagging
 * functions run the error calculation first and go on flagging when it reports a problem. Results
 * are written in place into channel rows, so a band touches only its own pixel range.
 */
#include "calibration/error_model.h"

#include <cmath>

#include "calibration/polarization.h"
#include "support/band.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite EDR_LOG{LOG_LEVEL_0_TO_1, "EDR"};
constexpr LogSite SDR_LOG{LOG_LEVEL_0_TO_1, "SDR"};

// Noise model of a detector pixel: sqrt(S * 937 + (D * 937)^2 + 468.5^2) / 937.
constexpr double NOISE_SCALE = 937.0;
constexpr double NOISE_FLOOR = 219492.25;  // 468.5 squared
// Magnitudes below this count as zero.
constexpr double SMALLEST_USABLE = 1e-20;
// Key-data errors are given as three standard deviations.
constexpr float KEY_DATA_SIGMAS = 3.0f;
// A polarisation record with a coefficient above this feeds no factor.
constexpr float LARGEST_VALID_COEFFICIENT = 99.0f;
constexpr float ERROR_NOT_COMPUTABLE = -1.0f;

// Bands that take the substitute polarisation record when the work structure's band-1a flag is
// set; other bands keep the measurement's own record.
bool isBand1aFamily(int band) {
  return band == BAND_1A || band == BLIND_1A || band == STRAYLIGHT_1A;
}

// This predicate and the next two tell which uncertainties enter error 2. A combined type answers
// true to two of them: CALTYPE_POLARIZATION_RESPONSE here and in usesResponse,
// CALTYPE_SUN_BSDF_RESPONSE in usesResponse and usesBsdf.
bool usesPolarizationFactor(int type) {
  return type == CALTYPE_POLARIZATION || type == CALTYPE_POLARIZATION_RESPONSE;
}
bool usesResponse(int type) {
  return type == CALTYPE_SUN_RESPONSE || type == CALTYPE_SUN_BSDF_RESPONSE ||
         type == CALTYPE_RESPONSE || type == CALTYPE_POLARIZATION_RESPONSE;
}
bool usesBsdf(int type) { return type == CALTYPE_SUN_BSDF || type == CALTYPE_SUN_BSDF_RESPONSE; }

// One coefficient over the limit rejects the whole record; exactly 99 still passes, and there is
// no lower limit.
bool validForFactor(const PolarizationC& record) {
  for (float c : record.Coefficient)
    if (c > LARGEST_VALID_COEFFICIENT) return false;
  return true;
}

double square(double x) { return x * x; }

// Detector noise of a pixel whose signal after the pixel gain is s, with the
// array noise d of the measurement's leakage set.
float pixelNoise(float s, float d) {
  // With s = 0 and d = 0 only the floor remains: 468.5 / 937 = 0.5. With s = 1000 and d = 1 the
  // sum is 937000 + 877969 + 219492.25, its root about 1426.3 and the noise about 1.52.
  const float root = to_single(std::sqrt(s * NOISE_SCALE + square(d * NOISE_SCALE) + NOISE_FLOOR));
  return root / static_cast<float>(NOISE_SCALE);
}

}  // namespace

// Switches that don't apply to a product are ignored: BSDF for earthshine, polarisation for sun,
// both for moon. A moon measurement with all three on therefore gets CALTYPE_RESPONSE.
int CalibrationTypeGet(int productType, const int switches[NUMBER_OF_CALIBRATIONS]) {
  const bool p = switches[CAL_POLARIZATION] != 0;
  const bool i = switches[CAL_INTENSITY] != 0;
  const bool b = switches[CAL_BSDF] != 0;
  switch (productType) {
    case PRODUCT_EARTHSHINE:
      if (p && i) return CALTYPE_POLARIZATION_RESPONSE;
      if (p) return CALTYPE_POLARIZATION;
      return i ? CALTYPE_RESPONSE : CALTYPE_NOISE;
    case PRODUCT_SUN:
      if (b && i) return CALTYPE_SUN_BSDF_RESPONSE;
      if (b) return CALTYPE_SUN_BSDF;
      return i ? CALTYPE_SUN_RESPONSE : CALTYPE_SUN_NOISE;
    case PRODUCT_MOON: return i ? CALTYPE_RESPONSE : CALTYPE_NOISE;
    default: return CALTYPE_NONE;
  }
}

// A pixel or time that fails only lowers the status to WARNING; the loop carries on with the
// remaining pixels and bands. CALTYPE_NONE still gets error 1, since that needs no key data beyond
// the array noise.
FunctionStatus EDR__CalculateErrors(const int bandself[NUMBER_OF_BANDS],
                                    const int switches[NUMBER_OF_CALIBRATIONS], const FCD* fcd,
                                    const Grids* grids, EDR* edr, const CalibrationWork& work) {
  FunctionStatus status = SUCCESS;
  const PixelPar& pixelPar = edr->PixelPar;
  DR& dr = edr->DR;
  char timeText[UTC_TEXT_SIZE];
  if (!UTC__timeText(pixelPar.UTC, timeText)) {
    status = WARNING;
    EDR_LOG.warning("5.3__202", KIND_NONE, "converting the UTC time of Geolocation");
  }
  const int type = CalibrationTypeGet(edr->ProductType, switches);
  const float arrayNoise = fcd->LeakageC[pixelPar.LeakageParameterIndex].ArrayNoise;

  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    if (!bandself[b] || !dr.BandPresent[b]) continue;
    const BandView band = BandView__of(fcd, b);
    const auto ch = static_cast<size_t>(band.channel);
    const KeyDataCalibrationL1& keyData =
        fcd->KeyDataCalibrationL1[dr.Band[b].KeyDataCalibrationIndex];

    // Polarisation factor and its error over the band.
    DetectorRow factor, factorError;
    const PolarizationC& record = work.band1aPolarizationFlag != 0 && isBand1aFamily(b)
                                      ? work.band1aRecord
                                      : pixelPar.PolarizationC;
    // With a rejected record the type stays a polarisation type, but factor 1 and error 0 make the
    // polarisation term vanish from error 2.
    if (usesPolarizationFactor(type) && validForFactor(record)) {
      const ConstRowSpan pixelGrid =
          GridRow(grids, pixelPar.SpectralCalibrationIndex, band.channel);
      DetectorRow scratch;
      // The lambda computes the row by moving EtaOmega from the fixed calibration data's spectral
      // grid to this measurement's grid. The two indices and the band passed with it are the ones
      // that select its inputs.
      const ConstRowSpan eta = ResampledRows__get(
          work.resampled, ResampledKind::Eta, dr.Band[b].KeyDataCalibrationIndex,
          pixelPar.SpectralCalibrationIndex, b, scratch, [&](RowSpan row) {
            PolarizationC__ResampleEta(keyData.EtaOmega,
                                       GridRow(grids, fcd->SpectralCalibrationIndex, band.channel),
                                       pixelGrid, band, row);
          });
      // The curve of the polarisation step, when it used the same record.
      const PolarizationCurve& kept = work.polarizationCurve[b];
      // Both branches fill factor and factorError; the first takes the q curve already at hand
      // instead of starting from the record alone.
      if (PolarizationCurve__serves(kept, record, pixelGrid, band))
        PolarizationC__ComputePolFakErrorOfCurve(record, kept.q, eta, pixelGrid, band,
                                                 fcd->KeyDataError, factor, factorError, timeText);
      else
        PolarizationC__ComputePolFakErrorResampled(record, eta, pixelGrid, band, fcd->KeyDataError,
                                                   factor, factorError, timeText);
    } else {
      for (float& f : band.pixels(factor)) f = 1.0f;
      for (float& e : band.pixels(factorError)) e = 0.0f;
    }

    for (int16_t p = band.first; p <= band.last; ++p) {
      const float s = work.signalCopy[ch][p];
      const float v = dr.Signal[ch][p];
      const float noise = pixelNoise(s, arrayNoise);
      // Error 1 divides by s, so this test must come first. Error 2 is given up here too, even for
      // types whose formula doesn't divide by s.
      if (std::fabs(s) < SMALLEST_USABLE) {
        status = WARNING;
        dr.Error1[ch][p] = ERROR_NOT_COMPUTABLE;
        dr.Error2[ch][p] = ERROR_NOT_COMPUTABLE;
        continue;
      }
      // Scales the noise by the ratio of calibrated to uncalibrated signal, keeping the relative
      // noise: noise 1.5 on s = 1000 becomes 3 when v = 2000.
      dr.Error1[ch][p] = to_single(static_cast<double>(noise) / s * v);

      // Neutral values: a step that is off leaves its divisor at 1 and its error term at 0, so one
      // formula serves several types.
      float r = 1.0f, errorR = 0.0f, bsdf = 1.0f, errorB = 0.0f;
      if (usesResponse(type)) {
        r = keyData.RadianceResponse[p];
        // The key-data error is relative, so it is multiplied by the response: 0.03 / 3 * 200
        // gives an absolute error of 2.
        errorR = fcd->KeyDataError.Response_f2_SMDep[ch][p] / KEY_DATA_SIGMAS * r;
      }
      if (usesBsdf(type)) {
        bsdf = work.bsdfValues[ch][p];
        errorB = KeyDataError__Get(&fcd->KeyDataError, KDE_BSDF, band.channel, p) /
                 KEY_DATA_SIGMAS * bsdf;
      }
      // Error 1 is already stored and stays valid, as it doesn't depend on the response.
      if (std::fabs(r) < SMALLEST_USABLE) {
        status = WARNING;
        dr.Error2[ch][p] = ERROR_NOT_COMPUTABLE;
        continue;
      }
      const double n = noise, S = s, R = r, B = bsdf, F = factor[p];
      switch (type) {
        case CALTYPE_SUN_NOISE:
        case CALTYPE_NOISE: dr.Error2[ch][p] = to_single(n / v); break;
        case CALTYPE_SUN_BSDF:
        case CALTYPE_SUN_RESPONSE:
        case CALTYPE_SUN_BSDF_RESPONSE:
          // Error propagation for S / (R * B), one term each for noise, response and BSDF. With n
          // = 2, S = 1000, R = 10, B = 2, errorR = 0.1 and errorB = 0.02 the terms are 0.1, 0.5
          // and 0.5, giving about 0.71.
          dr.Error2[ch][p] =
              to_single(std::sqrt(square(n / (R * B)) + square(S * errorR / (R * R * B)) +
                                  square(S * errorB / (R * B * B))));
          break;
        case CALTYPE_POLARIZATION:
        case CALTYPE_RESPONSE:
        case CALTYPE_POLARIZATION_RESPONSE:
          // The same propagation for S * F / R, with the polarisation factor multiplying instead
          // of a BSDF dividing.
          dr.Error2[ch][p] =
              to_single(std::sqrt(square(F * n / R) + square(S * factorError[p] / R) +
                                  square(S * F * errorR / (R * R))));
          break;
        default: break;  // no error 2: it keeps its 0
      }
    }
  }
  return status;
}

// Errors are limited to the bands chosen in bandself, but flags are set on all present bands.
FunctionStatus EDR__calculateErrorsAndFlags(EDR* edr, const Grids* grids,
                                            const int bandself[NUMBER_OF_BANDS],
                                            const int switches[NUMBER_OF_CALIBRATIONS],
                                            const FCD* fcd, const CalibrationWork& work) {
  FunctionStatus status = SUCCESS;
  if (EDR__CalculateErrors(bandself, switches, fcd, grids, edr, work) != SUCCESS) {
    status = WARNING;
    char timeText[UTC_TEXT_SIZE];
    UTC__timeText(edr->PixelPar.UTC, timeText);
    EDR_LOG.warning("5.3__505", KIND_NONE,
                    strfmt("Cannot calculate Spectrum Errors in Pixel: %s", timeText));
  }
  DR& dr = edr->DR;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    if (!dr.BandPresent[b]) continue;
    const BandView band = BandView__of(fcd, b);
    const auto ch = static_cast<size_t>(band.channel);
    auto flags = band.pixels(dr.PixelFlag[ch]);
    auto signal = band.pixels(dr.Signal[ch]);
    // The index counts from the band's first pixel, not the channel's. For a negative signal, flag
    // 12 becomes 9 while flag 5 is kept.
    for (size_t i = 0; i < flags.size(); ++i)
      if ((flags[i] == 0 || flags[i] > NEGATIVE_FLAG) && signal[i] < 0.0f) flags[i] = NEGATIVE_FLAG;
  }
  return status;
}

// Propagates errors through reference / response. With reference 500, relative error 0.02,
// response 5 and key-data error 0.03, the absolute errors are 10 and 0.05, and error 2 is sqrt(2^2
// + 1^2), about 2.24.
FunctionStatus SDR__calculateErrors(SDR* sdr, const Config* config, const FCD* fcd) {
  FunctionStatus status = SUCCESS;
  const IntensityC& intensity = fcd->IntensityC;
  for (int b = config->SDR_StartBand; b <= config->SDR_EndBand; ++b) {
    const BandView band = BandView__of(fcd, b);
    const auto ch = static_cast<size_t>(band.channel);
    for (int16_t p = band.first; p <= band.last; ++p) {
      const float reference = intensity.SunMeanReference[ch][p];
      const float relativeError = intensity.SunMeanReferenceError[ch][p];
      const float response = intensity.InstrumentResponse[ch][p];
      const float errorReference = relativeError * reference;
      // Stored before the response test, so error 1 remains usable where error 2 becomes -1.
      sdr->Error1[ch][p] = relativeError * sdr->Irradiance[ch][p];
      const float errorResponse =
          fcd->KeyDataError.Response_f2_SMDep[ch][p] / KEY_DATA_SIGMAS * response;
      if (std::fabs(response) < SMALLEST_USABLE) {
        status = WARNING;
        sdr->Error2[ch][p] = ERROR_NOT_COMPUTABLE;
        continue;
      }
      const double R = response;
      sdr->Error2[ch][p] = to_single(
          std::sqrt(square(errorReference / R) + square(reference * errorResponse / (R * R))));
    }
  }
  return status;
}

FunctionStatus SDR__calculateErrorsAndFlags(SDR* sdr, const Config* config, const FCD* fcd) {
  FunctionStatus status = SUCCESS;
  if (SDR__calculateErrors(sdr, config, fcd) != SUCCESS) {
    status = WARNING;
    SDR_LOG.warning("5.3__836", KIND_NONE, "Cannot calculate Solar Errors");
  }
  const IntensityC& intensity = fcd->IntensityC;
  for (int b = config->SDR_StartBand; b <= config->SDR_EndBand; ++b) {
    const BandView band = BandView__of(fcd, b);
    const auto ch = static_cast<size_t>(band.channel);
    for (int16_t p = band.first; p <= band.last; ++p) {
      int16_t& flag = sdr->PixelFlag[ch][p];
      // Leaves flags that are already 9 or rank before it; 0 and values above 9 go on to the test.
      if (flag != 0 && flag <= NEGATIVE_FLAG) continue;
      // The inputs are tested as well because two negatives divide to a positive value: -4 / -2 =
      // 2 would hide both signs.
      if (sdr->Irradiance[ch][p] < 0.0f || intensity.InstrumentResponse[ch][p] < 0.0f ||
          intensity.SunMeanReference[ch][p] < 0.0f)
        flag = NEGATIVE_FLAG;
    }
  }
  return status;
}
