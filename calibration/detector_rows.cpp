/*
 * Builds band views from the start and end pixels in the calibration data, indexed by band number.
 */
#include "calibration/detector_rows.h"

BandView BandView__of(const FCD* fcd, int band) {
  const BCR& range = fcd->BCR[band];
  return BandView{band, Band2Channel(band), range.Start, range.End};
}

BandTable BandTable__of(const FCD* fcd) {
  BandTable table{};
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) table[static_cast<size_t>(b)] = BandView__of(fcd, b);
  return table;
}
