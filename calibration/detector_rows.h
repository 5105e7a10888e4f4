// Detector rows of the calibration chain: the four 1024-pixel channel rows of
// one measurement and a checked view of one band's pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "product/fcd.h"
#include "product/grids.h"
#include "support/band.h"
#include "support/single_precision.h"

using DetectorRow = std::array<float, PIXELS_PER_CHANNEL>;
using FlagRow = std::array<int16_t, PIXELS_PER_CHANNEL>;
// A float DetectorArray: channel rows 0..3.
using DetectorRows = std::array<DetectorRow, NUMBER_OF_CHANNELS>;
using FlagRows = std::array<FlagRow, NUMBER_OF_CHANNELS>;

// How the steps take one channel row: a DetectorRow converts to these.
using RowSpan = std::span<float, PIXELS_PER_CHANNEL>;
using ConstRowSpan = std::span<const float, PIXELS_PER_CHANNEL>;
using FlagRowSpan = std::span<int16_t, PIXELS_PER_CHANNEL>;

// Wavelength row of one channel of grid `set`; the caller keeps set and
// channel in range (the measurement reading checks the set index).
inline ConstRowSpan GridRow(const Grids* grids, int set, int channel) {
  return ConstRowSpan(Grids__row(grids, set, channel), PIXELS_PER_CHANNEL);
}

// One band's inclusive pixel range first..last on its channel. The only way
// to get one is from the band configuration that the static read validated
// (0 <= first <= last <= 1023, channel from the band), so a step indexing a
// row through a view never leaves the row.
struct BandView {
  int band;
  int channel;
  int16_t first;
  int16_t last;

  int count() const { return last - first + 1; }

  template <class Row>
  auto pixels(Row& row) const {
    return std::span(row).subspan(static_cast<size_t>(first), static_cast<size_t>(count()));
  }
};

// The view of band b (0..9) from the product's band configuration.
BandView BandView__of(const FCD* fcd, int band);

// The views of all ten bands, in ScienceData_e order.
using BandTable = std::array<BandView, NUMBER_OF_BANDS>;
BandTable BandTable__of(const FCD* fcd);
