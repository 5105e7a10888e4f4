// Polarisation correction factor, its error and the PMD polarisation.
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "calibration/polarization.h"
#include "tests/calibration/polarization_test.h"
#include "tests/common/log_capture.h"

using namespace polarization_test;

namespace {

const char* const DATE = "05-JAN-2004 13:45:10.500";
constexpr float INF = std::numeric_limits<float>::infinity();

// A record whose eight coefficients are all y with error e (wavelengths
// spread over the grid): q is y everywhere, q+ and q- are y +/- e.
PolarizationC flatRecord(float y, float e) {
  PolarizationC record{};
  for (int i = 0; i < POLARIZATION_POINTS; ++i) set(record, i, y, 320.0f + 60.0f * i, e);
  return record;
}

// A record with one valid coefficient (PMD 1) and nothing else: q is y.
PolarizationC singleValue(float y, float e = 0.0f) {
  PolarizationC record = emptyRecord();
  set(record, 0, y, 350.0f, e);
  return record;
}

// Key-data errors with the eta budget of channel 1 set per half.
std::unique_ptr<KeyDataError> etaErrors(float lowerHalf, float upperHalf) {
  auto errors = std::make_unique<KeyDataError>();
  errors->budget[KDE_ETA][1][0] = lowerHalf;
  errors->budget[KDE_ETA][1][1] = upperHalf;
  return errors;
}

struct FactorRows {
  DetectorRow factor = filledRow(SENTINEL);
  DetectorRow error = filledRow(SENTINEL);
};

FactorRows factorAndError(const PolarizationC& record, const DetectorRow& eta,
                          const KeyDataError& errors, BandView band) {
  const DetectorRow grid = pixelGrid();
  FactorRows rows;
  PolarizationC__ComputePolFakError(record, eta, grid, grid, band, errors, rows.factor, rows.error,
                                    DATE);
  return rows;
}

// sigmaF of a pixel from q, eta, sigmaq and the eta budget e, worked in double.
double expectedFactorError(double q, double eta, double sigmaQ, double e) {
  const double sigmaEta = e / 3.0 * eta;
  const double D = q * eta - q - eta, A = 2 * q - 1, B = eta * (eta - 1) + 1;
  const double tA = 0.5 * A / (D * D), tB = 0.5 * B / (D * D);
  return std::sqrt(tA * tA * sigmaEta * sigmaEta + tB * tB * sigmaQ * sigmaQ);
}

}  // namespace

TEST(PolarisationFactor, FactorFromQAndEta) {
  struct Case {
    const char* what;
    PolarizationC record;
    float eta, factor;
  };
  const Case cases[] = {
      // eta = 0: F = 1 / (2q).
      {"eta 0, q 0.25", singleValue(0.25f), 0.0f, 2.0f},
      {"eta 0, q 1", singleValue(1.0f), 0.0f, 0.5f},
      // q = 0.5: F = 1 whatever eta.
      {"no valid value", emptyRecord(), 0.375f, 1.0f},
      {"q 0.5, eta 0.75", singleValue(0.5f), 0.75f, 1.0f},
      {"q 0.5, eta 0", singleValue(0.5f), 0.0f, 1.0f},
      // (1 + 0.5) / (2 * (0.25 * 0.5 + 0.5)) = 1.5 / 1.25.
      {"q 0.25, eta 0.5", singleValue(0.25f), 0.5f, 1.2f},
      // q = 0 and eta = 0: the formula's 1 / 0.
      {"q 0, eta 0", singleValue(0.0f), 0.0f, INF},
  };
  const DetectorRow grid = pixelGrid();
  const BandView band = bandView(200, 700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DetectorRow eta = filledRow(c.eta);
    DetectorRow factor = filledRow(SENTINEL), q = filledRow(SENTINEL),
                resampled = filledRow(SENTINEL);
    PolarizationC__ComputeCorFak(c.record, eta, grid, grid, band, factor, q, resampled, DATE);
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
      if (p < band.first || p > band.last) {
        ASSERT_EQ(factor[p], SENTINEL);
        ASSERT_EQ(q[p], SENTINEL);
        ASSERT_EQ(resampled[p], 0.0f) << "the whole resampled row starts at 0";
      } else {
        ASSERT_EQ(resampled[p], c.eta);
        ASSERT_FLOAT_EQ(factor[p], c.factor) << "pixel " << p;
      }
    }
  }
}

TEST(PolarisationFactor, EtaIsResampledFromTheReferenceGridToThePixelGrid) {
  // eta linear in the wavelength of the reference grid; the pixel grid lies
  // 0.1 nm higher. Akima reproduces a straight line, also beyond its end.
  DetectorRow reference{}, pixel{}, eta{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
    reference[p] = 300.0f + 0.25f * p;
    pixel[p] = 300.1f + 0.25f * p;
    eta[p] = 0.001f * p;
  }
  const BandView band = bandView(0, 1023);
  DetectorRow factor{}, q{}, resampled{};
  const PolarizationC record = singleValue(0.25f);
  PolarizationC__ComputeCorFak(record, eta, reference, pixel, band, factor, q, resampled, DATE);
  for (int p = 0; p <= 1023; ++p) {
    const double expectedEta = 0.001 * (pixel[p] - 300.0) / 0.25;
    ASSERT_NEAR(resampled[p], expectedEta, 2e-6) << "pixel " << p;
    const double e = resampled[p];
    ASSERT_FLOAT_EQ(factor[p], static_cast<float>((1 + e) / (2 * (0.25 * (1 - e) + e))));
  }
}

TEST(PolarisationFactor, ApplyMultipliesTheBandOnly) {
  const DetectorRow grid = pixelGrid();
  const DetectorRow eta = filledRow(0.0f);
  const BandView band = bandView(10, 20);
  DetectorRow signal = filledRow(3.0f);
  PolarizationC__Apply(singleValue(0.25f), eta, grid, signal, grid, band, DATE);
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p)
    ASSERT_EQ(signal[p], (p >= 10 && p <= 20) ? 6.0f : 3.0f) << "pixel " << p;

  // Without valid values the signal stays as it is.
  DetectorRow unchanged{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) unchanged[p] = 1.0f + 0.001f * p;
  DetectorRow copy = unchanged;
  PolarizationC__Apply(emptyRecord(), filledRow(0.375f), grid, copy, grid, bandView(0, 1023), DATE);
  EXPECT_EQ(copy, unchanged);
}

TEST(PolarisationFactor, ErrorOfTheFactor) {
  struct Case {
    const char* what;
    float q, sigma, eta, lowerBudget, upperBudget;
  };
  const Case cases[] = {
      // q = eta = 0.5: D = -0.75, A = 0, so only the q term is left:
      // sigmaF = 0.5 * 0.75 / 0.5625 * sigmaq.
      {"q = eta = 0.5", 0.5f, 0.125f, 0.5f, 0.6f, 0.9f},
      {"eta 0: no eta term", 0.25f, 0.125f, 0.0f, 0.6f, 0.9f},
      {"both terms", 0.25f, 0.0625f, 0.25f, 0.6f, 0.9f},
      {"q near 1, error capped", 0.875f, 0.25f, 0.125f, 0.3f, 0.45f},
      {"q near 0, error floored", 0.125f, 0.25f, 0.125f, 0.3f, 0.45f},
  };
  const BandView band = bandView(500, 530);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto errors = etaErrors(c.lowerBudget, c.upperBudget);
    const FactorRows rows =
        factorAndError(flatRecord(c.q, c.sigma), filledRow(c.eta), *errors, band);
    const double up = std::min(c.q + c.sigma, 1.0f), down = std::max(c.q - c.sigma, 0.0f);
    const double sigmaQ = (up - down) / 2;
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
      if (p < band.first || p > band.last) {
        ASSERT_EQ(rows.factor[p], SENTINEL);
        ASSERT_EQ(rows.error[p], SENTINEL);
        continue;
      }
      const double e = p < 512 ? c.lowerBudget : c.upperBudget;
      const double expected = expectedFactorError(c.q, c.eta, sigmaQ, e);
      ASSERT_NEAR(rows.error[p], expected, 1e-6 * expected) << "pixel " << p;
      ASSERT_FLOAT_EQ(rows.factor[p],
                      static_cast<float>((1 + c.eta) / (2 * (c.q * (1 - c.eta) + c.eta))));
    }
  }
  // The case q = eta = 0.5 by hand: sigmaq = 0.125, sigmaF = 0.0833333.
  const auto errors = etaErrors(0.6f, 0.9f);
  const FactorRows half = factorAndError(flatRecord(0.5f, 0.125f), filledRow(0.5f), *errors, band);
  EXPECT_FLOAT_EQ(half.factor[510], 1.0f);
  EXPECT_FLOAT_EQ(half.error[510], 0.0833333333f);
}

TEST(PolarisationFactor, ValuesWithoutAFiniteWavelengthTakeNoPart) {
  // Values 0.25 with error 0.0625, but PMD 1, the seventh point and the
  // band-1a mean other values at no finite wavelength: PMD 2 and 3 alone give
  // q = 0.25, q+ and q- 0.25 +/- 0.0625, so with eta = 0.25
  // F = 1.25 / (2 (0.25 * 0.75 + 0.25)) = 10 / 7.
  PolarizationC record = flatRecord(0.25f, 0.0625f);
  set(record, 0, 0.875f, NaN, 0.0625f);
  set(record, 6, 0.75f, INF, 0.0625f);
  set(record, 7, 0.5f, -INF, 0.0625f);
  const auto errors = etaErrors(0.6f, 0.9f);
  const BandView band = bandView(0, 1023);
  const FactorRows rows = factorAndError(record, filledRow(0.25f), *errors, band);
  for (int p = band.first; p <= band.last; ++p) {
    const double expected = expectedFactorError(0.25, 0.25, 0.0625, p < 512 ? 0.6 : 0.9);
    ASSERT_FLOAT_EQ(rows.factor[p], 10.0f / 7.0f) << "pixel " << p;
    ASSERT_NEAR(rows.error[p], expected, 1e-6 * expected) << "pixel " << p;
  }
}

TEST(PolarisationFactor, ErrorUsesTheSameFactorAsTheCorrection) {
  const DetectorRow grid = pixelGrid();
  DetectorRow eta{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) eta[p] = 0.2f + 0.0002f * p;
  PolarizationC record = emptyRecord();
  set(record, 6, 0.5f, 340.0f, 0.05f);
  set(record, 0, 0.35f, 400.0f, 0.02f);
  set(record, 1, 0.2f, 460.0f, 0.02f);
  set(record, 2, 0.05f, 520.0f, 0.01f);
  const BandView band = bandView(0, 1023);
  DetectorRow factor{}, q{}, resampled{};
  PolarizationC__ComputeCorFak(record, eta, grid, grid, band, factor, q, resampled, DATE);
  const auto errors = etaErrors(0.3f, 0.3f);
  DetectorRow factorOfError{}, error{};
  PolarizationC__ComputePolFakError(record, eta, grid, grid, band, *errors, factorOfError, error,
                                    DATE);
  EXPECT_EQ(factorOfError, factor);
  for (int p = 0; p <= 1023; ++p) ASSERT_TRUE(std::isfinite(error[p]) && error[p] >= 0.0f);
}

TEST(PolarisationFactor, TheCorrectionKeepsItsCurveForTheErrorOfTheSameRecord) {
  // The Akima curve with the analytic join below PMD 1, on a band of
  // channel 1: the signal step keeps the curve it applied, and the error
  // from that curve is the error that computes the curve itself.
  const DetectorRow grid = pixelGrid();
  DetectorRow eta{};
  for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) eta[p] = 0.2f + 0.0002f * p;
  PolarizationC record = emptyRecord();
  set(record, 6, 0.5f, 340.0f, 0.05f);
  set(record, 0, 0.35f, 400.0f, 0.02f);
  set(record, 1, 0.2f, 460.0f, 0.02f);
  set(record, 2, 0.05f, 520.0f, 0.01f);
  const BandView band = bandView(40, 900);
  DetectorRow signal = filledRow(3.0f), expectedSignal = filledRow(3.0f);
  PolarizationCurve kept{};
  PolarizationC__ApplyResampled(record, eta, signal, grid, band, DATE, kept);
  PolarizationC__ApplyResampled(record, eta, expectedSignal, grid, band, DATE);
  EXPECT_EQ(signal, expectedSignal);
  DetectorRow q = filledRow(SENTINEL);
  PolarizationC__Compute(record, grid, q, band, DATE);
  for (int p = band.first; p <= band.last; ++p) ASSERT_EQ(kept.q[p], q[p]) << "pixel " << p;

  const auto errors = etaErrors(0.3f, 0.45f);
  FactorRows fresh, fromCurve;
  PolarizationC__ComputePolFakErrorResampled(record, eta, grid, band, *errors, fresh.factor,
                                             fresh.error, DATE);
  ASSERT_TRUE(PolarizationCurve__serves(kept, record, grid, band));
  PolarizationC__ComputePolFakErrorOfCurve(record, kept.q, eta, grid, band, *errors,
                                           fromCurve.factor, fromCurve.error, DATE);
  EXPECT_EQ(fromCurve.factor, fresh.factor);
  EXPECT_EQ(fromCurve.error, fresh.error);
}

TEST(PolarisationFactor, AKeptCurveServesOnlyItsOwnRecordGridAndBand) {
  const DetectorRow grid = pixelGrid(), otherGrid = pixelGrid();
  const PolarizationC record = flatRecord(0.25f, 0.125f);
  const BandView band = bandView(10, 20);
  PolarizationCurve kept{};
  EXPECT_FALSE(PolarizationCurve__serves(kept, record, grid, band)) << "nothing kept yet";
  DetectorRow signal = filledRow(1.0f);
  PolarizationC__ApplyResampled(record, filledRow(0.5f), signal, grid, band, DATE, kept);
  EXPECT_TRUE(PolarizationCurve__serves(kept, record, grid, band));

  // Any value of the record counts, its errors and chi included.
  PolarizationC changed = record;
  changed.Coefficient[3] = 0.5f;
  EXPECT_FALSE(PolarizationCurve__serves(kept, changed, grid, band)) << "a coefficient";
  changed = record;
  changed.Wavelength[6] += 1.0f;
  EXPECT_FALSE(PolarizationCurve__serves(kept, changed, grid, band)) << "a wavelength";
  changed = record;
  changed.Error[0] = 0.0f;
  EXPECT_FALSE(PolarizationCurve__serves(kept, changed, grid, band)) << "an error";
  changed = record;
  changed.Chi = 1.0f;
  EXPECT_FALSE(PolarizationCurve__serves(kept, changed, grid, band)) << "chi";
  EXPECT_FALSE(PolarizationCurve__serves(kept, record, otherGrid, band)) << "another grid row";
  EXPECT_FALSE(PolarizationCurve__serves(kept, record, grid, bandView(10, 21))) << "another range";
  EXPECT_FALSE(PolarizationCurve__serves(kept, record, grid, BandView{BAND_2A, 1, 10, 20}))
      << "another band";
}

TEST(PolarisationFactor, MarkerInOneCoefficientMovesOnlyTheUpperCurve) {
  // The seventh point holds the marker with an error of 0.5: the upper record
  // has 1 there (a node), the lower one 99.49 (no node).
  PolarizationC record = emptyRecord();
  set(record, 6, POLARIZATION_INVALID, 330.0f, 0.5f);
  set(record, 0, 0.3f, 400.0f);
  set(record, 1, 0.3f, 460.0f);
  set(record, 2, 0.3f, 520.0f);
  // q+ follows the Akima curve through (330, 1) and the flat PMDs (no
  // analytic part: the slope at PMD 1 is 0).
  const ReferenceCurve upper{{270, 1.0},  {290, 1.0},  {330, 1.0},  {400, 0.3f},
                             {460, 0.3f}, {520, 0.3f}, {540, 0.3f}, {580, 0.3f}};
  const float eta = 0.25f;
  const auto errors = etaErrors(0.6f, 0.6f);
  const BandView band = bandView(0, 1023);
  const FactorRows rows = factorAndError(record, filledRow(eta), *errors, band);
  const DetectorRow grid = pixelGrid();
  int large = 0;
  for (int p = 0; p <= 1023; ++p) {
    const double qUpper = std::clamp(static_cast<float>(upper(grid[p])), 0.0f, 1.0f);
    const double sigmaQ = std::fabs((static_cast<float>(qUpper) - 0.3f) / 2.0f);
    if (sigmaQ > 0.1) ++large;
    const double expected = expectedFactorError(0.3f, eta, sigmaQ, 0.6);
    ASSERT_NEAR(rows.error[p], expected, 1e-6 * expected + 1e-7) << "pixel " << p;
  }
  EXPECT_GT(large, 0);
}

TEST(PolarisationFactor, ZeroDenominatorKeepsTheIeeeResult) {
  // q = 0 and eta = 0: F = 1/0 = inf, and sigmaF meets 0 * inf in the eta term.
  const auto errors = etaErrors(0.6f, 0.6f);
  const FactorRows rows =
      factorAndError(singleValue(0.0f), filledRow(0.0f), *errors, bandView(5, 6));
  EXPECT_EQ(rows.factor[5], INF);
  EXPECT_TRUE(std::isnan(rows.error[5]));
}

TEST(PolarisationPmd, DividesByTwiceTheValueWhenItIsValid) {
  const struct {
    const char* what;
    float p;
    FunctionStatus status;
    float factor;  // readouts multiplied by this
  } cases[] = {
      {"zero", 0.0f, ERROR, 1.0f},
      {"1e-16", 1e-16f, ERROR, 1.0f},
      {"negative", -0.25f, ERROR, 1.0f},
      {"just above 1", std::nextafter(1.0f, 2.0f), ERROR, 1.0f},
      {"the marker", POLARIZATION_INVALID, ERROR, 1.0f},
      {"not a number", NaN, ERROR, 1.0f},
      {"one: halved", 1.0f, SUCCESS, 0.5f},
      {"a quarter: doubled", 0.25f, SUCCESS, 2.0f},
      {"just above 1e-16", 1e-15f, SUCCESS, static_cast<float>(1.0 / (2.0 * 1e-15f))},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < 3; ++k) {
      float coefficients[POLARIZATION_POINTS] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
      coefficients[k] = c.p;
      std::array<float, PMD_READOUTS> readouts{};
      for (int i = 0; i < PMD_READOUTS; ++i) readouts[i] = 100.0f + 4.0f * i;
      EXPECT_EQ(PolarizationC__ApplyPMD(coefficients, k, readouts, DATE), c.status);
      for (int i = 0; i < PMD_READOUTS; ++i)
        ASSERT_FLOAT_EQ(readouts[i], (100.0f + 4.0f * i) * c.factor) << "readout " << i;
    }
  }
  // The invalid value is a warning only: the log drops it.
  EXPECT_TRUE(log.lines().empty());
}
