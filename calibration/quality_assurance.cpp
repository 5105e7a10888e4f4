#include "calibration/quality_assurance.h"

namespace {

// Detector pixels at which the first and last wavelength of a channel are
// taken.
constexpr double QA_FIRST_PIXEL = 10.0;
constexpr double QA_LAST_PIXEL = 1013.0;

double wavelength(const double a[SPECTRAL_POLYNOMIAL_COEFFICIENTS], double x) {
  return a[0] + a[1] * x + a[2] * x * x + a[3] * x * x * x + a[4] * x * x * x * x;
}

}  // namespace

void QA__WriteSpectral(FILE* s, const FCD* fcd) {
  fputs("\n\n", s);
  fputs("First and last wavelength per channel\n\n", s);
  fputs("Channel_1         Channel_2         Channel_3         Channel_4         \n", s);
  for (int i = 0; i < fcd->Nspec; ++i) {
    for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
      const double* a = fcd->SpectralC[i].coefficient[c];
      fprintf(s, "%-8.3f ", wavelength(a, QA_FIRST_PIXEL));
      fprintf(s, "%-8.3f ", wavelength(a, QA_LAST_PIXEL));
    }
    fputs("\n", s);
  }
}
