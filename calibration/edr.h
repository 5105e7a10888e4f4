// The spectrum of one measurement on its way through the calibration chain
// (EDR) with its data record (DR), and the reading of a measurement from the
// Level 1 product: its parameter record, the raw counts of the bands it
// needs with their co-adding factor, and the parameter records of the
// earlier measurements that a long integration covers.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration/detector_rows.h"
#include "calibration/run_config.h"
#include "product/auxiliary.h"
#include "product/band_data.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "product/pixel_par.h"
#include "support/status.h"
#include "support/utc.h"

struct DR {
  int32_t MeasurementNumber;  // set and advanced by the extraction loop
  int32_t SpareCounter[2];
  int32_t ReflectivityCheck[NUMBER_OF_BANDS];
  int16_t PMD_Flag[NUMBER_OF_PMDS];   // 0 good, 1 a PMD step failed
  struct BDR BDR[NUMBER_OF_BANDS];    // raw header of each band's record
  struct Band Band[NUMBER_OF_BANDS];  // decoded header; Data always none
  int32_t BandPresent[NUMBER_OF_BANDS];
  DetectorRows Signal;
  DetectorRows Error1;
  DetectorRows Error2;
  FlagRows PixelFlag;
};

struct EDR {
  UTC BeginTime;
  UTC EndTime;
  int32_t FirstMeasurement;
  int32_t LastMeasurement;  // below the first: an empty pass
  int32_t ProductType;
  // Earlier measurements of a long integration, oldest first. The container
  // is kept from measurement to measurement so that its storage is reused;
  // N_PCD_History is its size and HistoryUsed counts the filled entries
  // from its end.
  int16_t N_PCD_History;
  int16_t HistoryUsed;
  std::vector<struct PixelPar> History;
  struct PixelPar PixelPar;
  struct DR DR;
};

// Sets up the EDR for pass i: one pass over the selection, or with -d, -n
// or -a one pass over measurement i alone.
FunctionStatus EDR__Init(const Config* config, int pass, EDR* edr);
// Clears what one measurement leaves in the data record; the measurement
// number, the band-present flags and the other band header fields stay.
FunctionStatus DR__Init(DR* dr);
// Empties the history after a measurement: count, used count and entries,
// keeping the container's storage for the next measurement.
void EDR__clearHistory(EDR* edr);

// Reads measurement edr->DR.MeasurementNumber: its parameter record, every
// band of each channel that holds a selected present band, and its history;
// the grid of its spectral calibration set is computed in `grids` right
// after its index is checked. When that grid gets no memory (its own line
// written), *gridWithoutMemory is set, when given.
FunctionStatus EDR__getSpectrumDataLevel_1_Product(EDR* edr, Grids* grids, const Config* config,
                                                   const Level_1_Product* product, int convert,
                                                   bool* gridWithoutMemory = nullptr);
// Co-adding factor (1, 2 or 4) of band b under the measurement's average
// mode and integration status.
int16_t GetAverageFactor(int band, int averageMode, IntegrationStatus status);
// Reads the band record of band b of the measurement into the data record:
// counts times factor into the band's pixels of the signal, and its header.
FunctionStatus GetBandDataLevel_1_Product(const Config* config, const FSR1* fsr1, const FCD* fcd,
                                          int productType, int band, const PixelPar* pixelPar,
                                          DR* dr, float factor, int convert);
// Fills the history with the parameter records of the earlier measurements
// that the longest selected integration reaches back to.
FunctionStatus Get_PCD_History(const Config* config, const SPH1* sph1, EDR* edr, int convert);
