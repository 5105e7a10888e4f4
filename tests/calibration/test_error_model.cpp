// The error model of a measurement: the calibration type of every switch
// combination, errors 1 and 2 of one pixel in each type worked out by hand,
// the polarisation factor's validity rule with the band-1a substitute, the
// pixels whose errors cannot be computed, and the flag pass.
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "calibration/error_model.h"
#include "tests/calibration/chain_fixture.h"

using namespace skarv_test;

// ------------------------------------------------- calibration type

TEST(CalibrationType, EveryCombinationOfItsSwitches) {
  // Expected type per product type (0..3) for (P, I, B) = 000, 001 (B),
  // 010 (I), 011, 100 (P), 101, 110, 111.
  const int expected[4][8] = {
      {1, 1, 6, 6, 5, 5, 7, 7},  // earthshine: P and I count
      {0, 2, 3, 4, 0, 2, 3, 4},  // sun: B and I count
      {1, 1, 6, 6, 1, 1, 6, 6},  // moon: I counts
      {8, 8, 8, 8, 8, 8, 8, 8},  // any other type
  };
  for (int type = 0; type < 4; ++type)
    for (int combination = 0; combination < 8; ++combination)
      for (int others : {0, 1}) {
        int switches[NUMBER_OF_CALIBRATIONS];
        for (int& s : switches) s = others;                      // the other switches play no part
        switches[CAL_POLARIZATION] = (combination & 4) ? 7 : 0;  // on is any value but 0
        switches[CAL_INTENSITY] = (combination & 2) ? 1 : 0;
        switches[CAL_BSDF] = (combination & 1) ? -1 : 0;
        EXPECT_EQ(CalibrationTypeGet(type, switches), expected[type][combination])
            << "type " << type << " combination " << combination << " others " << others;
      }
  int none[NUMBER_OF_CALIBRATIONS] = {};
  EXPECT_EQ(CalibrationTypeGet(-1, none), CALTYPE_NONE);
  EXPECT_EQ(CalibrationTypeGet(5, none), CALTYPE_NONE);
}

// ------------------------------------------------- errors of one pixel

namespace {

// Band 2b pixel 500 (channel 1) of a read earthshine measurement of the
// preset, with the array noise d; every polarisation coefficient invalid;
// S = 1000 and V = 100 at every pixel to start with.
struct OnePixel {
  static constexpr int B = BAND_2B, CH = 1, P = 500;
  std::unique_ptr<ChainRun> run;
  std::unique_ptr<CalibrationWork> work = std::make_unique<CalibrationWork>();
  int switches[NUMBER_OF_CALIBRATIONS] = {};

  explicit OnePixel(float arrayNoise, const SetEdit& edit = {}) {
    run = std::make_unique<ChainRun>(
        chainProduct(
            1, 0,
            [&edit](MeasurementSet& set) {
              invalidPolarization(set.pcd[0].pol);
              if (edit) edit(set);
            },
            [arrayNoise](ProductDesc& d) { d.fcd.leakage[0].arrayNoise = arrayNoise; }),
        PRODUCT_EARTHSHINE, "");
    if (run->ready()) run->read(0);
    // S = 1000 and V = 100 everywhere unless a test says otherwise.
    for (DetectorRow& row : work->signalCopy) row.fill(1000.0f);
    for (DetectorRow& row : run->edr->DR.Signal) row.fill(100.0f);
  }
  void set(float s, float v) {
    work->signalCopy[CH][P] = s;
    run->edr->DR.Signal[CH][P] = v;
  }
  FunctionStatus errors() {
    return EDR__CalculateErrors(run->op.config.bandself, switches, &run->fcd(), &run->op.grids,
                                run->edr.get(), *work);
  }
  float e1() const { return run->edr->DR.Error1[CH][P]; }
  float e2() const { return run->edr->DR.Error2[CH][P]; }
};

}  // namespace

TEST(ErrorModel, NoiseOfThePartsWorkedValues) {
  // S = 100, D = 0, type 1, V = 100: noise = 559.6358 / 937 = 0.5972634;
  // error 1 = 0.5972634, error 2 = 0.005972634.
  OnePixel a(0.0f);
  ASSERT_TRUE(a.run->ready());
  a.set(100.0f, 100.0f);
  EXPECT_EQ(a.errors(), SUCCESS);
  EXPECT_FLOAT_EQ(a.e1(), 0.5972634f);
  EXPECT_FLOAT_EQ(a.e2(), 0.005972634f);
  // S = 1000, D = 0.5: noise = 1.2518929, so error 1 at V = S.
  OnePixel b(0.5f);
  ASSERT_TRUE(b.run->ready());
  b.set(1000.0f, 1000.0f);
  EXPECT_EQ(b.errors(), SUCCESS);
  EXPECT_FLOAT_EQ(b.e1(), 1.2518929f);
}

TEST(ErrorModel, Error2InEachCalibrationType) {
  // S = 1000, V = 100, D = 0: noise = sqrt(1156492.25) / 937 = 1.1477090;
  // error 1 = noise / S * V = 0.11477090 in every type. R = 4 and
  // E_R = 0.5 / 3 * 4 where I counts; B = 2 (the BSDF values) and
  // E_B = 1 / 3 * 2 where B counts; F = 1, E_F = 0 (invalid record).
  //   types 0, 1: noise / V = 0.011477090
  //   type 2: sqrt((noise / 2)^2 + (S E_B / 4)^2) = 166.66766
  //   type 3: sqrt((noise / 4)^2 + (S E_R / 16)^2) = 41.667656
  //   type 4: sqrt((noise / 8)^2 + (S E_R / 32)^2 + (S E_B / 16)^2) = 46.584972
  //   type 5: sqrt(noise^2) = 1.1477090
  //   types 6, 7: as type 3
  //   type 8: not computed (0)
  struct Case {
    int productType, p, i, b;
    int type;
    float error2;
  };
  const Case cases[] = {
      {PRODUCT_SUN, 0, 0, 0, 0, 0.011477090f},
      {PRODUCT_EARTHSHINE, 0, 0, 0, 1, 0.011477090f},
      {PRODUCT_MOON, 0, 0, 0, 1, 0.011477090f},
      {PRODUCT_SUN, 0, 0, 1, 2, 166.66766f},
      {PRODUCT_SUN, 0, 1, 0, 3, 41.667656f},
      {PRODUCT_SUN, 0, 1, 1, 4, 46.584972f},
      {PRODUCT_EARTHSHINE, 1, 0, 0, 5, 1.1477090f},
      {PRODUCT_EARTHSHINE, 0, 1, 0, 6, 41.667656f},
      {PRODUCT_MOON, 0, 1, 0, 6, 41.667656f},
      {PRODUCT_EARTHSHINE, 1, 1, 0, 7, 41.667656f},
      {PRODUCT_INFO, 1, 1, 1, 8, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    OnePixel px(0.0f);
    ASSERT_TRUE(px.run->ready());
    px.run->edr->ProductType = c.productType;
    px.switches[CAL_POLARIZATION] = c.p;
    px.switches[CAL_INTENSITY] = c.i;
    px.switches[CAL_BSDF] = c.b;
    ASSERT_EQ(CalibrationTypeGet(c.productType, px.switches), c.type);
    px.work->bsdfValues[OnePixel::CH][OnePixel::P] = 2.0f;
    px.set(1000.0f, 100.0f);
    EXPECT_EQ(px.errors(), SUCCESS);
    EXPECT_FLOAT_EQ(px.e1(), 0.11477090f);
    EXPECT_FLOAT_EQ(px.e2(), c.error2);
  }
}

TEST(ErrorModel, PixelsWhoseErrorsCannotBeComputed) {
  struct Case {
    float s, response;
    float e1, e2;
  };
  const Case cases[] = {
      {0.0f, 4.0f, -1.0f, -1.0f},           // no signal: neither error
      {1e-21f, 4.0f, -1.0f, -1.0f},         // below 1e-20 counts as none
      {1000.0f, 0.0f, 0.11477090f, -1.0f},  // no response: no error 2
  };
  for (const Case& c : cases) {
    OnePixel px(0.0f);
    ASSERT_TRUE(px.run->ready());
    // Earthshine with I: type 6, R from the key data.
    px.switches[CAL_INTENSITY] = 1;
    px.run->op.product->FCD.KeyDataCalibrationL1[0].RadianceResponse[OnePixel::P] = c.response;
    px.set(c.s, 100.0f);
    EXPECT_EQ(px.errors(), WARNING) << c.s;
    EXPECT_FLOAT_EQ(px.e1(), c.e1);
    EXPECT_FLOAT_EQ(px.e2(), c.e2);
    // The other pixels of the band still get their errors.
    EXPECT_GT(px.run->edr->DR.Error1[OnePixel::CH][OnePixel::P + 1], 0.0f);
  }
  // A zero V in the relative noise gives an IEEE infinity, not a failure.
  OnePixel px(0.0f);
  ASSERT_TRUE(px.run->ready());
  px.set(1000.0f, 0.0f);
  EXPECT_EQ(px.errors(), SUCCESS);
  EXPECT_EQ(px.e1(), 0.0f);
  EXPECT_TRUE(std::isinf(px.e2()));
}

TEST(ErrorModel, PolarisationFactorOnlyFromRecordsWithNoCoefficientAbove99) {
  // Earthshine with P (type 5). A record of coefficients 99 with errors 0
  // counts as valid: its own curve and its lower copy are invalid (q = 0.5),
  // its upper copy is capped to 1 everywhere (q+ = 1): sigma_q = 0.25, and
  // with eta = 1 (D = -1, A = 0, B = 1) F = 1 and E_F = 0.5 * 0.25 = 0.125:
  //   error 2 = sqrt(noise^2 + (S E_F)^2) = sqrt(1.317 + 15625) = 125.00527.
  // 99.99 in one coefficient makes it invalid: F = 1, E_F = 0, error 2 = noise.
  auto record99 = [](PolarizationDesc& pol) {
    const float wavelength[8] = {300, 350, 400, 450, 500, 550, 250, 260};
    for (int k = 0; k < 8; ++k) {
      pol.coefficient[k] = 99.0f;
      pol.error[k] = 0.0f;
      pol.wavelength[k] = wavelength[k];
    }
  };
  struct Case {
    int invalidAt;  // -1: none
    float error2;
  };
  const Case cases[] = {{-1, 125.00527f}, {3, 1.1477090f}, {7, 1.1477090f}};
  for (const Case& c : cases) {
    OnePixel px(0.0f, [&](MeasurementSet& set) {
      record99(set.pcd[0].pol);
      if (c.invalidAt >= 0) set.pcd[0].pol.coefficient[c.invalidAt] = 99.99f;
    });
    ASSERT_TRUE(px.run->ready());
    px.switches[CAL_POLARIZATION] = 1;
    px.set(1000.0f, 100.0f);
    EXPECT_EQ(px.errors(), SUCCESS);
    EXPECT_FLOAT_EQ(px.e2(), c.error2) << c.invalidAt;
  }

  // The band-1a substitute, when a band used it, decides for Band 1a, Blind 1a
  // and Straylight 1a; Band 1b keeps the pixel's own (invalid) record.
  for (int flag : {0, 1}) {
    OnePixel px(0.0f);
    ASSERT_TRUE(px.run->ready());
    px.switches[CAL_POLARIZATION] = 1;
    PolarizationDesc substitute;
    record99(substitute);
    PolarizationC& r = px.work->band1aRecord;
    for (int k = 0; k < 8; ++k) {
      r.Coefficient[k] = substitute.coefficient[k];
      r.Wavelength[k] = substitute.wavelength[k];
      r.Error[k] = 0.0f;
    }
    px.work->band1aPolarizationFlag = flag;
    const struct {
      int band, pixel;
    } pixels[] = {{BAND_1A, 200}, {BLIND_1A, 2}, {STRAYLIGHT_1A, 7}, {BAND_1B, 500}};
    for (auto p : pixels) {
      px.work->signalCopy[0][p.pixel] = 1000.0f;
      px.run->edr->DR.Signal[0][p.pixel] = 100.0f;
    }
    EXPECT_EQ(px.errors(), SUCCESS);
    for (auto p : pixels) {
      const bool substituted = flag == 1 && p.band != BAND_1B;
      EXPECT_FLOAT_EQ(px.run->edr->DR.Error2[0][p.pixel], substituted ? 125.00527f : 1.1477090f)
          << "flag " << flag << " band " << p.band;
    }
  }
}

TEST(ErrorModel, PolarisationErrorTakesTheStepsCurveWhereItUsesTheSameRecord) {
  // Measurement 1 of two with a record whose curve varies over every band;
  // Band 1a integrates 3 s, so the polarisation step corrects Band 1a with
  // the substitute and every other band, Blind 1a and Straylight 1a
  // included, with the pixel's own record. The error model takes the
  // substitute for all three band-1a bands: for Blind 1a and Straylight 1a
  // the step's curve is not theirs. Wherever the curve is taken or not, the
  // errors are those of curves computed afresh.
  auto edit = [](MeasurementSet& set) {
    for (PcdDesc& d : set.pcd) {
      const float wavelength[8] = {300, 450, 600, 0, 0, 0, 250, 260};
      const float coefficient[8] = {0.35f, 0.2f, 0.05f, 99.0f, 99.0f, 99.0f, 0.5f, 0.4f};
      for (int k = 0; k < 8; ++k) {
        d.pol.coefficient[k] = coefficient[k];
        d.pol.wavelength[k] = wavelength[k];
        d.pol.error[k] = 0.03f;
      }
    }
    for (BandRecordDesc& r : set.bands[BAND_1A]) r.integrationTime = 32;
  };
  ChainRun run(chainProduct(2, 0, edit), PRODUCT_EARTHSHINE, "P");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.read(1), SUCCESS);
  auto work = std::make_unique<CalibrationWork>();
  ASSERT_EQ(run.calibrate(work.get()), SUCCESS);
  ASSERT_EQ(work->band1aPolarizationFlag, 1);

  const PixelPar& pixelPar = run.edr->PixelPar;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    SCOPED_TRACE(b);
    const bool family = b == BAND_1A || b == BLIND_1A || b == STRAYLIGHT_1A;
    const PolarizationC& errorRecord = family ? work->band1aRecord : pixelPar.PolarizationC;
    const BandView band = run.band(b);
    const ConstRowSpan grid =
        GridRow(&run.op.grids, pixelPar.SpectralCalibrationIndex, band.channel);
    EXPECT_TRUE(work->polarizationCurve[b].computed);
    EXPECT_EQ(PolarizationCurve__serves(work->polarizationCurve[b], errorRecord, grid, band),
              !(b == BLIND_1A || b == STRAYLIGHT_1A));
  }

  auto errors = [&](const CalibrationWork& w) {
    EXPECT_EQ(EDR__CalculateErrors(run.op.config.bandself, run.op.config.calibrationFilter,
                                   &run.fcd(), &run.op.grids, run.edr.get(), w),
              SUCCESS);
    return std::make_pair(run.edr->DR.Error1, run.edr->DR.Error2);
  };
  const auto withCurves = errors(*work);
  auto fresh = std::make_unique<CalibrationWork>(*work);
  for (PolarizationCurve& kept : fresh->polarizationCurve) kept.computed = false;
  const auto withoutCurves = errors(*fresh);
  EXPECT_EQ(withCurves.first, withoutCurves.first);
  EXPECT_EQ(withCurves.second, withoutCurves.second);
  // The bands with their own record do get a factor error.
  const BandView band2b = run.band(BAND_2B);
  EXPECT_NE(withCurves.second[band2b.channel][500], withCurves.second[band2b.channel][900]);
}

TEST(ErrorModel, OnlySelectedPresentBandsGetErrors) {
  OnePixel px(0.0f);
  ASSERT_TRUE(px.run->ready());
  px.run->op.config.bandself[BAND_3] = 0;
  px.run->edr->DR.BandPresent[BAND_4] = 0;
  EXPECT_EQ(px.errors(), SUCCESS);
  EXPECT_EQ(px.run->edr->DR.Error1[2][300], 0.0f);
  EXPECT_EQ(px.run->edr->DR.Error2[2][300], 0.0f);
  EXPECT_EQ(px.run->edr->DR.Error1[3][300], 0.0f);
  EXPECT_FLOAT_EQ(px.run->edr->DR.Error1[1][300], 0.11477090f);
}

// ------------------------------------------------- flags

TEST(ErrorModel, NegativeValuesAreFlaggedUnlessAnEarlierStepFlaggedThem) {
  OnePixel px(0.0f);
  ASSERT_TRUE(px.run->ready());
  px.run->op.config.bandself[BAND_2B] = 0;  // present, not selected: still flagged
  DR& dr = px.run->edr->DR;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int16_t flag;
    float value;
    int16_t expected;
  };
  const Case cases[] = {
      {0, -1.0f, 9}, {3, -1.0f, 3},   {12, -1.0f, 9}, {10, -5.0f, 9}, {9, -1.0f, 9},
      {5, -1.0f, 5}, {-1, -1.0f, -1}, {0, nan, 0},    {0, 0.0f, 0},   {12, 1.0f, 12},
  };
  int p = 100;
  for (const Case& c : cases) {
    dr.PixelFlag[1][p] = c.flag;
    dr.Signal[1][p] = c.value;
    ++p;
  }
  // Absent bands are not visited.
  dr.BandPresent[BAND_4] = 0;
  dr.Signal[3][7] = -1.0f;
  EXPECT_EQ(
      EDR__calculateErrorsAndFlags(px.run->edr.get(), &px.run->op.grids, px.run->op.config.bandself,
                                   px.switches, &px.run->fcd(), *px.work),
      SUCCESS);
  p = 100;
  for (const Case& c : cases)
    EXPECT_EQ(dr.PixelFlag[1][p++], c.expected) << c.flag << " " << c.value;
  EXPECT_EQ(dr.PixelFlag[3][7], 0);
  EXPECT_EQ(dr.Error1[1][100], 0.0f);
}

// ------------------------------------------------- the solar spectrum

namespace {

// The preset's fixed calibration data with a solar spectrum of irradiance 250
// over the solar bands (1a to 4); mean sun reference 1000 with relative error
// 10, instrument response 4, Response_f2_SMDep 0.5.
struct Solar {
  OpenProduct op{chainProduct(0, 0), PRODUCT_SUN};
  std::unique_ptr<SDR> sdr = std::make_unique<SDR>();

  Solar() {
    op.config.SDR_StartBand = BAND_1A;
    op.config.SDR_EndBand = BAND_4;
    for (DetectorRow& row : sdr->Irradiance) row.fill(FLAT_IRRADIANCE);
  }
  IntensityC& intensity() { return op.product->FCD.IntensityC; }
  FunctionStatus errorsAndFlags() {
    return SDR__calculateErrorsAndFlags(sdr.get(), &op.config, &op.product->FCD);
  }
};

}  // namespace

TEST(SolarErrors, FromTheReferenceErrorAndTheResponse) {
  // E_Ref = 10 * 1000; error 1 = 10 * 250; E_Resp = 0.5 / 3 * 4:
  // error 2 = sqrt((E_Ref / 4)^2 + (1000 E_Resp / 16)^2) = 2500.3472.
  Solar s;
  ASSERT_EQ(s.op.status, SUCCESS);
  EXPECT_EQ(SDR__calculateErrors(s.sdr.get(), &s.op.config, &s.op.product->FCD), SUCCESS);
  for (int b = BAND_1A; b <= BAND_4; ++b) {
    const BandView v = BandView__of(&s.op.product->FCD, b);
    for (int p : {static_cast<int>(v.first), static_cast<int>(v.last)}) {
      EXPECT_EQ(s.sdr->Error1[v.channel][p], 2500.0f) << b;
      EXPECT_FLOAT_EQ(s.sdr->Error2[v.channel][p], 2500.3472f) << b;
      EXPECT_EQ(s.sdr->PixelFlag[v.channel][p], 0);
    }
  }
  // Pixels outside the solar bands (Blind 1a: channel 0, pixels 0..4) stay.
  EXPECT_EQ(s.sdr->Error1[0][2], 0.0f);
}

TEST(SolarErrors, AZeroResponseGivesNoError2) {
  Solar s;
  ASSERT_EQ(s.op.status, SUCCESS);
  s.intensity().InstrumentResponse[2][100] = 0.0f;
  s.intensity().InstrumentResponse[2][101] = 1e-21f;
  EXPECT_EQ(s.errorsAndFlags(), WARNING);
  EXPECT_EQ(s.sdr->Error2[2][100], -1.0f);
  EXPECT_EQ(s.sdr->Error2[2][101], -1.0f);
  EXPECT_EQ(s.sdr->Error1[2][100], 2500.0f);
  EXPECT_FLOAT_EQ(s.sdr->Error2[2][102], 2500.3472f);
  // The flag pass still tests the three signs.
  EXPECT_EQ(s.sdr->PixelFlag[2][100], 0);
}

TEST(SolarErrors, NegativeIrradianceResponseOrReferenceIsFlagged) {
  Solar s;
  ASSERT_EQ(s.op.status, SUCCESS);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float irradiance, response, reference;
    int16_t flag, expected;
  };
  const Case cases[] = {
      {-1.0f, 4.0f, 1000.0f, 0, 9}, {250.0f, -4.0f, 1000.0f, 0, 9}, {250.0f, 4.0f, -1.0f, 0, 9},
      {-1.0f, 4.0f, 1000.0f, 3, 3}, {-1.0f, 4.0f, 1000.0f, 12, 9},  {nan, 4.0f, 1000.0f, 0, 0},
      {nan, -4.0f, 1000.0f, 0, 9},  {250.0f, 0.0f, 1000.0f, 0, 0},  {250.0f, 4.0f, 1000.0f, 0, 0},
  };
  int p = 500;  // band 2b, channel 1
  for (const Case& c : cases) {
    s.sdr->Irradiance[1][p] = c.irradiance;
    s.intensity().InstrumentResponse[1][p] = c.response;
    s.intensity().SunMeanReference[1][p] = c.reference;
    s.sdr->PixelFlag[1][p] = c.flag;
    ++p;
  }
  s.errorsAndFlags();
  p = 500;
  for (const Case& c : cases) {
    EXPECT_EQ(s.sdr->PixelFlag[1][p], c.expected)
        << c.irradiance << " " << c.response << " " << c.reference << " " << c.flag;
    ++p;
  }
  // Outside the solar bands nothing is flagged.
  s.sdr->PixelFlag[0][2] = 0;
  s.intensity().InstrumentResponse[0][2] = -4.0f;
  s.errorsAndFlags();
  EXPECT_EQ(s.sdr->PixelFlag[0][2], 0);
}
