// One sampled spectrum of the cross-correlation wavelength calibration and
// its operations: cutting, resampling, normalising, continuum removal,
// tapering, Fourier transform, correlation, shift and error, and the
// procedure that turns one measured window and one template window into a
// wavelength shift.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/status.h"

class TransformPlans;

// The spectrum owns its arrays; an operation that replaces an array drops
// the one it replaces. `im` is empty while the spectrum has no imaginary
// part; every array present holds numberOfValues values.
struct Spectrum {
  std::vector<float> re;
  std::vector<float> im;
  int32_t numberOfValues = 0;
  int32_t hasGrid = 0;
  std::vector<float> grid;  // wavelengths in nm, ascending, while hasGrid is 1
  int32_t constantSamplingInterval = 0;
};

// Constructors: n values in re and im (or re only), no grid, equidistant.
// A negative n gives an empty spectrum.
Spectrum Spectrum__(int32_t n);
Spectrum Spectrum__re(int32_t n);
// Empties the spectrum; with a grid also drops it and marks it equidistant.
FunctionStatus Spectrum__destructor(Spectrum* s);

// Pairs "wavelength value" up to the end of the text or the first text that
// is not a number: FATAL (spectrum unchanged) with fewer than two pairs.
FunctionStatus Spectrum__readGridRe(Spectrum* s, FILE* stream, int32_t constantSamplingInterval);
// ERROR when the file cannot be opened, else SUCCESS (the read's own status
// is not passed on).
FunctionStatus Spectrum__readGridReFromFile(Spectrum* s, const char* path,
                                            int32_t constantSamplingInterval);
// One line "wavelength\tre\tim" per sample, 0 for an absent array.
FunctionStatus Spectrum__write(const Spectrum* s, FILE* stream);

int32_t Spectrum__getNumberOfValues(const Spectrum* s);
float* Spectrum__getRePtr(Spectrum* s);
float* Spectrum__getImPtr(Spectrum* s);    // nullptr without an imaginary part
float* Spectrum__getGridPtr(Spectrum* s);  // nullptr without a grid
int32_t Spectrum__hasGrid(const Spectrum* s);
int32_t Spectrum__hasConstantSamplingInterval(const Spectrum* s);
// grid[1] - grid[0]; 0 when the spectrum has fewer than two grid values.
float Spectrum__getSamplingInterval(const Spectrum* s);

// The target holds samples start..end - 1 of the source (new arrays);
// FATAL, the target unchanged, unless 0 <= start < end <= n.
FunctionStatus Spectrum__cutWindow(const Spectrum* source, int start, int end, Spectrum* target);
// Drops the first and last k samples; FATAL without a grid or when fewer
// than two samples would remain.
FunctionStatus Spectrum__cutEdges(Spectrum* s, int k);

// Resamples the spectrum (cubic spline, zero end slopes) onto the m target
// wavelengths, which become its grid; F receives the fractional number of
// own samples that the target range spans.
FunctionStatus Spectrum__resampleSpline(Spectrum* s, const float* targetGrid, int m,
                                        int32_t constantSamplingInterval, float* F);
FunctionStatus Spectrum__fractionalNumberOfPoints(const Spectrum* s, const float* targetGrid, int m,
                                                  float* F);

// Largest value of re (the first among equals); 0 for an empty spectrum.
float Spectrum__maxRe(const Spectrum* s);
// Divides re and im by x; FATAL for x = 0.
FunctionStatus Spectrum__scale(Spectrum* s, float x);
// Subtracts the least-squares polynomial of the given degree in the
// wavelength (nm).
FunctionStatus Spectrum__continuumCorrectionPolyfit(Spectrum* s, int degree);
// Raised-cosine taper over trunc(n * fraction) samples at each end; ERROR
// when that is 1 sample or fewer.
FunctionStatus Spectrum__apodise(Spectrum* s, float fraction);

// Transform in place, direction -1 forward or +1 backward, the result
// divided by n in both directions; creates im when absent. The transforms
// take their library plans from plans when given (ComplexTransform).
FunctionStatus Spectrum__fft(Spectrum* s, int direction, TransformPlans* plans = nullptr);
FunctionStatus Spectrum__fourierTransform(Spectrum* s, TransformPlans* plans = nullptr);
FunctionStatus Spectrum__inverseFourierTransform(Spectrum* s, TransformPlans* plans = nullptr);
FunctionStatus Spectrum__conjugate(Spectrum* s);
// a = a * b element by element; FATAL when the lengths differ or neither
// has a value array. An absent array counts as zeros.
FunctionStatus Spectrum__complexMultiply(Spectrum* a, const Spectrum* b);
// c = a * b, c marked equidistant.
FunctionStatus Spectrum__complexMultiplication(const Spectrum* a, const Spectrum* b, Spectrum* c);

// With a and b the transforms of the measured and the template window, b
// conjugated: a becomes their circular correlation divided by n * norm,
// lag 0 at index n / 2.
FunctionStatus Spectrum__crossCorrelate(Spectrum* a, const Spectrum* b, float norm,
                                        TransformPlans* plans = nullptr);
// Shift (nm) of the correlation's centroid from index n / 2, and its peak.
FunctionStatus Spectrum__findShiftAndPeak(const Spectrum* s, float* shift, float* peak);
// Error of the shift from the asymmetry of the correlation about it.
FunctionStatus Spectrum__crossCorrelationError(const Spectrum* s, float shift, float peak, float F,
                                               float* error);
// Smooths re and im with a normalised Gaussian whose full width at half
// maximum is w samples.
FunctionStatus Spectrum__convoluteNormalizedGaussian(Spectrum* s, int w);

// One window: the shift (nm) of the measured window against the template
// window, its error and the measured window's centre wavelength. Both
// windows are consumed: afterwards the measured one holds the correlation.
FunctionStatus Spectrum__wavelengthCalibrateWindow(Spectrum* measured, Spectrum* templ,
                                                   int additionalPixels, int degree, float* shift,
                                                   float* error, float* centre,
                                                   TransformPlans* plans = nullptr);
