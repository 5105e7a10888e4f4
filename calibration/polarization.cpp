/*
 * Turns the few polarisation values of a ground pixel into a fraction q for each pixel of a band,
 * and q with eta into the factor F that multiplies the signal. Compute picks the usable points,
 * draws an Akima curve through them, lets GDF overwrite the stretch between the seventh point and
 * PMD 1, and clamps the result. The factor, signal and error functions all build on that q and on
 * eta resampled to the same pixel grid; their variants differ in which of the two the caller
 * already holds. For long band-1a integrations a substitute record is averaged first, and Compute
 * turns it into a constant. Nothing is remembered between calls except what a caller keeps in a
 * PolarizationCurve.
 */
#include "calibration/polarization.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "numeric/resample.h"
#include "numeric/roots.h"
#include "support/log.h"
#include "support/utc.h"

namespace {

// Warnings about the band-1a substitute record go to the second site, those of the curve, the
// factor and the PMDs to this one.
constexpr LogSite POLARIZATION_LOG{LOG_EXTRACT_DATA, "Polarization"};
constexpr LogSite POLARIZATION_LEVEL_0_TO_1_LOG{LOG_LEVEL_0_TO_1, "Polarization"};

// The texts are made on the stack, so that no path of a band's curve or
// factor allocates, the warnings included.
__attribute__((format(printf, 5, 6))) void reportf(const LogSite& site, const char* messageId,
                                                   FunctionStatus status, LogKind kind,
                                                   const char* format, ...) {
  // vsnprintf cuts a longer text at 511 characters and still terminates it, so a long date
  // shortens the message and cannot overrun the buffer.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  site.message(messageId, status, kind, text);
}

// Index of the seventh point, a node of the curve before the PMD values.
constexpr int SEVENTH_POINT = 6;
// Index of the band-1a mean seventh point.
constexpr int BAND_1A_POINT = 7;

// At most four measured nodes and two pads at each end, and the two places
// beyond each end that the Akima set-up writes.
constexpr int MAX_NODES = 8;
using NodeArray = std::array<double, MAX_NODES + 4>;
using IntervalArray = std::array<double, MAX_NODES - 1>;

// The Akima curve through the nodes of one record.
struct AkimaCurve {
  // Counts the pads too: one to four measured points give 5 to 8 nodes. The coefficients a to d
  // belong to the intervals between nodes, hence one fewer of them than MAX_NODES.
  int nodes = 0;
  NodeArray x{}, y{};
  IntervalArray a{}, b{}, c{}, d{};

  // Evaluates a single wavelength. Compute needs it for the slope at PMD 1, and for the whole band
  // when the row-wise evaluation declines.
  double at(double xq) const {
    double value = 0.0;
    akima_po(nodes, x.data(), a.data(), b.data(), c.data(), d.data(), xq, value);
    return value;
  }
};

void fillBand(RowSpan row, BandView band, float value) {
  const auto pixels = band.pixels(row);
  std::fill(pixels.begin(), pixels.end(), value);
}

}  // namespace

// Follows from the shape off + amp*e/(1+e)^2 used in PolarizationC__GDF: dividing its rise from
// the join to the seventh point by its slope at the join cancels amp and leaves an equation in r
// alone. For r > 0 a root needs k1 < 0, because (1 - E)*(1 + E) is then not negative.
double gdf_function(const GdfParameters& parameters, double r) {
  const double rx = r * parameters.xd1;
  const double E = rx > 700.0 ? 0.0 : std::exp(-rx);
  return r * E * parameters.k1 + (1.0 - E) * (1.0 + E);
}

// The number of usable points selects the method: none gives a constant from index 7 or the
// neutral 0.5, one gives a constant, more give a curve if at least one of them is a node. Each
// path ends in the clamp at the bottom.
void PolarizationC__Compute(const PolarizationC& record, ConstRowSpan wavelengths, RowSpan q,
                            BandView band, const char* date) {
  const float* y = record.Coefficient;
  const float* x = record.Wavelength;
  // 0.5 is the neutral value, for which F is 1 whatever eta is: with eta 0.2, 1.2 / (2*(0.5*0.8 +
  // 0.2)) = 1. It stays in place when the record offers no usable point.
  fillBand(q, band, 0.5f);

  int valid = 0;
  int firstValid = -1;
  // Index 7 is left out of the count, since it only matters when indices 0 to 6 are all unusable.
  // Indices 3 to 5 are counted but never become nodes.
  for (int i = 0; i <= SEVENTH_POINT; ++i) {
    if (!PolarizationC__isValid(record, i)) continue;
    if (valid == 0) firstValid = i;
    ++valid;
  }

  // Measured nodes in this order, unsorted: the seventh point, then PMD 1 to 3.
  int measured[4];
  // The order matters below: measured[0] and measured[m - 1] are taken as the two ends of the
  // curve and get the pads.
  int m = 0;
  if (PolarizationC__isValid(record, SEVENTH_POINT)) measured[m++] = SEVENTH_POINT;
  for (int k = 0; k < NUMBER_OF_PMDS; ++k)
    if (PolarizationC__isValid(record, k)) measured[m++] = k;

  if (valid == 0) {
    if (PolarizationC__isValid(record, BAND_1A_POINT)) {
      reportf(POLARIZATION_LOG, "4.1_212", WARNING, KIND_CALCULATE,
              ". Constant interpolated fractional p-values (only point for BAND 1A) "
              "PixelDate : %s",
              date);
      fillBand(q, band, y[BAND_1A_POINT]);
    } else {
      reportf(POLARIZATION_LOG, "4.1_223", WARNING, KIND_CALCULATE,
              "interpolated p-values. No p-values from polarisation determination. No "
              "correction ! PixelDate : %s",
              date);
    }
  } else if (valid == 1 || m == 0) {
    // Several values of which none is a node (only indices 3 to 5) are taken
    // like a single one: no curve from nodes that were never set.
    reportf(POLARIZATION_LOG, "4.1_234", WARNING, KIND_CALCULATE,
            ". Constant interpolated fractional p-values (only ONE point from polarisation "
            "determination) PixelDate : %s",
            date);
    // firstValid is set here, because m == 0 with valid == 0 was already handled by the branch
    // above.
    fillBand(q, band, y[firstValid]);
  } else {
    // Only a warning: the curve is still drawn. If one of the two points has index 3 to 5, m is 1
    // and the pads make up the rest of the nodes.
    if (valid == 2)
      reportf(POLARIZATION_LOG, "4.1_250", WARNING, KIND_PROBLEMS,
              ". Only TWO p-values from polarisation determination. PixelDate : %s", date);
    AkimaCurve curve;
    curve.nodes = m + 4;
    const float xFirst = x[measured[0]], yFirst = y[measured[0]];
    const float xLast = x[measured[m - 1]], yLast = y[measured[m - 1]];
    // Two pads at each end repeat the end value, which makes the curve run out level instead of
    // following the slope of the last interval. A first node at 300 gets pads at 240 and 260, a
    // last node at 600 gets pads at 620 and 660.
    curve.x[0] = static_cast<double>(xFirst) - 60.0;
    curve.x[1] = static_cast<double>(xFirst) - 40.0;
    curve.y[0] = curve.y[1] = yFirst;
    for (int j = 0; j < m; ++j) {
      curve.x[2 + j] = x[measured[j]];
      curve.y[2 + j] = y[measured[j]];
    }
    curve.x[m + 2] = static_cast<double>(xLast) + 20.0;
    curve.x[m + 3] = static_cast<double>(xLast) + 60.0;
    curve.y[m + 2] = curve.y[m + 3] = yLast;
    // The set-up reads the nodes and pads, so all of them must be in place first; both evaluations
    // below depend on the coefficients it fills.
    akima_su(curve.x.data(), curve.y.data(), curve.nodes, curve.a.data(), curve.b.data(),
             curve.c.data(), curve.d.data());
    // When the row-wise call returns false, the loop computes every pixel of the band again, so
    // nothing it may have written before giving up survives.
    if (!akima_po_along(curve.nodes, curve.x.data(), curve.a.data(), curve.b.data(), curve.c.data(),
                        curve.d.data(), wavelengths.data(), q.data(), band.first, band.last))
      for (int i = band.first; i <= band.last; ++i) q[i] = to_single(curve.at(wavelengths[i]));

    if (PolarizationC__isValid(record, SEVENTH_POINT) && PolarizationC__isValid(record, 0)) {
      // Forward difference at PMD 1, in single precision.
      const float step = 0.01f;
      // One evaluation is enough, because the curve passes through its nodes and so equals y[0] at
      // x[0].
      const float ahead = to_single(curve.at(x[0] + step));
      const float s = (ahead - y[0]) / step;
      // GDF divides by s, so a level curve at PMD 1 keeps its Akima values. A slope that is not a
      // number fails both comparisons and is skipped as well.
      if (s > 1e-10f || s < -1e-10f)
        PolarizationC__GDF(s, x[SEVENTH_POINT], y[SEVENTH_POINT], x[0], y[0], wavelengths, q, band,
                           date);
    }
  }

  // Has to come after GDF, since the Akima curve and the analytic one can both overshoot [0, 1].
  // The flag keeps it to one warning per band, however many pixels were changed.
  bool clamped = false;
  for (float& value : band.pixels(q)) {
    if (value < 0.0f) {
      value = 0.0f;
      clamped = true;
    } else if (value > 1.0f) {
      value = 1.0f;
      clamped = true;
    }
  }
  if (clamped)
    POLARIZATION_LOG.warning("4.1_370", KIND_INCONSISTENT,
                             "Some out-of-range interpolated p-values occurred",
                             "re-set to 0.0 or 1.0 - some loss of accuracy");
}

// The curve is off + amp*e/(1+e)^2 with e = exp(-(lambda - x7)*r). At x7 e is 1, where the
// fraction has its maximum 1/4 and slope 0, which makes the curve level there. r comes from the
// root search, then amp and off from the two end values. Every early return happens before q is
// written, so the Akima values then remain.
void PolarizationC__GDF(float s, float x7, float y7, float x1, float y1, ConstRowSpan wavelengths,
                        RowSpan q, BandView band, const char* date) {
  // No pixel lies in (x7, x1] when the seventh point is not below PMD 1.
  if (!(x7 < x1)) return;

  // Only the sign and a zero matter. Negative means that the change from y7 to y1 runs the same
  // way as the slope s, so one monotone curve can join at PMD 1 directly. Positive means that the
  // curve must turn before PMD 1, which needs the parabola.
  const float d = 4.0f * (y7 - y1) / s;
  // Join point (X, Y) with slope S; in the parabola case the parabola
  // a*lambda^2 + b*lambda + c covers the wavelengths above X.
  bool parabola = false;
  float X = 0.0f, Y = 0.0f, S = 0.0f;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (d < 0.0f) {
    X = x1;
    Y = y1;
    S = s;
  } else if (d > 0.0f) {
    // The vertex lies halfway between 325 and PMD 1: x1 = 355 gives v = 340 and a join at X =
    // 339.5.
    const float v = (x1 + 325.0f) / 2.0f;
    // A vertex at PMD 1 gives no parabola through it with slope s.
    if (x1 - v == 0.0f) return;
    // Chosen so that the slope 2*a*(x1 - v) equals s at PMD 1; b puts the vertex at v and c makes
    // the parabola pass through (x1, y1).
    a = 0.5f * s / (x1 - v);
    b = -2.0f * a * v;
    c = y1 - b * x1 - a * x1 * x1;
    // Joining half a unit below the vertex keeps S = 2*a*(X - v) = -a away from zero; at the
    // vertex itself S would be 0 and k1 could not be formed.
    X = v - 0.5f;
    Y = a * X * X + b * X + c;
    S = 2.0f * a * X + b;
    parabola = true;
  } else {
    // Reached for y7 == y1, and also when d is not a number, as both comparisons above are then
    // false.
    reportf(POLARIZATION_LOG, "4.1_1855", WARNING, KIND_CALCULATE,
            "p0 is equal to p1 - cannot interpolate using analytic gfd/power curves "
            "PixelDate : %s",
            date);
    return;
  }

  GdfParameters parameters;
  parameters.xd1 = X - x7;
  // k1 relates the rise from the join to the seventh point to the slope at the join; in the direct
  // case it is the same quantity as d, hence negative.
  parameters.k1 = 4.0f * (y7 - Y) / S;
  FunctionStatus status = SUCCESS;
  // The search is confined to r from 0.00001 to 100. The lower end stays above 0 because r = 0
  // solves the equation trivially, with E = 1 and both terms zero.
  const double root = rtbis([&parameters](double r) { return gdf_function(parameters, r); },
                            0.00001, 100.0, 1e-10, status);
  if (status == ERROR || status == FATAL) {
    reportf(POLARIZATION_LOG, "4.1_1855", WARNING, KIND_CALCULATE,
            "Bisection routine failure - cannot interpolate using analytic gfd/power curves "
            "PixelDate : %s",
            date);
    return;
  }

  const float r = to_single(root);
  const double rx = r * parameters.xd1;
  const double E = rx > 1e37 ? 0.0 : std::exp(-rx);
  // g is the value of e/(1+e)^2 at the join point, so that y7 - Y = amp*(0.25 - g). With E = 0.5,
  // g is 0.2222, and a difference of 0.1 gives amp = 3.6 and off = y7 - 0.9.
  const float g = to_single(E / ((E + 1.0) * (E + 1.0)));
  // A curve that cannot reach the join point leaves the Akima values.
  if (0.25f - g == 0.0f) return;
  const float amp = (y7 - Y) / (0.25f - g);
  // Catches a difference 0.25 - g so small that the division overflows, as well as inputs that are
  // not numbers, before any pixel is touched.
  if (!std::isfinite(amp)) return;
  const float off = y7 - 0.25f * amp;

  for (int i = band.first; i <= band.last; ++i) {
    const float lambda = wavelengths[i];
    // x7 itself is excluded and x1 included. Written as a negation, the test also skips a
    // wavelength that is not a number.
    if (!(x7 < lambda && lambda <= x1)) continue;
    // Above the join the parabola carries the curve up to PMD 1. Without a parabola X equals x1,
    // and the analytic curve covers the whole stretch.
    if (parabola && lambda > X) {
      q[i] = a * lambda * lambda + b * lambda + c;
    } else {
      const float e = to_single(std::exp(static_cast<double>(-(lambda - x7) * r)));
      q[i] = off + amp * e / ((1.0f + e) * (1.0f + e));
    }
  }
}

// Builds a record with at most index 7 usable, which leads Compute into its constant band-1a
// branch. With too short a history all coefficients become 99.99, so Compute falls back to 0.5,
// that is, to no correction.
FunctionStatus PolarizationC__CalculatePolParBand1a(PolarizationC& result, const PixelPar& own,
                                                    std::span<const PixelPar> history,
                                                    int historyUsed, float t) {
  char date[UTC_TEXT_SIZE];
  UTC__timeText(own.UTC, date);

  // Ground pixels of 1.5 s that the integration covers, its own included;
  // integration times are at most 65535 * 0.09375 s, so the count fits.
  float covered = t - 0.09375f;
  if (covered < 0.0f) covered = 0.0f;
  const int16_t N = static_cast<int16_t>(static_cast<int>(covered / 1.5f) + 1);

  // Filled entries are counted from the end of the array, which holds them.
  const int used = std::min<int>(historyUsed, static_cast<int>(history.size()));
  // The own record supplies one of the N entries, so N - 1 earlier ones suffice. This check also
  // keeps the index entries - j below from running under zero.
  if (used < N - 1) {
    reportf(POLARIZATION_LEVEL_0_TO_1_LOG, "5.3__212", WARNING, KIND_NONE,
            "Not possible to calculate mean value of 7th point (Band_1a) because "
            "NoOfPol(%d) > N_PCD_History(%d) in Pixel %s",
            N, historyUsed, date);
    std::fill(std::begin(result.Coefficient), std::end(result.Coefficient), POLARIZATION_INVALID);
    std::fill(std::begin(result.Error), std::end(result.Error), 0.0f);
    return WARNING;
  }

  // The nothrow form turns a failed allocation into a null pointer and thus a FATAL status instead
  // of an exception; result is not written in that case.
  std::unique_ptr<PolarizationC[]> records(new (std::nothrow) PolarizationC[N]);
  if (!records) {
    POLARIZATION_LOG.fatal("5.3__234", KIND_ALLOCATE, "PolarizationC_s");
    return FATAL;
  }
  // Fills from the back, oldest first: for N = 3, records[2] is the own record, records[1] the
  // newest history entry and records[0] the one before it.
  records[N - 1] = own.PolarizationC;
  const size_t entries = history.size();
  for (int j = 1; j <= N - 1; ++j) records[N - 1 - j] = history[entries - j].PolarizationC;

  // The copy supplies the fields that the averaging leaves alone, such as the wavelengths of the
  // other points.
  result = own.PolarizationC;
  PolarizationC__Calculate_p7_mean(result, std::span<const PolarizationC>(records.get(), N), date);
  return SUCCESS;
}

FunctionStatus PolarizationC__CalculatePolParBand1a(PolarizationC& result, const EDR& edr,
                                                    float t) {
  // The container holds the N_PCD_History entries.
  return PolarizationC__CalculatePolParBand1a(result, edr.PixelPar, edr.History, edr.HistoryUsed,
                                              t);
}

// A single record without a seventh point spoils the mean, since a partial one would not represent
// the whole integration. records must not be empty, because the sums are divided by its size.
FunctionStatus PolarizationC__Calculate_p7_mean(PolarizationC& result,
                                                std::span<const PolarizationC> records,
                                                const char* date) {
  // Exact comparison works because the marker is stored from this same float constant; values that
  // are merely outside [0, 1] are not caught here.
  const bool allValid = std::none_of(records.begin(), records.end(), [](const PolarizationC& r) {
    return r.Coefficient[BAND_1A_POINT] == POLARIZATION_INVALID;
  });
  float coefficient = 0.0f, wavelength = 0.0f, error = 0.0f, chi = 0.0f;
  if (allValid) {
    for (const PolarizationC& r : records) {
      coefficient += r.Coefficient[BAND_1A_POINT];
      wavelength += r.Wavelength[BAND_1A_POINT];
      error += r.Error[BAND_1A_POINT];
      chi += r.Chi;
    }
  }
  // Clears all points first and sets index 7 afterwards; the other way round the mean would be
  // wiped.
  std::fill(std::begin(result.Coefficient), std::end(result.Coefficient), POLARIZATION_INVALID);
  std::fill(std::begin(result.Error), std::end(result.Error), 0.0f);
  if (allValid) {
    const float n = static_cast<float>(static_cast<int16_t>(records.size()));
    result.Coefficient[BAND_1A_POINT] = coefficient / n;
    result.Wavelength[BAND_1A_POINT] = wavelength / n;
    result.Error[BAND_1A_POINT] = error / n;
    result.Chi = chi / n;
    return SUCCESS;
  }
  result.Coefficient[BAND_1A_POINT] = POLARIZATION_INVALID;
  result.Error[BAND_1A_POINT] = 0.0f;
  reportf(POLARIZATION_LEVEL_0_TO_1_LOG, "5.3__147", WARNING, KIND_NONE,
          "Not possible to calculate mean value of 7th point in Pixel %s", date);
  return WARNING;
}

namespace {

// F over the band's pixels from the curve q and eta resampled onto the
// pixel grid.
void factorOfCurve(ConstRowSpan q, ConstRowSpan resampledEta, BandView band, RowSpan factor) {
  // Examples with eta = 0.5: q = 1 gives 1.5 / 2 = 0.75, q = 0 gives 1.5 / 1 = 1.5, and q = 0.5
  // gives 1.
  for (int i = band.first; i <= band.last; ++i) {
    const float e = resampledEta[i];
    factor[i] = (1.0f + e) / (2.0f * (q[i] * (1.0f - e) + e));
  }
}

// F and q over the band's pixels from eta resampled onto the pixel grid.
void correctionFactor(const PolarizationC& record, ConstRowSpan resampledEta,
                      ConstRowSpan pixelGrid, BandView band, RowSpan factor, RowSpan q,
                      const char* date) {
  PolarizationC__Compute(record, pixelGrid, q, band, date);
  factorOfCurve(q, resampledEta, band, factor);
}

// The signal over the band's pixels times F, handing back the curve q.
void applyFactor(const PolarizationC& record, ConstRowSpan resampledEta, RowSpan signal,
                 ConstRowSpan pixelGrid, BandView band, const char* date, RowSpan q) {
  // Scales the signal in place, so a second call on the same row would apply F twice. The factor
  // itself is dropped, while q goes back to the caller.
  DetectorRow factor{};
  correctionFactor(record, resampledEta, pixelGrid, band, factor, q, date);
  for (int i = band.first; i <= band.last; ++i) signal[i] *= factor[i];
}

}  // namespace

void PolarizationC__ResampleEta(ConstRowSpan eta, ConstRowSpan referenceGrid,
                                ConstRowSpan pixelGrid, BandView band, RowSpan resampledEta) {
  std::fill(resampledEta.begin(), resampledEta.end(), 0.0f);
  // The fit draws on the whole channel's reference grid, not just the band, and is asked for the
  // pixels first to last only; the zeros above cover the rest.
  fit_grid_akima(referenceGrid.data(), eta.data(), PIXELS_PER_CHANNEL, pixelGrid.data(),
                 resampledEta.data(), band.first, band.last);
}

void PolarizationC__ComputeCorFak(const PolarizationC& record, ConstRowSpan eta,
                                  ConstRowSpan referenceGrid, ConstRowSpan pixelGrid, BandView band,
                                  RowSpan factor, RowSpan q, RowSpan resampledEta,
                                  const char* date) {
  PolarizationC__ResampleEta(eta, referenceGrid, pixelGrid, band, resampledEta);
  correctionFactor(record, resampledEta, pixelGrid, band, factor, q, date);
}

void PolarizationC__Apply(const PolarizationC& record, ConstRowSpan eta, ConstRowSpan referenceGrid,
                          RowSpan signal, ConstRowSpan pixelGrid, BandView band, const char* date) {
  // Needs no initial value, as PolarizationC__ResampleEta sets the entire row.
  DetectorRow resampledEta;
  PolarizationC__ResampleEta(eta, referenceGrid, pixelGrid, band, resampledEta);
  PolarizationC__ApplyResampled(record, resampledEta, signal, pixelGrid, band, date);
}

void PolarizationC__ApplyResampled(const PolarizationC& record, ConstRowSpan resampledEta,
                                   RowSpan signal, ConstRowSpan pixelGrid, BandView band,
                                   const char* date) {
  DetectorRow q{};
  applyFactor(record, resampledEta, signal, pixelGrid, band, date, q);
}

void PolarizationC__ApplyResampled(const PolarizationC& record, ConstRowSpan resampledEta,
                                   RowSpan signal, ConstRowSpan pixelGrid, BandView band,
                                   const char* date, PolarizationCurve& kept) {
  // The curve is computed straight into the kept row; the fields after it record what it belongs
  // to, for PolarizationCurve__serves to compare.
  applyFactor(record, resampledEta, signal, pixelGrid, band, date, kept.q);
  kept.computed = true;
  kept.record = record;
  // Only the row's address is kept, so a later match means the same curve only while the values in
  // that row stay unchanged.
  kept.grid = pixelGrid.data();
  kept.band = band;
}

bool PolarizationCurve__serves(const PolarizationCurve& kept, const PolarizationC& record,
                               ConstRowSpan pixelGrid, BandView band) {
  // computed is tested first, so the other fields only count once a curve was stored. The byte
  // comparison is stricter than a numeric one: 0.0 and -0.0 differ, which merely makes the curve
  // not match.
  return kept.computed && kept.grid == pixelGrid.data() && kept.band.band == band.band &&
         kept.band.channel == band.channel && kept.band.first == band.first &&
         kept.band.last == band.last && std::memcmp(&kept.record, &record, sizeof record) == 0;
}

void PolarizationC__ComputePolFakError(const PolarizationC& record, ConstRowSpan eta,
                                       ConstRowSpan referenceGrid, ConstRowSpan pixelGrid,
                                       BandView band, const KeyDataError& errors, RowSpan factor,
                                       RowSpan factorError, const char* date) {
  DetectorRow resampledEta;
  PolarizationC__ResampleEta(eta, referenceGrid, pixelGrid, band, resampledEta);
  PolarizationC__ComputePolFakErrorResampled(record, resampledEta, pixelGrid, band, errors, factor,
                                             factorError, date);
}

void PolarizationC__ComputePolFakErrorResampled(const PolarizationC& record,
                                                ConstRowSpan resampledEta, ConstRowSpan pixelGrid,
                                                BandView band, const KeyDataError& errors,
                                                RowSpan factor, RowSpan factorError,
                                                const char* date) {
  DetectorRow q{};
  PolarizationC__Compute(record, pixelGrid, q, band, date);
  PolarizationC__ComputePolFakErrorOfCurve(record, q, resampledEta, pixelGrid, band, errors, factor,
                                           factorError, date);
}

// q must be the curve of this same record, grid and band, since F is formed from it directly. The
// error of q is found by recomputing the curve from shifted records rather than by a formula.
void PolarizationC__ComputePolFakErrorOfCurve(const PolarizationC& record, ConstRowSpan q,
                                              ConstRowSpan resampledEta, ConstRowSpan pixelGrid,
                                              BandView band, const KeyDataError& errors,
                                              RowSpan factor, RowSpan factorError,
                                              const char* date) {
  factorOfCurve(q, resampledEta, band, factor);

  // The record moved up and down by its errors, within [0, 1].
  PolarizationC upper = record, lower = record;
  for (int i = 0; i < POLARIZATION_POINTS; ++i) {
    const float up = record.Coefficient[i] + record.Error[i];
    const float down = record.Coefficient[i] - record.Error[i];
    upper.Coefficient[i] = up > 1.0f ? 1.0f : up;
    lower.Coefficient[i] = down < 0.0f ? 0.0f : down;
  }
  DetectorRow qUpper{}, qLower{};
  // These two extra runs of Compute can log its warnings again for the same ground pixel.
  PolarizationC__Compute(upper, pixelGrid, qUpper, band, date);
  PolarizationC__Compute(lower, pixelGrid, qLower, band, date);

  for (int i = band.first; i <= band.last; ++i) {
    // Half the distance between the two shifted curves: 0.62 and 0.58 give 0.02. The curves may
    // cross between nodes, hence the absolute value.
    const float sigmaQ = std::fabs((qUpper[i] - qLower[i]) / 2.0f);
    const float e = KeyDataError__Get(&errors, KDE_ETA, band.channel, static_cast<int16_t>(i));
    // The key data error is relative to eta, so it is multiplied by eta here; a third of it enters
    // as the sigma.
    const float sigmaEta = (e / 3.0f) * resampledEta[i];
    // D is the negative of q*(1 - eta) + eta, the bracket in F's denominator; it is only used
    // squared, so the sign drops out.
    const float D = q[i] * resampledEta[i] - q[i] - resampledEta[i];
    // Comes from the derivative of F with respect to eta, (2q - 1) / (2*D^2). At q = 0.5 it is
    // zero, in line with F not depending on eta there.
    const float A = 2.0f * q[i] - 1.0f;
    const float B = resampledEta[i] * (resampledEta[i] - 1.0f) + 1.0f;
    const float termEta = 0.5f * A / (D * D);
    const float termQ = 0.5f * B / (D * D);
    factorError[i] = std::sqrt((termEta * termEta) * (sigmaEta * sigmaEta) +
                               (termQ * termQ) * (sigmaQ * sigmaQ));
  }
}

FunctionStatus PolarizationC__ApplyPMD(std::span<const float, POLARIZATION_POINTS> coefficients,
                                       int k, std::span<float, PMD_READOUTS> readouts,
                                       const char* date) {
  const float p = coefficients[k];
  // The negated form also rejects a value that is not a number, and the 99.99 marker fails the
  // upper limit. The lower limit keeps the division below away from zero.
  if (!(p > 1e-16f && p <= 1.0f)) {
    reportf(POLARIZATION_LOG, "3.5_221", WARNING, KIND_PROBLEMS,
            "Invalid or zero fractional polarization value for PMD %d, PixelDate %s", k + 1, date);
    return ERROR;
  }
  // p = 0.5 leaves the readouts as they are, p = 0.25 doubles them.
  for (float& readout : readouts) readout /= 2.0f * p;
  return SUCCESS;
}
