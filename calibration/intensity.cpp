#include "calibration/intensity.h"

#include <algorithm>
#include <cmath>

#include "numeric/resample.h"
#include "support/log.h"
#include "support/text.h"

namespace {

constexpr LogSite INTENSITY_LOG{LOG_EXTRACT_DATA, "Intensity"};

constexpr double PI = 3.141592653589793;
constexpr double PHOTONS_PER_WATT = 5.034036e8;

// Wavelength nodes (nm) of the jump curves and the PMD whose value each
// node carries.
constexpr int JUMP_NODES = 7;
constexpr float kJumpWavelength[JUMP_NODES] = {310.0f, 332.0f, 354.12f, 481.54f,
                                               699.5f, 750.0f, 800.0f};
constexpr int kJumpPmd[JUMP_NODES] = {0, 0, 0, 1, 2, 2, 2};

// y resampled from all pixels of the reference grid onto the band's pixels
// of the pixel grid.
void resampleRow(ConstRowSpan referenceGrid, ConstRowSpan y, ConstRowSpan pixelGrid, BandView band,
                 DetectorRow& out) {
  fit_grid_akima(referenceGrid.data(), y.data(), PIXELS_PER_CHANNEL, pixelGrid.data(), out.data(),
                 band.first, band.last);
}

// The jump curve through the node values of the PMDs.
void jumpCurve(const float (&pmdValue)[NUMBER_OF_PMDS], ConstRowSpan pixelGrid, BandView band,
               DetectorRow& out) {
  float y[JUMP_NODES];
  for (int n = 0; n < JUMP_NODES; ++n) y[n] = pmdValue[kJumpPmd[n]];
  fit_grid_akima(kJumpWavelength, y, JUMP_NODES, pixelGrid.data(), out.data(), band.first,
                 band.last);
}

// Readouts the integration of t seconds covers, 0 to 16 for 0 <= t <= 1.5 s.
int coveredReadouts(float t) {
  return static_cast<int>(std::trunc(t * 16.0 / JUMP_MAX_INTEGRATION_TIME));
}

}  // namespace

void IntensityC__Apply(BandView band, ConstRowSpan referenceGrid, ConstRowSpan radianceResponse,
                       RowSpan signal, ConstRowSpan pixelGrid) {
  DetectorRow response;
  resampleRow(referenceGrid, radianceResponse, pixelGrid, band, response);
  IntensityC__ApplyResampled(band, radianceResponse, response, signal);
}

void IntensityC__ResampleResponse(BandView band, ConstRowSpan referenceGrid,
                                  ConstRowSpan radianceResponse, ConstRowSpan pixelGrid,
                                  RowSpan response) {
  fit_grid_akima(referenceGrid.data(), radianceResponse.data(), PIXELS_PER_CHANNEL,
                 pixelGrid.data(), response.data(), band.first, band.last);
}

void IntensityC__ApplyResampled(BandView band, ConstRowSpan radianceResponse, ConstRowSpan response,
                                RowSpan signal) {
  for (int i = band.first; i <= band.last; ++i) {
    float r = response[i];
    // Where the stored response is zero, a small resampled value is only the
    // curve's swing from the neighbours.
    if (std::fabs(radianceResponse[i]) < 1e-20 && std::fabs(r) < 0.6) r = 0.0f;
    signal[i] = std::fabs(r) > 1e-20 ? signal[i] / r : 0.0f;
  }
}

void IntensityC__CalculateAlbedo(BandView band, ConstRowSpan irradiance, ConstRowSpan referenceGrid,
                                 RowSpan signal, ConstRowSpan pixelGrid) {
  DetectorRow sun;
  resampleRow(referenceGrid, irradiance, pixelGrid, band, sun);
  for (int i = band.first; i <= band.last; ++i)
    signal[i] = std::fabs(sun[i]) > 1e-20 ? signal[i] / sun[i] : 0.0f;
}

void IntensityC__CalculateSunCalibrated(const IntensityC* intensity, BandView band,
                                        RowSpan irradiance) {
  const float* reference = intensity->SunMeanReference[band.channel];
  const float* response = intensity->InstrumentResponse[band.channel];
  for (int i = band.first; i <= band.last; ++i)
    irradiance[i] = std::fabs(response[i]) > 1e-20 ? reference[i] / response[i] : 0.0f;
}

FunctionStatus IntensityC__ApplyPMD(const IntensityC* intensity,
                                    const float wavelengths[NUMBER_OF_PMDS], int k,
                                    std::span<float, PMD_READOUTS> readouts, const char* timeText) {
  const float* w = intensity->SunMeanPMD_Wavelength;
  const float* v = intensity->SunMeanPMD_Value;
  // Two more nodes on the straight lines 10 nm inside the outer ones keep the
  // curve from swinging between the three values.
  const float x[5] = {w[0], w[0] + 10.0f, w[1], w[2] - 10.0f, w[2]};
  float y[5];
  fit_grid_linear(w, v, NUMBER_OF_PMDS, x, y, 0, 4);
  float mean[NUMBER_OF_PMDS];
  fit_grid_akima(x, y, 5, wavelengths, mean, 0, NUMBER_OF_PMDS - 1);
  if (v[k] < 1e-9 || mean[k] < 1e-9) {
    INTENSITY_LOG.warning(
        "3.5_221", KIND_PROBLEMS,
        strfmt("Invalid MeanPMD (Sun) value for PMD %d - PixelDate %s", k + 1, timeText));
    return ERROR;
  }
  for (float& r : readouts) r = r / mean[k];
  return SUCCESS;
}

void IntensityC__PrepareJumpCorrection(const PmdReadouts& readouts, float t,
                                       float sums[NUMBER_OF_PMDS]) {
  if (t > JUMP_MAX_INTEGRATION_TIME) return;
  const int covered = coveredReadouts(t);
  for (int k = 0; k < NUMBER_OF_PMDS; ++k) {
    float sum = 0.0f;
    for (int j = PMD_READOUTS - covered; j < PMD_READOUTS; ++j) sum += readouts[k][j];
    sums[k] = sum;
  }
}

void IntensityC__CorrectJumps(BandView band, ConstRowSpan pixelGrid, RowSpan signal, float t,
                              int16_t gap, const PmdReadouts& readouts,
                              const float sums[NUMBER_OF_PMDS], RowSpan previous) {
  const int last = PMD_READOUTS - 1;
  DetectorRow end;
  jumpCurve({readouts[0][last], readouts[1][last], readouts[2][last]}, pixelGrid, band, end);
  if (t <= JUMP_MAX_INTEGRATION_TIME && gap == 1) {
    DetectorRow integrated, start;
    jumpCurve({sums[0], sums[1], sums[2]}, pixelGrid, band, integrated);
    if (t < JUMP_MAX_INTEGRATION_TIME) {
      // The readout where the integration began; an integration time is
      // never negative, the clamp only keeps the index on the readouts.
      const int j = std::clamp(last - coveredReadouts(t), 0, last);
      jumpCurve({readouts[0][j], readouts[1][j], readouts[2][j]}, pixelGrid, band, start);
    } else {
      // 1.5 s: the integration began where the previous pixel's ended.
      std::copy(previous.begin(), previous.end(), start.begin());
    }
    for (int i = band.first; i <= band.last; ++i) {
      // The later a pixel is read out, the more of the level change it saw.
      const float change = (static_cast<float>(i) / 1024.0f) * (start[i] - end[i]);
      const float total = integrated[i] + change;
      // No factor where the PMD signal and its change cancel (a zero band-4
      // time leaves both zero).
      if (std::fabs(total) > 1e-20) signal[i] = signal[i] * (integrated[i] / total);
    }
  }
  for (int i = band.first; i <= band.last; ++i) previous[i] = end[i];
}

void Reflectivity__Compute(BandView band, float solarZenith, ConstRowSpan irradiance,
                           ConstRowSpan signal, RowSpan reflectivity) {
  const double cosine = std::cos(solarZenith * PI / 180.0);
  for (int i = band.first; i <= band.last; ++i) {
    const float d = to_single(cosine * irradiance[i]);
    reflectivity[i] = (d > 1e-30 || d < -1e-30) ? to_single(signal[i] * PI / d) : 0.0f;
  }
}

namespace {

// Mean over the pixels centre-5 .. centre+5 that lie in the band; false when
// fewer than seven do.
bool meanAround(BandView band, ConstRowSpan values, int centre, float* mean) {
  const int from = std::max<int>(centre - 5, band.first);
  const int to = std::min<int>(centre + 5, band.last);
  if (to - from + 1 < 7) return false;
  float sum = 0.0f;
  for (int i = from; i <= to; ++i) sum += values[i];
  *mean = sum / static_cast<float>(to - from + 1);
  return true;
}

}  // namespace

FunctionStatus Reflectivity__Check(BandView band3, ConstRowSpan grid3, ConstRowSpan reflectivity3,
                                   BandView band4, ConstRowSpan grid4, ConstRowSpan reflectivity4,
                                   int* result, float wavelength) {
  *result = 0;
  // Both searches stay inside their band.
  int i = band3.last;
  while (i >= band3.first && !(grid3[i] <= wavelength)) --i;
  float m3;
  if (i < band3.first || !meanAround(band3, reflectivity3, i, &m3)) return ERROR;
  int j = band4.first;
  while (j <= band4.last && !(grid4[j] >= wavelength)) ++j;
  float m4;
  if (j > band4.last || !meanAround(band4, reflectivity4, j, &m4)) return ERROR;
  float f;
  if (m4 > m3)
    f = std::fabs(m3) > 1e-30 ? m4 / m3 : 0.0f;
  else
    f = std::fabs(m4) > 1e-30 ? m3 / m4 : 0.0f;
  if (f >= 1.0 && f <= 1.1)
    *result = 0;
  else if (f > 1.1 && f <= 1.4)
    *result = 1;
  else
    *result = 2;
  return SUCCESS;
}

float Watt2Photon(float value, float wavelength) {
  return to_single(value * (wavelength * PHOTONS_PER_WATT));
}

float Photon2Watt(float value, float wavelength) {
  return to_single(value / (wavelength * PHOTONS_PER_WATT));
}
