// The wavelength grids of a run, computed only for the spectral calibration
// sets that the run uses: the fixed data's set, and the set of each
// measurement when it is first met. A product that claims thousands of sets
// so costs only what its measurements name.
#pragma once

#include <memory>
#include <vector>

#include "calibration/run_config.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "support/status.h"

struct GridsInUse {
  Grids grids{0, nullptr, nullptr};
  std::vector<float*> table;  // grid of each set, none while not computed
  std::vector<std::unique_ptr<float[]>> storage;

  const Grids* view() const { return &grids; }
};

// The set count of the product and the grid of the fixed data's set;
// FATAL after "5.2__85" when the memory cannot be had.
FunctionStatus GridsInUse__prepare(GridsInUse* grids, const Config* config,
                                   const Level_1_Product* product);
// The grid of the set that measurement `number` of the run's region names.
// A record that cannot be read, or a set index outside the product's sets,
// is left to the measurement's reading to report.
FunctionStatus GridsInUse__ensure(GridsInUse* grids, const Config* config,
                                  const Level_1_Product* product, int number, int convert);
