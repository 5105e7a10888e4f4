#include "calibration/quality_assurance.h"

#include "product/grids.h"

namespace {

// Detector pixels at which the first and last wavelength of a channel are
// taken.
constexpr double QA_FIRST_PIXEL = 10.0;
constexpr double QA_LAST_PIXEL = 1013.0;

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
