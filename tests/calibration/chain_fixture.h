// Shared set-up of the tests of the whole calibration of a measurement: a
// preset product opened for a run with its wavelength grids, the run's state
// objects, one EDR and a flat solar irradiance, and a call of EDR__process
// for one measurement.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "calibration/calibration_sequence.h"
#include "calibration/chain_state.h"
#include "calibration/degradation_parameter.h"
#include "calibration/edr.h"
#include "calibration/run_config.h"
#include "product/grids.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/testsupport/calibration_preset.h"

namespace skarv_test {

using SetEdit = std::function<void(MeasurementSet&)>;
using DescEdit = std::function<void(ProductDesc&)>;

// Wavelength of pixel p of channel c in the products of these tests:
// 200 + 200 c + 0.125 p nm (exact in single precision).
inline constexpr double CHAIN_WAVELENGTH_START = 200.0, CHAIN_WAVELENGTH_CHANNEL_STEP = 200.0,
                        CHAIN_WAVELENGTH_PIXEL_STEP = 0.125;

// The calibration preset on that grid with its measurements, edited before
// encoding.
inline BuiltProduct chainProduct(int nEarth, int nSun, const SetEdit& editSet = {},
                                 const DescEdit& editDesc = {}, int nMoon = 0) {
  ProductDesc d = calibrationProduct();
  SpectralDesc grid;
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    grid.coefficient[c][0] = CHAIN_WAVELENGTH_START + CHAIN_WAVELENGTH_CHANNEL_STEP * c;
    grid.coefficient[c][1] = CHAIN_WAVELENGTH_PIXEL_STEP;
  }
  d.fcd.spectral = {grid};
  d.fcd.spectralCalibrationIndex = 0;
  if (editDesc) editDesc(d);
  MeasurementSet set = calibrationMeasurements(d, nEarth, nSun, nMoon);
  if (editSet) editSet(set);
  addMeasurements(d, set);
  return buildProduct(d);
}

// The solar irradiance handed to every measurement of these tests.
inline constexpr float FLAT_IRRADIANCE = 250.0f;

// One run over a built product.
struct ChainRun {
  OpenProduct op;
  std::unique_ptr<EDR> edr = std::make_unique<EDR>();
  std::unique_ptr<ChainState> state = std::make_unique<ChainState>();
  DegradationParameter parameters{};
  std::unique_ptr<DetectorRows> irradiance = std::make_unique<DetectorRows>();

  // switches: the letters of -c, as the option parser takes them.
  ChainRun(BuiltProduct built, int productType, const char* switches)
      : op(std::move(built), productType) {
    Filter__setCalibration(&op.config, switches, productType);
    for (DetectorRow& row : *irradiance) row.fill(FLAT_IRRADIANCE);
    EDR__Init(&op.config, -1, edr.get());
  }
  ChainRun(const ChainRun&) = delete;
  ChainRun& operator=(const ChainRun&) = delete;

  bool ready() const { return op.status == SUCCESS; }

  void setSwitches(const char* switches) {
    Filter__setCalibration(&op.config, switches, op.config.ProductType);
  }

  // EDR__process of measurement n, the history emptied afterwards as the
  // extraction loop does.
  FunctionStatus process(int n) {
    edr->DR.MeasurementNumber = n;
    const FunctionStatus status = EDR__process(edr.get(), &op.grids, &op.config, op.product.get(),
                                               *irradiance, state.get(), &parameters, 1);
    EDR__clearHistory(edr.get());
    return status;
  }

  // Only the reading of measurement n (everything before the calibration).
  FunctionStatus read(int n) {
    edr->DR.MeasurementNumber = n;
    DR__Init(&edr->DR);
    return EDR__getSpectrumDataLevel_1_Product(edr.get(), &op.grids, &op.config, op.product.get(),
                                               1);
  }

  // The calibration of the measurement read last.
  FunctionStatus calibrate(CalibrationWork* work) {
    return EDR__calibrate(edr.get(), &op.grids, &op.config, &op.product->FCD, state.get(),
                          &parameters, *irradiance, work);
  }

  const FCD& fcd() const { return op.product->FCD; }
  BandView band(int b) const { return BandView__of(&op.product->FCD, b); }
  const DR& dr() const { return edr->DR; }
  float signal(int b, int pixel) const {
    return edr->DR.Signal[static_cast<size_t>(Band2Channel(b))][static_cast<size_t>(pixel)];
  }
  float error1(int b, int pixel) const {
    return edr->DR.Error1[static_cast<size_t>(Band2Channel(b))][static_cast<size_t>(pixel)];
  }
  float error2(int b, int pixel) const {
    return edr->DR.Error2[static_cast<size_t>(Band2Channel(b))][static_cast<size_t>(pixel)];
  }
  int16_t flag(int b, int pixel) const {
    return edr->DR.PixelFlag[static_cast<size_t>(Band2Channel(b))][static_cast<size_t>(pixel)];
  }
  // Every pixel of band b holds value (the first that does not is reported).
  ::testing::AssertionResult bandHolds(int b, float value) const {
    const BandView v = band(b);
    for (int p = v.first; p <= v.last; ++p)
      if (signal(b, p) != value)
        return ::testing::AssertionFailure()
               << "band " << b << " pixel " << p << ": " << signal(b, p) << " not " << value;
    return ::testing::AssertionSuccess();
  }
};

// Invalid polarisation coefficients everywhere: q = 0.5, so the factor is 1.
inline void invalidPolarization(PolarizationDesc& pol) {
  for (float& c : pol.coefficient) c = 99.99f;
}

}  // namespace skarv_test
