// Two spectral calibration sets whose first and last wavelengths per
// channel (at pixels 10 and 1013) are known by hand, and the table of them
// that the quality-assurance file starts with.
#pragma once

#include <string>

namespace skarv_test {

// Per set and channel, lowest power first. Set 0 is 200 + 100 c + 0.5 p on
// channel c; set 1 has one power per channel with exactly representable
// coefficients: p^2 / 1024, 1 + p^3 / 2^20, 2 + p^4 / 2^30 and -3 + p.
inline constexpr double HAND_SPECTRAL_SETS[2][4][5] = {
    {{200, 0.5, 0, 0, 0}, {300, 0.5, 0, 0, 0}, {400, 0.5, 0, 0, 0}, {500, 0.5, 0, 0, 0}},
    {{0, 0, 1.0 / 1024, 0, 0},
     {1, 0, 0, 1.0 / (1 << 20), 0},
     {2, 0, 0, 0, 1.0 / (1 << 30)},
     {-3, 1, 0, 0, 0}},
};

// At pixel 10 and 1013: 205 and 706.5 for channel 1 of set 0, and so on;
// set 1 channel 1 gives 100/1024 = 0.09765625 and 1013^2/1024 =
// 1002.1181640625; channel 2 gives 1 + 10^3/2^20 and 1 + 1013^3/2^20 =
// 992.353...; channel 3 gives 2 + 1013^4/2^30 = 982.704...; channel 4 gives
// 7 and 1010.
inline const std::string HAND_WAVELENGTH_TABLE =
    "\n\nFirst and last wavelength per channel\n\n"
    "Channel_1         Channel_2         Channel_3         Channel_4         \n"
    "205.000  706.500  305.000  806.500  405.000  906.500  505.000  1006.500 \n"
    "0.098    1002.118 1.001    992.353  2.000    982.704  7.000    1010.000 \n";

}  // namespace skarv_test

namespace skarv_test {

// A spectral set whose channels lie where the compiled-in reference solar
// spectra are: about 237-314, 310-404, 404-605 and 607-789 nm, bent so that
// every cross-correlation window of a channel, with its template window,
// falls inside the reference segment it is compared with (at least 3 nm
// inside, so band ranges that start up to 10 pixels into the channel keep
// it there). Per channel, lowest power first.
inline constexpr double TABLE_SPECTRAL_SET[4][5] = {
    {237.5, 0.129, -5.3e-5, 0, 0},
    {310.0, 0.143, -5.0e-5, 0, 0},
    {404.0, 0.187, 9.0e-6, 0, 0},
    {607.0, 0.129, 4.8e-5, 0, 0},
};

}  // namespace skarv_test
