#include "calibration/detector_rows.h"

BandView BandView__of(const FCD* fcd, int band) {
  const BCR& range = fcd->BCR[band];
  return BandView{band, Band2Channel(band), range.Start, range.End};
}
