// Reference solar spectra for the wavelength calibration of the solar
// spectrum: three overlapping segments per channel, sampled every 0.01 nm.
// Table kurucz_<c>_<s> (channel c = 1..4, segment s = 1..3) holds
// 2 * n floats: n ascending wavelengths in nm, then the n irradiances in
// photons/(s cm2 nm). The tables are generated from data/reference_solar.txt
// when the program is built.
#pragma once

constexpr int KURUCZ_TABLES = 12;

// Point counts in the order (1,1), (1,2), (1,3), (2,1), ..., (4,3).
extern const int n_kurucz[KURUCZ_TABLES];

extern const float kurucz_1_1[];
extern const float kurucz_1_2[];
extern const float kurucz_1_3[];
extern const float kurucz_2_1[];
extern const float kurucz_2_2[];
extern const float kurucz_2_3[];
extern const float kurucz_3_1[];
extern const float kurucz_3_2[];
extern const float kurucz_3_3[];
extern const float kurucz_4_1[];
extern const float kurucz_4_2[];
extern const float kurucz_4_3[];

// The table of channel index c (0..3) and segment index s (0..2).
const float* kurucz_table(int c, int s);
