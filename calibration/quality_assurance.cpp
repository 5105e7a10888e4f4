#include "calibration/quality_assurance.h"

namespace {

// Detector pixels at which the first and last wavelength of a channel are
// taken.
constexpr double QA_FIRST_PIXEL = 10.0;
constexpr double QA_LAST_PIXEL = 1013.0;

// The powers of the pixel numbers used here are exact, so each term is
// rounded once, as a0 + a1*x + a2*x^2 + a3*x^3 + a4*x^4 reads.
double wavelength(const double a[SPECTRAL_POLYNOMIAL_COEFFICIENTS], double x) {
  const double x2 = x * x, x3 = x2 * x, x4 = x3 * x;
  return a[0] + a[1] * x + a[2] * x2 + a[3] * x3 + a[4] * x4;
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
