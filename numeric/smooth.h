// Smoothing of float spectra over an inclusive pixel range with kernels
// renormalised by the weights that fall inside the range, so that the ends
// of a band are not pulled towards zero.
#pragma once

#include <cstdint>

// out[lo..hi] = in smoothed with the triangular kernel of half-width h
// (weights (h - |s|) / h). A half-width of 0 or less copies in to out.
void triangle(const float* in, float* out, int16_t h, int16_t lo, int16_t hi);

// out[lo..hi] = weighted mean of in over the taps kernel[h + j], j = -h..h,
// whose pixels lie inside lo..hi; 0 where those weights sum to 0. Kernel
// indices from 100 upwards are never used. out must not alias in.
void convol(const float* in, float* out, int16_t lo, int16_t hi, const float* kernel, int16_t h);
