// Polarisation correction of earthshine spectra: the fractional polarisation
// q of a band's pixels from a ground pixel's polarisation record, the band-1a
// substitute record of long integrations, the correction factor with its
// error, the PMD polarisation, and the seventh-point and geometry helpers of
// the same module.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "calibration/detector_rows.h"
#include "calibration/edr.h"
#include "product/auxiliary.h"
#include "product/fcd.h"
#include "product/measurement.h"
#include "product/pixel_par.h"
#include "support/status.h"

// What this module writes into a polarisation coefficient it cannot give
// (with an error of 0).
constexpr float POLARIZATION_INVALID = 99.99f;

// Coefficient i of the record takes part in the curve when it lies in
// [0, 1] and its wavelength is a finite number; a coefficient that is not a
// number never does. Every decision of the curve on a coefficient is this one.
inline bool PolarizationC__isValid(const PolarizationC& record, int i) {
  const float coefficient = record.Coefficient[i];
  return coefficient >= 0.0f && coefficient <= 1.0f && std::isfinite(record.Wavelength[i]);
}

// ---- Polarisation curve ----------------------------------------------------

// Parameters of the root function of the analytic join, fixed for one root
// search.
struct GdfParameters {
  double k1;
  double xd1;
};

// Zero where the curve through the seventh point reaches the join point with
// the join's slope: r*E*k1 + (1 - E)*(1 + E), E = exp(-r*xd1) (0 when
// r*xd1 > 700).
double gdf_function(const GdfParameters& parameters, double r);

// q over the band's pixels of its channel row from the record; wavelengths is
// the pixel grid row of the band's channel. Pixels outside the band are not
// written. The date text only goes into messages.
void PolarizationC__Compute(const PolarizationC& record, ConstRowSpan wavelengths, RowSpan q,
                            BandView band, const char* date);
// Replaces the Akima values in (x7, x1] by the analytic curve that leaves the
// seventh point (x7, y7) level and joins the curve at PMD 1 (x1, y1) with the
// slope s there.
void PolarizationC__GDF(float s, float x7, float y7, float x1, float y1, ConstRowSpan wavelengths,
                        RowSpan q, BandView band, const char* date);

// The substitute record of a band-1a integration of t seconds: only
// coefficient[7] usable, the mean band-1a seventh point of the ground pixels
// the integration covers. own is the measurement's parameter record; history
// holds the earlier ones (oldest first), of which the last historyUsed are
// filled.
FunctionStatus PolarizationC__CalculatePolParBand1a(PolarizationC& result, const PixelPar& own,
                                                    std::span<const PixelPar> history,
                                                    int historyUsed, float t);
// The same from the measurement: its parameter record and its history.
FunctionStatus PolarizationC__CalculatePolParBand1a(PolarizationC& result, const EDR& edr, float t);
// Mean of coefficient[7], wavelength[7], error[7] and chi over the records
// into result, whose other coefficients become invalid.
FunctionStatus PolarizationC__Calculate_p7_mean(PolarizationC& result,
                                                std::span<const PolarizationC> records,
                                                const char* date);

// ---- Correction factors and PMD polarisation -------------------------------

// F, q and eta resampled onto the pixel grid, over the band's pixels; eta and
// referenceGrid are the band channel's key data and its grid row.
void PolarizationC__ComputeCorFak(const PolarizationC& record, ConstRowSpan eta,
                                  ConstRowSpan referenceGrid, ConstRowSpan pixelGrid, BandView band,
                                  RowSpan factor, RowSpan q, RowSpan resampledEta,
                                  const char* date);
// eta resampled from the reference grid onto the pixel grid over the band's
// pixels, 0 elsewhere: what the steps below resample, for callers that keep
// it from one measurement to the next.
void PolarizationC__ResampleEta(ConstRowSpan eta, ConstRowSpan referenceGrid,
                                ConstRowSpan pixelGrid, BandView band, RowSpan resampledEta);
// Multiplies the band's pixels of the signal row by F.
void PolarizationC__Apply(const PolarizationC& record, ConstRowSpan eta, ConstRowSpan referenceGrid,
                          RowSpan signal, ConstRowSpan pixelGrid, BandView band, const char* date);
// The same from eta already resampled (PolarizationC__ResampleEta).
void PolarizationC__ApplyResampled(const PolarizationC& record, ConstRowSpan resampledEta,
                                   RowSpan signal, ConstRowSpan pixelGrid, BandView band,
                                   const char* date);

// A band's curve as the correction of the signal computed it, kept for the
// error of the same correction: the curve depends on the record, the pixel
// grid and the band alone, so it serves any later use of those three.
struct PolarizationCurve {
  bool computed;
  PolarizationC record;
  const float* grid;  // the pixel grid row it was computed on
  BandView band;
  DetectorRow q;
};

// PolarizationC__ApplyResampled, keeping the curve with what it was
// computed from.
void PolarizationC__ApplyResampled(const PolarizationC& record, ConstRowSpan resampledEta,
                                   RowSpan signal, ConstRowSpan pixelGrid, BandView band,
                                   const char* date, PolarizationCurve& kept);
// Whether the kept curve is the curve of this record on this grid and band
// (the same bytes of the record).
bool PolarizationCurve__serves(const PolarizationCurve& kept, const PolarizationC& record,
                               ConstRowSpan pixelGrid, BandView band);
// F and its error over the band's pixels.
void PolarizationC__ComputePolFakError(const PolarizationC& record, ConstRowSpan eta,
                                       ConstRowSpan referenceGrid, ConstRowSpan pixelGrid,
                                       BandView band, const KeyDataError& errors, RowSpan factor,
                                       RowSpan factorError, const char* date);
// The same from eta already resampled (PolarizationC__ResampleEta).
void PolarizationC__ComputePolFakErrorResampled(const PolarizationC& record,
                                                ConstRowSpan resampledEta, ConstRowSpan pixelGrid,
                                                BandView band, const KeyDataError& errors,
                                                RowSpan factor, RowSpan factorError,
                                                const char* date);
// The same from the record's curve q on the pixel grid over the band
// (PolarizationC__Compute), which it does not compute again.
void PolarizationC__ComputePolFakErrorOfCurve(const PolarizationC& record, ConstRowSpan q,
                                              ConstRowSpan resampledEta, ConstRowSpan pixelGrid,
                                              BandView band, const KeyDataError& errors,
                                              RowSpan factor, RowSpan factorError,
                                              const char* date);
// Divides the readouts of PMD k (0..2) by twice its polarisation value;
// ERROR, readouts unchanged, unless 1e-16 < coefficient[k] <= 1.
FunctionStatus PolarizationC__ApplyPMD(std::span<const float, POLARIZATION_POINTS> coefficients,
                                       int k, std::span<float, PMD_READOUTS> readouts,
                                       const char* date);

// ---- Operations the extraction does not call -------------------------------

// The six bands a PMD's effective wavelength is taken over: Band 1a, 1b, 2a,
// 2b, 3, 4 in this order.
constexpr int PMD_WAVELENGTH_BANDS = 6;

// Signal-and-weight centroid of the six bands' pixels over the four channels,
// as the wavelength at that detector index; status ERROR and 0 without signal.
float PolarizationC__CalculatePMD_Wavelength(std::span<const BandView, PMD_WAVELENGTH_BANDS> bands,
                                             const DetectorRows& signal,
                                             const DetectorRows& wavelengths,
                                             const DetectorRows& weights, FunctionStatus& status);
// The bands PMD `pmd` (0..2) covers, -1 in the unused places.
void PolarizationC__SetBands_for_PMD(int pmd, std::span<int16_t, PMD_WAVELENGTH_BANDS> bands);
// The two angle sets at 0, 0.75 and 1.5 s of a ground pixel moved to an
// integration of t seconds that ends at 1.5 s; B's azimuths may jump by 180 deg.
void PolarizationC__InterpolGeometry(float t, std::span<const ZenithAzimuth, 3> a,
                                     std::span<const ZenithAzimuth, 3> b,
                                     std::span<ZenithAzimuth, 3> aOut,
                                     std::span<ZenithAzimuth, 3> bOut);

// Viewing geometry of a ground pixel at three instants, 13 words.
struct SeventhPointGeometry {
  int32_t Leading;  // not read
  float LoS_Zenith[3];
  float SunZenith[3];
  float RelativeAzimuth[3];
  int32_t DarknessFlag[3];  // set: too dark for a seventh point
};

// Theoretical seventh point of the ground pixel from its geometry; 99.99 with
// status ERROR when an instant is too dark or its seventh point fails.
float PolarizationC__Calculate_p7(const SeventhPointGeometry& geometry, float& error, float& angle,
                                  FunctionStatus& status, const char* date);
// Seventh point from the Rayleigh single-scattering polarisation of line of
// sight zenith theta, solar zenith theta0 and relative azimuth phi (degrees)
// with depolarisation delta, with its error, the angle of the polarisation
// plane and the degree of polarisation P.
FunctionStatus PolarizationC__SeventhPoint(float theta, float theta0, float phi, float delta,
                                           float& seventhPoint, float& error, float& angle,
                                           float& P, float tolerance, const char* date);
// Moves zenith a, second zenith b and azimuth difference c (degrees) from the
// point at radius r + h1 to the point of the line of sight at radius r + h2.
FunctionStatus PolarizationC__AdjustGeometry(float a, float b, float c, float r, float h1,
                                             float tolerance, float h2, float& adjustedZenith,
                                             float& zenith, float& azimuth, int& flag,
                                             int& belowHorizon);
