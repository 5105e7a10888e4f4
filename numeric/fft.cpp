/*
 * Transforms and convolves power-of-two data, with four1 doing the complex transform for every
 * other routine. realft and twofft pack real values into a complex array and use the symmetry of
 * real spectra to separate the results. convlv chains them: twofft transforms data and response
 * together, the spectra are multiplied or divided, and realft turns the result back.
 */
#include "numeric/fft.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "support/log.h"
#include "support/text.h"

constexpr LogSite CONVLV_LOG{LOG_LEVEL_0_TO_1, "convlv"};

// Index arithmetic runs in int: 2 * nn and the butterfly strides would not
// fit the 16-bit sizes of the interface for the largest transforms.

void four1(Vector data, int16_t nn, int isign) {
  const int n = 2 * int{nn};
  // Bit-reversal reordering.
  int j = 1;
  // i and j step over the real parts, j in bit-reversed order: for nn = 4, i runs 1, 3, 5, 7 and j
  // runs 1, 5, 3, 7. The test j > i swaps a pair once instead of swapping it back later.
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    int m = n >> 1;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Danielson-Lanczos butterflies, with the twiddle factors from the
  // trigonometric recurrence.
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = 6.28318530717959 / (isign * mmax);
    double wtemp = std::sin(0.5 * theta);
    // This is cos(theta) - 1, written with the half angle to keep its digits when theta is small.
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      for (int i = m; i <= n; i += istep) {
        const int k = i + mmax;
        const double tempr = wr * data[k] - wi * data[k + 1];
        const double tempi = wr * data[k + 1] + wi * data[k];
        data[k] = data[i] - tempr;
        data[k + 1] = data[i + 1] - tempi;
        data[i] += tempr;
        data[i + 1] += tempi;
      }
      // The update of wi still needs the old wr.
      wtemp = wr;
      wr = wtemp * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

void realft(Vector data, int16_t n, int isign) {
  const double c1 = 0.5;
  double c2 = 0.0;
  double theta = 3.141592653589793 / static_cast<double>(n);
  if (isign == 1) {
    c2 = -0.5;
    four1(data, n, 1);
  } else {
    c2 = 0.5;
    theta = -theta;
  }
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  const int n2p3 = 2 * int{n} + 3;
  // Separate the two interleaved half-length transforms.
  for (int i = 2; i <= n / 2; ++i) {
    // Bin i is handled with its mirror: for n = 4, i = 2 pairs data[3], data[4] with data[7],
    // data[8]. The middle bin is its own mirror and would keep its values, so the loop stops
    // before it.
    const int i1 = i + i - 1;
    const int i2 = 1 + i1;
    const int i3 = n2p3 - i2;
    const int i4 = 1 + i3;
    const double h1r = c1 * (data[i1] + data[i3]);
    const double h1i = c1 * (data[i2] - data[i4]);
    const double h2r = -c2 * (data[i2] + data[i4]);
    const double h2i = c2 * (data[i1] - data[i3]);
    data[i1] = h1r + wr * h2r - wi * h2i;
    data[i2] = h1i + wr * h2i + wi * h2r;
    data[i3] = h1r - wr * h2r + wi * h2i;
    data[i4] = -h1i + wr * h2i + wi * h2r;
    wtemp = wr;
    wr = wtemp * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  const double first = data[1];
  // Both end frequencies are real and share the first complex place: 3 and 1 become 4 and 2, and
  // the inverse halves the sum and difference back to 3 and 1.
  if (isign == 1) {
    data[1] = first + data[2];
    data[2] = first - data[2];
  } else {
    data[1] = c1 * (first + data[2]);
    data[2] = c1 * (first - data[2]);
    four1(data, n, -1);
  }
}

void twofft(Vector data1, Vector data2, Vector fft1, Vector fft2, int16_t n) {
  const int nn2 = 2 + 2 * int{n};
  const int nn3 = nn2 + 1;
  for (int j = 1; j <= n; ++j) {
    fft1[2 * j - 1] = data1[j];
    fft1[2 * j] = data2[j];
  }
  four1(fft1, n, 1);
  // The imaginary part of the first bin is the zero frequency of data2, so it is moved out before
  // being cleared.
  fft2[1] = fft1[2];
  fft1[2] = fft2[2] = 0.0;
  for (int j = 3; j <= n + 1; j += 2) {
    // Both mirrored bins are read in full before either is overwritten; for n = 4, j = 3 pairs
    // with 7 and j = 5 with itself.
    const double rep = (fft1[j] + fft1[nn2 - j]) / 2;
    const double rem = (fft1[j] - fft1[nn2 - j]) / 2;
    const double aip = (fft1[j + 1] + fft1[nn3 - j]) / 2;
    const double aim = (fft1[j + 1] - fft1[nn3 - j]) / 2;
    fft1[j] = rep;
    fft1[j + 1] = aim;
    fft1[nn2 - j] = rep;
    fft1[nn3 - j] = -aim;
    fft2[j] = aip;
    fft2[j + 1] = -rem;
    fft2[nn2 - j] = aip;
    fft2[nn3 - j] = rem;
  }
}

void convlv(Vector data, int16_t n, Vector respns, int16_t m, int isign, Vector ans,
            FunctionStatus& status) {
  status = SUCCESS;
  // The work vector holds 2n values, and its bound must fit 16 bits.
  if (2 * int{n} > INT16_MAX) {
    CONVLV_LOG.error("5.1_77", KIND_INVALID,
                     strfmt("number of points: %d (at most %d)", n, INT16_MAX / 2));
    status = ERROR;
    return;
  }
  const int16_t n2 = static_cast<int16_t>(2 * n);
  Vector fft = vector__new(1, n2);
  // Put the response into wrap-around order over n places.
  for (int i = 1; i <= (m - 1) / 2; ++i) respns[n + 1 - i] = respns[m + 1 - i];
  // The copy above must come first, because this clears its source places. With n = 8 and m = 3,
  // respns[3] moves to respns[8] and places 3 to 7 become zero.
  for (int i = (m + 3) / 2; i <= n - (m - 1) / 2; ++i) respns[i] = 0.0;
  twofft(data, respns, fft, ans, n);
  const int no2 = n / 2;
  // Bins 1 to n/2 + 1 determine a real result. Dividing by no2 cancels the factor that the inverse
  // realft leaves.
  for (int i = 2; i <= n + 2; i += 2) {
    const double a = ans[i - 1];
    const double b = ans[i];
    if (isign == 1) {
      ans[i - 1] = (fft[i - 1] * a - fft[i] * b) / no2;
      ans[i] = (fft[i] * a + fft[i - 1] * b) / no2;
    } else if (isign == -1) {
      const double mag2 = a * a + b * b;
      if (mag2 == 0.0) {
        CONVLV_LOG.error("5.1_69", KIND_NUMERICAL, "Deconvolving at response zero");
        status = ERROR;
        vector__delete(fft, 1, n2);
        return;
      }
      ans[i - 1] = (fft[i - 1] * a + fft[i] * b) / mag2 / no2;
      ans[i] = (fft[i] * a - fft[i - 1] * b) / mag2 / no2;
    } else {
      CONVLV_LOG.error("5.1_76", KIND_NUMERICAL, "No meaning for ISIGN");
      status = ERROR;
      vector__delete(fft, 1, n2);
      return;
    }
  }
  // realft expects the real part of the last frequency here, in place of the zero imaginary part
  // of the first.
  ans[2] = ans[n + 1];
  realft(ans, static_cast<int16_t>(no2), -1);
  vector__delete(fft, 1, n2);
}
