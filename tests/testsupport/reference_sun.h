// The reference solar spectrum of the program's tables as a detector would
// see it: smoothed to the detector's resolution and sampled on a detector
// grid, optionally shifted in wavelength, for products whose sun mean
// reference the cross-correlation can find its way in.
#pragma once

#include <functional>
#include <vector>

#include "tests/testsupport/product_builder.h"

namespace skarv_test {

// Spectral resolution (full width at half maximum, nm) of each channel.
inline constexpr double DETECTOR_FWHM_NM[4] = {0.2, 0.2, 0.35, 0.35};

// The reference spectrum (photons/(s cm2 nm)) smoothed with a Gaussian of
// the given full width at half maximum (nm), at `lambda` nm (inside 236 to
// 794 nm).
double smoothedReferenceSun(double lambda, double fwhm);

// A measured sun spectrum whose features lie `shift` nm towards longer
// wavelengths: value i is the smoothed reference at grid[i] - shift.
std::vector<float> shiftedReferenceSun(const std::vector<float>& grid, double fwhm, double shift);

// Known shifts (nm) of the sample product's sun mean reference, channel by
// channel: well inside half a detector pixel at every window.
inline constexpr double SAMPLE_SUN_SHIFT_NM[4] = {0.02, -0.025, 0.04, -0.04};

// Gives the product a sun mean reference that, divided by its instrument
// response and taken to photon units, is the reference solar spectrum as the
// detector sees it, shifted by shift[c] nm on channel c, at every pixel; the
// wavelengths are those of the spectral set the fixed calibration data name.
void setRealisticSunReference(ProductDesc& product, const double shift[4]);
// The same with a shift (nm) that depends on the channel and the wavelength.
void setRealisticSunReference(ProductDesc& product,
                              const std::function<double(int channel, double lambda)>& shift);

}  // namespace skarv_test
