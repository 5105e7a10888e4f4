// Shared pieces of the polarisation tests: records built coefficient by
// coefficient, a pixel grid, and the Akima curve of a hand-written node list.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "calibration/polarization.h"
#include "numeric/resample.h"

namespace polarization_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float SENTINEL = -7.0f;

// A record without a single valid value: every coefficient not a number,
// every wavelength 0, every error 0.
inline PolarizationC emptyRecord() {
  PolarizationC record{};
  for (int i = 0; i < POLARIZATION_POINTS; ++i) record.Coefficient[i] = NaN;
  return record;
}

// Sets coefficient, wavelength and error of index i.
inline PolarizationC& set(PolarizationC& record, int i, float coefficient, float wavelength,
                          float error = 0.0f) {
  record.Coefficient[i] = coefficient;
  record.Wavelength[i] = wavelength;
  record.Error[i] = error;
  return record;
}

// Pixel p of the row at 300 + 0.5*p nm (exact in single precision).
inline DetectorRow pixelGrid() {
  DetectorRow row{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) row[p] = 300.0f + 0.5f * static_cast<float>(p);
  return row;
}

inline DetectorRow filledRow(float value) {
  DetectorRow row{};
  row.fill(value);
  return row;
}

// A band view over the pixels first..last of channel 1.
inline BandView bandView(int16_t first, int16_t last) { return BandView{BAND_2B, 1, first, last}; }

// The Akima curve of nodes given in their order, with the library routines.
struct ReferenceCurve {
  int n;
  double x[12], y[12], a[8], b[8], c[8], d[8];
  ReferenceCurve(std::initializer_list<std::pair<double, double>> nodes)
      : ReferenceCurve(std::vector<std::pair<double, double>>(nodes)) {}
  explicit ReferenceCurve(const std::vector<std::pair<double, double>>& nodes)
      : n(static_cast<int>(nodes.size())) {
    int i = 0;
    for (const auto& [nx, ny] : nodes) {
      x[i] = nx;
      y[i] = ny;
      ++i;
    }
    akima_su(x, y, n, a, b, c, d);
  }
  double operator()(double xq) const {
    double value = 0.0;
    akima_po(n, x, a, b, c, d, xq, value);
    return value;
  }
};

}  // namespace polarization_test
