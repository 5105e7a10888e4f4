#include "calibration/quality_assurance.h"

#include <algorithm>
#include <cmath>

#include "calibration/detector_rows.h"
#include "calibration/polarization.h"
#include "calibration/solar_lines.h"
#include "product/grids.h"
#include "support/band.h"
#include "support/log.h"

namespace {

constexpr LogSite QA_LOG{LOG_LEVEL_0_TO_1, "QA"};
constexpr LogSite QA_EXTRACT_LOG{LOG_EXTRACT_DATA, "QA"};

// Detector pixels at which the first and last wavelength of a channel are
// taken.
constexpr double QA_FIRST_PIXEL = 10.0;
constexpr double QA_LAST_PIXEL = 1013.0;

// The bands whose first pixels are averaged, one per channel in channel
// order.
constexpr int MEAN_BANDS[NUMBER_OF_CHANNELS] = {BAND_1A, BAND_2A, BAND_3, BAND_4};
// The band of each PMD (1 to 3), the one whose integration time counts its
// readouts and whose channel (2 to 4) divides its sum.
constexpr int PMD_BANDS[NUMBER_OF_PMDS] = {BAND_2B, BAND_3, BAND_4};

// A signal at the ratio pixel must be above this for a table line.
constexpr double MIN_RATIO_SIGNAL = 1e-19;
// Above this sun zenith angle (degrees) the PMD ratios are 0.
constexpr double MAX_SUN_ZENITH = 96.0;
// An integration time of this many seconds covers all readouts of a PMD.
constexpr double FULL_READOUT_TIME = 1.5;

bool present(const EDR* edr, int band) { return edr->PixelPar.ScienceDataIndex[band] != -1; }

float signalAt(const EDR* edr, int channel, int pixel) {
  return edr->DR.Signal[static_cast<size_t>(channel)][static_cast<size_t>(pixel)];
}

// An earthshine measurement with bands 2b, 3 and 4 selected and present and a
// signal above the minimum at the ratio pixel of channels 2 to 4.
bool passesGate(const Config* config, const EDR* edr) {
  if (edr->ProductType != PRODUCT_EARTHSHINE) return false;
  for (int b : PMD_BANDS)
    if (!config->bandself[b] || !present(edr, b)) return false;
  for (int b : PMD_BANDS)
    if (!(signalAt(edr, Band2Channel(b), config->qaRatioPixel) > MIN_RATIO_SIGNAL)) return false;
  return true;
}

// a / b when both are fractional polarisation values in [0, 1], else 0.
float polarizationRatio(const PolarizationC& record, int a, int b) {
  return PolarizationC__isValid(record, a) && PolarizationC__isValid(record, b)
             ? record.Coefficient[a] / record.Coefficient[b]
             : 0.0f;
}

// The last readouts of PMD k that the integration time of its band covers,
// summed from the last one back, divided by the signal of the band's channel
// at the ratio pixel; 0 when the sun stands too low.
double pmdRatio(const Config* config, const EDR* edr, int k) {
  const int band = PMD_BANDS[k];
  const double t = edr->DR.Band[band].IntegrationTime;
  const double covered = std::trunc(t * PMD_READOUTS / FULL_READOUT_TIME);
  const int n = static_cast<int>(std::clamp(covered, 0.0, static_cast<double>(PMD_READOUTS)));
  double sum = 0.0;
  for (int i = PMD_READOUTS - 1; i >= PMD_READOUTS - n; --i)
    sum += edr->PixelPar.AuxiliaryParameter.PMD[k][i];
  if (!(edr->PixelPar.GeolocationC.NorthSunAngle[1].Zenith <= MAX_SUN_ZENITH)) return 0.0;
  return sum / signalAt(edr, Band2Channel(band), config->qaRatioPixel);
}

void streamNotOpen(const char* messageId) {
  QA_LOG.fatal(messageId, KIND_WRITE, " Quality Assurance file (*.qad) is not open");
}

}  // namespace

void QA__WriteSpectral(FILE* s, const FCD* fcd) {
  fputs("\n\n", s);
  fputs("First and last wavelength per channel\n\n", s);
  fputs("Channel_1         Channel_2         Channel_3         Channel_4         \n", s);
  for (int i = 0; i < fcd->Nspec; ++i) {
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      const double* a = fcd->SpectralC[i].coefficient[c];
      fprintf(s, "%-8.3f ", EvalPolynom_d(QA_FIRST_PIXEL, a, SPECTRAL_POLYNOMIAL_COEFFICIENTS));
      fprintf(s, "%-8.3f ", EvalPolynom_d(QA_LAST_PIXEL, a, SPECTRAL_POLYNOMIAL_COEFFICIENTS));
    }
    fputs("\n", s);
  }
}

FunctionStatus QA__WriteSun(const Config* config, const FCD* fcd, const SDR* sdr,
                            const DetectorRows* wavelengths, ChainState* state) {
  FILE* stream = config->QA_Stream;
  fputs("\n\n", stream);
  // A date without text form gives the placeholder; the QA file goes on.
  SFS__Write(stream, config, fcd);
  fputc('\n', stream);
  if (!SDR__writeLines(sdr, wavelengths, stream, config, fcd)) {
    QA_EXTRACT_LOG.fatal("5.2__221", KIND_WRITE, "SDR into exract level 1 file");
    return FATAL;
  }
  QA__writeHeading(config, state);
  return SUCCESS;
}

void QA__writeHeading(const Config* config, ChainState* state) {
  if (state->QA_HeaderWritten) return;
  FILE* s = config->QA_Stream;
  fputs("\n", s);
  fputs("\n", s);
  fputs("Mean values of first channel pixels - ", s);
  fputs("Ratios of fractional polarisation values - ", s);
  fputs("Ratios of PMD values and radiances\n\n", s);
  fputs("Pixel# ", s);
  fputs("Mean_Ch1 Mean_Ch2 Mean_Ch3 Mean_Ch4 ", s);
  fputs("p1/p7    p2/p1    p3/p1    ", s);
  fputs("S_PMD1       S_PMD2       S_PMD3 \n", s);
  // The ratio pixel stands under the three PMD columns.
  fprintf(s, "%72s/Ch2(%-4d)   /Ch3(%-4d)   /Ch4(%-4d)\n\n", "", config->qaRatioPixel,
          config->qaRatioPixel, config->qaRatioPixel);
  state->QA_HeaderWritten = 1;
}

FunctionStatus QA__writeLeakage(Config* config, const EDR* edr, const FCD* fcd, ChainState* state) {
  if (config->QA_Stream == nullptr) {
    streamNotOpen("5.2__298");
    return FATAL;
  }
  QA_PendingLine& line = state->QA_Pending;
  line = QA_PendingLine{};
  if (!passesGate(config, edr)) return SUCCESS;

  line.pending = true;
  line.MeasurementNumber = edr->PixelPar.MeasurementNumber;
  for (int k = 0; k < NUMBER_OF_CHANNELS; ++k) {
    const int band = MEAN_BANDS[k];
    if (!config->bandself[band] || !present(edr, band)) continue;
    const BandView view = BandView__of(fcd, band);
    // The averaged pixels stay inside every band met so far; a one-pixel
    // band still averages its one pixel.
    const int span = view.last - view.first;
    if (span < config->qaMeanPixels) config->qaMeanPixels = std::max(span, 1);
    double sum = 0.0;
    for (int i = 0; i < config->qaMeanPixels; ++i)
      sum += signalAt(edr, view.channel, view.first + i);
    line.Mean[k] = sum / config->qaMeanPixels;
  }
  return SUCCESS;
}

FunctionStatus QA__writeEDR(const Config* config, const EDR* edr, ChainState* state) {
  FILE* s = config->QA_Stream;
  if (s == nullptr) {
    streamNotOpen("5.2__408");
    return FATAL;
  }
  const QA_PendingLine line = state->QA_Pending;
  state->QA_Pending = QA_PendingLine{};
  if (!line.pending || line.MeasurementNumber != edr->PixelPar.MeasurementNumber ||
      !passesGate(config, edr))
    return SUCCESS;

  fprintf(s, "%-6d ", static_cast<int>(line.MeasurementNumber));
  for (double mean : line.Mean) fprintf(s, "%-8.3f ", mean);
  const PolarizationC& p = edr->PixelPar.PolarizationC;
  fprintf(s, "%-7.3f  ", static_cast<double>(polarizationRatio(p, 0, 6)));
  fprintf(s, "%-7.3f  ", static_cast<double>(polarizationRatio(p, 1, 0)));
  fprintf(s, "%-7.3f  ", static_cast<double>(polarizationRatio(p, 2, 0)));
  fprintf(s, "%-12.5g %-12.5g %-12.5g \n", pmdRatio(config, edr, 0), pmdRatio(config, edr, 1),
          pmdRatio(config, edr, 2));
  return SUCCESS;
}
