// What the polarisation step allocates: nothing per band (the curve, the
// factor and its error work in fixed-size rows and the library's reused
// Akima storage), and one block of N records for the band-1a mean, whose
// failure is FATAL. The test program counts, and can refuse, the
// allocations of operator new.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/polarization.h"
#include "tests/calibration/polarization_test.h"
#include "tests/common/log_capture.h"
#include "tests/common/replaced_new.h"

namespace {
long allocations = 0;
size_t refusedSize = 0;  // an allocation of exactly this many bytes fails
}  // namespace

// Counted, and refused when of the refused size.
void* skarv_test::allocate(size_t size) noexcept {
  if (refusedSize != 0 && size == refusedSize) return nullptr;
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

using namespace polarization_test;

namespace {

const char* const DATE = "05-JAN-2004 13:45:10.500";

// Records that take every path of the curve: no value, one value, two
// values, the analytic join, d = 0, an overshoot that is clamped.
std::vector<PolarizationC> records() {
  std::vector<PolarizationC> out(6, emptyRecord());
  set(out[1], 4, 0.2f, 500.0f);
  set(out[2], 1, 0.7f, 420.0f, 0.1f);
  set(out[2], 2, 0.1f, 600.0f, 0.1f);
  const float x[4] = {340, 400, 460, 520}, direct[4] = {0.5f, 0.35f, 0.2f, 0.05f},
              equal[4] = {0.35f, 0.35f, 0.2f, 0.05f}, overshoot[4] = {0.0f, 0.5f, 1.0f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    const int index = k == 0 ? 6 : k - 1;
    set(out[3], index, direct[k], x[k], 0.02f);
    set(out[4], index, equal[k], x[k], 0.02f);
    set(out[5], index, overshoot[k], 400.0f + 10.0f * k, 0.02f);
  }
  return out;
}

}  // namespace

TEST(PolarisationAllocation, NothingPerBand) {
  const DetectorRow grid = pixelGrid();
  const DetectorRow eta = filledRow(0.25f);
  const auto errors = std::make_unique<KeyDataError>();
  const BandView band = bandView(0, 1023);
  const std::vector<PolarizationC> all = records();
  DetectorRow signal = filledRow(2.0f), q{}, factor{}, error{}, resampled{};
  // The library's Akima storage takes its size on first use.
  PolarizationC__Apply(all[3], eta, grid, signal, grid, band, DATE);

  const long before = allocations;
  for (const PolarizationC& record : all) {
    PolarizationC__Compute(record, grid, q, band, DATE);
    PolarizationC__ComputeCorFak(record, eta, grid, grid, band, factor, q, resampled, DATE);
    PolarizationC__Apply(record, eta, grid, signal, grid, band, DATE);
    PolarizationC__ComputePolFakError(record, eta, grid, grid, band, *errors, factor, error, DATE);
  }
  float readouts[PMD_READOUTS] = {};
  PolarizationC__ApplyPMD(all[0].Coefficient, 0, readouts, DATE);
  EXPECT_EQ(allocations - before, 0);
}

TEST(PolarisationAllocation, Band1aMeanTakesOneBlockAndFailsWithoutIt) {
  const auto edr = std::make_unique<EDR>();
  edr->PixelPar.PolarizationC = emptyRecord();
  set(edr->PixelPar.PolarizationC, 7, 0.75f, 320.0f, 0.375f);
  edr->PixelPar.PolarizationC.Chi = 60.0f;
  edr->History.resize(3);
  edr->N_PCD_History = 3;
  edr->HistoryUsed = 3;
  for (PixelPar& entry : edr->History) {
    entry.PolarizationC = emptyRecord();
    set(entry.PolarizationC, 7, 0.25f, 300.0f, 0.125f);
    entry.PolarizationC.Chi = 0.0f;
  }

  // 6.0 s: N = 4, the last three entries and the pixel itself.
  PolarizationC result{};
  long before = allocations;
  EXPECT_EQ(PolarizationC__CalculatePolParBand1a(result, *edr, 6.0f), SUCCESS);
  EXPECT_EQ(allocations - before, 1);
  EXPECT_EQ(result.Coefficient[7], 0.375f);
  EXPECT_EQ(result.Wavelength[7], 305.0f);
  EXPECT_EQ(result.Chi, 15.0f);

  LogCapture log;
  PolarizationC untouched = emptyRecord();
  set(untouched, 0, 0.3f, 350.0f, 0.01f);
  result = untouched;
  refusedSize = 4 * sizeof(PolarizationC);
  const FunctionStatus status = PolarizationC__CalculatePolParBand1a(result, *edr, 6.0f);
  refusedSize = 0;
  EXPECT_EQ(status, FATAL);
  EXPECT_EQ(std::memcmp(&result, &untouched, sizeof result), 0);
  const std::vector<skarv_test::LogLine> expected = {
      {"EXTRACT_DATA", "Polarization", "5.3__234", "FATAL", "Can't allocate memory PolarizationC_s",
       "Increment the swap space and start the system again"}};
  EXPECT_EQ(log.lines(), expected);
}
