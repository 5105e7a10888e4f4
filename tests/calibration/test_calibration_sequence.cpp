// The calibration of whole measurements of builder products through
// EDR__process: values, errors and flags worked out by hand for the switch
// sets, which step runs on which bands, the PMD block, the radiance-jump
// state from one earthshine measurement to the next, degradation, the BSDF
// steps of sun measurements, and the failures of the sequence.
//
// Preset values (tests/testsupport/calibration_preset.h): counts 1100, dark
// current 100, array noise 5, gain 2, no straylight, 1.5 s integrations,
// radiance response 4, eta 1, key-data errors 1 and Response_f2_SMDep 0.5;
// PMD readouts 500, PMD offsets 10, 20, 30. One spectral set (so the pixel
// grid is the reference grid): pixel p of channel c at 200 + 200 c + 0.125 p
// nm (chain_fixture.h).
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/calibration_sequence.h"
#include "calibration/detector_corrections.h"
#include "calibration/error_model.h"
#include "tests/calibration/chain_fixture.h"
#include "tests/common/log_capture.h"

using namespace skarv_test;

namespace {

// Band 2b (channel 1, pixels 72..1023): pixel 500 lies at 462.5 nm.
constexpr int PIXEL = 500;

SetEdit invalidPolarizationEverywhere() {
  return [](MeasurementSet& set) {
    for (PcdDesc& d : set.pcd) invalidPolarization(d.pol);
  };
}

std::string timeTextOf(int m) {
  char text[UTC_TEXT_SIZE];
  UTC__timeText(UTC{SAMPLE_DAY, SAMPLE_EARTH_START_MS + 1500u * static_cast<uint32_t>(m)}, text);
  return text;
}

}  // namespace

// ------------------------------------------------- whole chain, by hand

TEST(CalibrationSequence, WholeChainOfAnEarthshinePixelForTheSwitchSets) {
  // S, the signal after the gain, and V, the calibrated value; D = 5:
  // noise = float(sqrt(S 937 + (5 937)^2 + 219492.25)) / 937
  //   S = 1000: sqrt(23105717.25) = 4806.8407 -> 5.1300330
  //   S = 2000: sqrt(24042717.25) = 4903.3373 -> 5.2330174
  // Error 1 = noise / S * V. Error 2: noise / V without I (type 1); with I
  // (types 6 and 7, F = 1 and E_F = 0 from the invalid polarisation record,
  // R = 4, E_R = 0.5 / 3 * 4 = 0.6666667):
  //   sqrt((noise / 4)^2 + (S E_R / 16)^2) = sqrt(1.711 + 6944.44) = 83.343605.
  // Values: L 1100 - 100; LF times 2; LFN / 1.5 = 1333.3334 (float); LFNI / 4
  // = 333.33334; LFSNPIU without straylight, in photon units:
  // 333.33334 * 462.5 * 5.034036e8 = 7.7608054e13.
  struct Case {
    const char* switches;
    float value, error1, error2;
  };
  const Case cases[] = {
      {"L", 1000.0f, 5.1300330f, 0.0051300330f},
      {"LF", 2000.0f, 5.2330174f, 0.0026165086f},
      {"LFN", 1333.3334f, 3.4886785f, 0.0039247628f},
      {"LFNI", 333.33334f, 0.87216961f, 83.343605f},
      {"LFSNPIU", 7.7608054e13f, 2.0306215e11f, 83.343605f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    ChainRun run(chainProduct(2, 0, invalidPolarizationEverywhere()), PRODUCT_EARTHSHINE,
                 c.switches);
    ASSERT_TRUE(run.ready());
    LogCapture log;
    ASSERT_EQ(run.process(1), SUCCESS);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), c.value);
    EXPECT_FLOAT_EQ(run.error1(BAND_2B, PIXEL), c.error1);
    EXPECT_FLOAT_EQ(run.error2(BAND_2B, PIXEL), c.error2);
    EXPECT_EQ(run.flag(BAND_2B, PIXEL), 0);
    if (std::strchr(c.switches, 'U') == nullptr) {
      // Flat coefficients: every pixel of every band alike.
      for (int b = 0; b < NUMBER_OF_BANDS; ++b) EXPECT_TRUE(run.bandHolds(b, c.value));
    }
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(CalibrationSequence, RawCountsWithoutAnySwitch) {
  // S = V = 1100: noise = float(sqrt(1030700 + 21949225 + 219492.25)) / 937
  // = 4816.5771 / 937 = 5.1404238.
  ChainRun run(chainProduct(1, 0), PRODUCT_EARTHSHINE, "");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.process(0), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_3, 1100.0f));
  EXPECT_FLOAT_EQ(run.error1(BAND_3, 7), 5.1404238f);
  EXPECT_FLOAT_EQ(run.error2(BAND_3, 7), 0.0046731126f);
}

// ------------------------------------------------- bands and selection

TEST(CalibrationSequence, BandsReadOnlyForTheirChannelGetTheDetectorStepsAndNoErrors) {
  // Band 1b selected: the other bands of channel 0 are read with it. Band 1a
  // keeps (1100 - 100) * 2 = 2000 with LFNI, gets no errors, but is still
  // flagged where negative (counts 50: (50 - 100) * 2 = -100).
  ChainRun run(chainProduct(1, 0,
                            [](MeasurementSet& set) {
                              set.bands[BAND_1A][0].counts[5] = 50;
                              set.bands[BAND_1B][0].counts[5] = 50;
                            }),
               PRODUCT_EARTHSHINE, "LFNI");
  ASSERT_TRUE(run.ready());
  for (int& b : run.op.config.bandself) b = 0;
  run.op.config.bandself[BAND_1B] = 1;
  ASSERT_EQ(run.process(0), SUCCESS);
  const DR& dr = run.dr();
  for (int b : {BAND_1A, BAND_1B, BLIND_1A, STRAYLIGHT_1A, STRAYLIGHT_1B})
    EXPECT_EQ(dr.BandPresent[b], 1) << b;
  for (int b : {BAND_2A, BAND_2B, BAND_3, BAND_4, STRAYLIGHT_2A})
    EXPECT_EQ(dr.BandPresent[b], 0) << b;

  const BandView a = run.band(BAND_1A);
  const int first1a = a.first;
  EXPECT_EQ(run.signal(BAND_1A, first1a), 2000.0f);
  EXPECT_EQ(run.signal(BAND_1A, first1a + 5), -100.0f);
  EXPECT_EQ(run.flag(BAND_1A, first1a + 5), NEGATIVE_FLAG);
  EXPECT_EQ(run.error1(BAND_1A, first1a), 0.0f);
  EXPECT_EQ(run.error2(BAND_1A, first1a), 0.0f);
  EXPECT_TRUE(run.bandHolds(BLIND_1A, 2000.0f));

  const int first1b = run.band(BAND_1B).first;
  EXPECT_FLOAT_EQ(run.signal(BAND_1B, first1b), 333.33334f);
  EXPECT_FLOAT_EQ(run.signal(BAND_1B, first1b + 5), -100.0f / 1.5f / 4.0f);
  EXPECT_EQ(run.flag(BAND_1B, first1b + 5), NEGATIVE_FLAG);
  EXPECT_NE(run.error1(BAND_1B, first1b), 0.0f);
}

TEST(CalibrationSequence, SaturationIsCheckedOnlyWhereTheSignalWasNotCoAdded) {
  // Band 4 threshold 55836. Average mode 1 (status word 2 bit 0x40) with
  // channel 4 co-adding state 1 (bit 15): band 4 counts times 2 are not
  // checked; band 3 (factor 1) is.
  struct Case {
    uint16_t instrStatus2, integrationStatus, counts4;
    int16_t flag4;
  };
  const Case cases[] = {
      {0, 0x8000, 60000, SATURATION_FLAG},  // average mode 0: factor 1
      {0x40, 0x8000, 30000, 0},             // factor 2: signal 60000 unchecked
      {0x40, 0, 60000, SATURATION_FLAG},    // average mode 1, state 0: factor 1
  };
  for (const Case& c : cases) {
    ChainRun run(chainProduct(1, 0,
                              [&](MeasurementSet& set) {
                                set.pcd[0].tail.aux.instrStatus2 = c.instrStatus2;
                                set.pcd[0].tail.aux.integrationStatus = c.integrationStatus;
                                set.bands[BAND_4][0].counts[7] = c.counts4;
                                set.bands[BAND_3][0].counts[7] = 60000;
                              }),
                 PRODUCT_EARTHSHINE, "");
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.process(0), SUCCESS);
    EXPECT_EQ(run.flag(BAND_4, 7), c.flag4) << c.counts4;
    EXPECT_EQ(run.flag(BAND_4, 8), 0);
    EXPECT_EQ(run.flag(BAND_3, 7), SATURATION_FLAG);
  }
}

TEST(CalibrationSequence, ASaturatedPixelKeepsItsFlagWhenItBecomesNegative) {
  // Pixel 7 of band 4: counts 60000 (saturated) and a dark current of 70000.
  ChainRun run(chainProduct(
                   1, 0,
                   [](MeasurementSet& set) {
                     set.bands[BAND_4][0].counts[7] = 60000;
                     set.bands[BAND_4][0].counts[8] = 0;
                   },
                   [](ProductDesc& d) { d.fcd.leakage[0].darkCurrent[3 * 1024 + 7] = 70000.0f; }),
               PRODUCT_EARTHSHINE, "L");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.process(0), SUCCESS);
  EXPECT_EQ(run.signal(BAND_4, 7), -10000.0f);
  EXPECT_EQ(run.flag(BAND_4, 7), SATURATION_FLAG);
  EXPECT_EQ(run.signal(BAND_4, 8), -100.0f);
  EXPECT_EQ(run.flag(BAND_4, 8), NEGATIVE_FLAG);
}

TEST(CalibrationSequence, PhotonUnitsOnlyWithUAndLFSNIAllOn) {
  const float radiance = 333.33334f;    // LFNI
  const float photons = 7.7608054e13f;  // times 462.5 nm * 5.034036e8
  struct Case {
    const char* switches;
    float value;
  };
  const Case cases[] = {
      {"LFSNIU", photons},
      {"LAFSNIU", photons},
      {"LFSNPIU", photons},
      {"LFNIU", radiance},  // no straylight step
      {"LFSNI", radiance},  // no unit switch
      {"FSNIU", 1100.0f * 2 / 1.5f / 4},
      {"LSNIU", 1000.0f / 1.5f / 4},
      {"LFSIU", 2000.0f / 4},
      {"LFSNU", 2000.0f / 1.5f},
  };
  for (const Case& c : cases) {
    ChainRun run(chainProduct(1, 0, invalidPolarizationEverywhere()), PRODUCT_EARTHSHINE,
                 c.switches);
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.process(0), SUCCESS);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), c.value) << c.switches;
  }
}

namespace {

// Bands 3 and 4 meet at 600 nm: channel 2 runs from 500 nm (pixel 800 at
// 600 nm), channel 3 from 590 nm (pixel 80 at 600 nm).
void meetAt600(ProductDesc& d) {
  d.fcd.spectral[0].coefficient[2][0] = 500.0;
  d.fcd.spectral[0].coefficient[3][0] = 590.0;
}

}  // namespace

TEST(CalibrationSequence, ReflectivityOfBands3And4WhereverBothArePresent) {
  // Band 4 counts 1300: LFNI gives 333.33334 for band 3 and 400 for band 4,
  // the same irradiance and zenith on both: ratio 1.2, grade 1.
  auto product = [](bool band4) {
    return chainProduct(
        1, 0,
        [band4](MeasurementSet& set) {
          std::fill(set.bands[BAND_4][0].counts.begin(), set.bands[BAND_4][0].counts.end(), 1300);
          if (!band4) set.pcd[0].tail.scienceDataIndex[BAND_4] = -1;
        },
        meetAt600);
  };
  struct Case {
    const char* switches;
    bool band4;
    int grade;
  };
  const Case cases[] = {{"LFNI", true, 1}, {"LFN", true, 0}, {"LFNI", false, 0}};
  for (const Case& c : cases) {
    ChainRun run(product(c.band4), PRODUCT_EARTHSHINE, c.switches);
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.process(0), SUCCESS);
    for (int b = 0; b < NUMBER_OF_BANDS; ++b)
      EXPECT_EQ(run.dr().ReflectivityCheck[b], b == BAND_3 || b == BAND_4 ? c.grade : 0)
          << c.switches << " band " << b;
  }

  // The selection is not looked at: band 3 present but not selected stays at
  // 2000 (no normalisation, no response): ratio 5, grade 2.
  ChainRun run(product(true), PRODUCT_EARTHSHINE, "LFNI");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.read(0), SUCCESS);
  run.op.config.bandself[BAND_3] = 0;
  ASSERT_EQ(EDR__calibratePMD(run.edr.get(), run.op.config.calibrationFilter, &run.fcd()), SUCCESS);
  CalibrationWork work{};
  ASSERT_EQ(run.calibrate(&work), SUCCESS);
  EXPECT_EQ(run.signal(BAND_3, 800), 2000.0f);
  EXPECT_EQ(run.dr().ReflectivityCheck[BAND_3], 2);
  EXPECT_EQ(run.dr().ReflectivityCheck[BAND_4], 2);
}

// ------------------------------------------------- band-1a substitute

TEST(CalibrationSequence, Band1aBandsIntegratedLongerThan1_5sTakeTheSubstituteRecord) {
  // P alone, eta 0.5: F = 1.5 / (2 (0.5 q + 0.5)) = 1.5 / (q + 1). Every
  // coefficient but the band-1a mean point (index 7) is invalid, so q is that
  // point: 0.125 in measurement 0, 0.375 in measurement 1. Band 1a and
  // Blind 1a integrate 3 s, the others 1.5 s. Band 1a and Blind 1a take the
  // substitute built with t(Band 1a) = 3 s over N = 2 ground pixels: without
  // history (measurement 0) every coefficient is invalid and F = 1; with the
  // history of measurement 0 the mean is 0.25 and F = 1.2. The other bands use
  // their own record: 1.5 / 1.125 and 1.5 / 1.375.
  auto product = [] {
    return chainProduct(
        2, 0,
        [](MeasurementSet& set) {
          const float point7[2] = {0.125f, 0.375f};
          for (int m = 0; m < 2; ++m) {
            invalidPolarization(set.pcd[static_cast<size_t>(m)].pol);
            set.pcd[static_cast<size_t>(m)].pol.coefficient[7] = point7[m];
            set.bands[BAND_1A][static_cast<size_t>(m)].integrationTime = 32;
            set.bands[BLIND_1A][static_cast<size_t>(m)].integrationTime = 32;
          }
        },
        [](ProductDesc& d) {
          std::fill(d.fcd.keyData[0].etaOmega.begin(), d.fcd.keyData[0].etaOmega.end(), 0.5f);
        });
  };
  struct Case {
    int measurement;
    float band1a, own;
  };
  const Case cases[] = {{0, 1100.0f, 1100.0f * (1.5f / 1.125f)},
                        {1, 1100.0f * 1.2f, 1100.0f * (1.5f / 1.375f)}};
  ChainRun run(product(), PRODUCT_EARTHSHINE, "P");
  ASSERT_TRUE(run.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measurement);
    ASSERT_EQ(run.read(c.measurement), SUCCESS);
    ASSERT_EQ(EDR__calibratePMD(run.edr.get(), run.op.config.calibrationFilter, &run.fcd()),
              SUCCESS);
    CalibrationWork work{};
    ASSERT_EQ(run.calibrate(&work), SUCCESS);
    EXPECT_EQ(work.band1aPolarizationFlag, 1);
    EXPECT_FLOAT_EQ(run.signal(BAND_1A, 200), c.band1a);
    EXPECT_FLOAT_EQ(run.signal(BLIND_1A, 2), c.band1a);
    EXPECT_FLOAT_EQ(run.signal(STRAYLIGHT_1A, 7), c.own);
    EXPECT_FLOAT_EQ(run.signal(BAND_1B, 500), c.own);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), c.own);
    EDR__clearHistory(run.edr.get());
  }
}

TEST(CalibrationSequence, OnlyTheLongBand1aBandTakesTheSubstitute) {
  // Blind 1a integrated 3 s, Band 1a 1.5 s: Blind 1a takes the substitute
  // built with t(Band 1a) = 1.5 s, so N = 1 and the mean is the pixel's own
  // point 0.375: F = 1.5 / 1.375. Band 1a uses its own record, with the same
  // result here, and the flag is 1.
  ChainRun run(chainProduct(
                   2, 0,
                   [](MeasurementSet& set) {
                     for (PcdDesc& d : set.pcd) {
                       invalidPolarization(d.pol);
                       d.pol.coefficient[7] = 0.375f;
                     }
                     set.bands[BLIND_1A][1].integrationTime = 32;
                   },
                   [](ProductDesc& d) {
                     std::fill(d.fcd.keyData[0].etaOmega.begin(), d.fcd.keyData[0].etaOmega.end(),
                               0.5f);
                   }),
               PRODUCT_EARTHSHINE, "P");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.read(1), SUCCESS);
  CalibrationWork work{};
  ASSERT_EQ(run.calibrate(&work), SUCCESS);
  EXPECT_EQ(work.band1aPolarizationFlag, 1);
  EXPECT_FLOAT_EQ(work.band1aRecord.Coefficient[7], 0.375f);
  for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(work.band1aRecord.Coefficient[k], 99.99f);
  EXPECT_FLOAT_EQ(run.signal(BLIND_1A, 2), 1100.0f * (1.5f / 1.375f));
  EXPECT_FLOAT_EQ(run.signal(BAND_1A, 200), 1100.0f * (1.5f / 1.375f));
}

// ------------------------------------------------- radiance jumps

namespace {

// Every PMD readout of measurement m is level[m].
SetEdit pmdLevels(std::vector<uint16_t> level) {
  return [level](MeasurementSet& set) {
    for (size_t m = 0; m < level.size(); ++m)
      for (auto& pmd : set.pcd[m].tail.aux.pmd)
        for (uint16_t& r : pmd) r = level[m];
  };
}

// Jump factor at pixel i with the PMD level going from `start` to `end`
// over a 1.5 s integration: S = 16 end, R = (i / 1024) (start - end).
float jumpFactor(int i, float start, float end) {
  const float s = 16.0f * end;
  const float r = (static_cast<float>(i) / 1024.0f) * (start - end);
  return s / (s + r);
}

}  // namespace

TEST(CalibrationSequence, RadianceJumpOfTheSecondPixelUsesTheFirstOnesPmdLevel) {
  // Raw signal (no switch) with -j; PMD readouts 400 in measurement 0 and
  // 500 in measurement 1, all bands 1.5 s.
  ChainRun run(chainProduct(2, 0, pmdLevels({400, 500})), PRODUCT_EARTHSHINE, "");
  ASSERT_TRUE(run.ready());
  run.op.config.radianceJumpFlag = 1;

  // The first pixel of the run finds no earlier time: no factor, although
  // the stored level (0) differs from its own.
  ASSERT_EQ(run.process(0), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_2B, 1100.0f));
  EXPECT_EQ(std::string(run.state->previous_PMD_16_time), timeTextOf(0));
  EXPECT_FLOAT_EQ(run.state->previous_PMD_16[1][512], 400.0f);

  ASSERT_EQ(run.process(1), SUCCESS);
  EXPECT_FLOAT_EQ(run.signal(BAND_2B, 512), 1100.0f * jumpFactor(512, 400.0f, 500.0f));
  EXPECT_FLOAT_EQ(run.signal(BAND_2A, 20), 1100.0f * jumpFactor(20, 400.0f, 500.0f));
  EXPECT_FLOAT_EQ(run.signal(BAND_4, 1000), 1100.0f * jumpFactor(1000, 400.0f, 500.0f));
  EXPECT_FLOAT_EQ(run.signal(BAND_1B, 500), 1100.0f * jumpFactor(500, 400.0f, 500.0f));
  EXPECT_FLOAT_EQ(run.signal(STRAYLIGHT_1B, 1020), 1100.0f * jumpFactor(1020, 400.0f, 500.0f));
  // The band-1a bands are never corrected.
  for (int b : {BAND_1A, BLIND_1A, STRAYLIGHT_1A}) EXPECT_TRUE(run.bandHolds(b, 1100.0f));
  EXPECT_EQ(std::string(run.state->previous_PMD_16_time), timeTextOf(1));
  EXPECT_FLOAT_EQ(run.state->previous_PMD_16[1][512], 500.0f);
  // Rows of the band-1a bands keep what they had.
  EXPECT_EQ(run.state->previous_PMD_16[0][200], 0.0f);
}

TEST(CalibrationSequence, RadianceJumpStateWithoutBand4OrWithALongBand4) {
  struct Case {
    const char* name;
    SetEdit band4;
    float storedLevel;  // channel 1 pixel 512 after measurement 1
  };
  const Case cases[] = {
      // No band 4: no factor anywhere, the level stays, the time is stored.
      {"absent", [](MeasurementSet& set) { set.pcd[1].tail.scienceDataIndex[BAND_4] = -1; },
       400.0f},
      // Band 4 integrated 3 s: no factor, the level is renewed.
      {"3 s", [](MeasurementSet& set) { set.bands[BAND_4][1].integrationTime = 32; }, 500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainRun run(chainProduct(2, 0,
                              [&c](MeasurementSet& set) {
                                pmdLevels({400, 500})(set);
                                c.band4(set);
                              }),
                 PRODUCT_EARTHSHINE, "");
    ASSERT_TRUE(run.ready());
    run.op.config.radianceJumpFlag = 1;
    ASSERT_EQ(run.process(0), SUCCESS);
    ASSERT_EQ(run.process(1), SUCCESS);
    for (int b : {BAND_1B, BAND_2A, BAND_2B, BAND_3}) EXPECT_TRUE(run.bandHolds(b, 1100.0f));
    EXPECT_EQ(std::string(run.state->previous_PMD_16_time), timeTextOf(1));
    EXPECT_FLOAT_EQ(run.state->previous_PMD_16[1][512], c.storedLevel);
  }
}

TEST(CalibrationSequence, WithoutJumpSwitchOnlyTheTimeIsStored) {
  ChainRun run(chainProduct(2, 0, pmdLevels({400, 500})), PRODUCT_EARTHSHINE, "");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.process(0), SUCCESS);
  ASSERT_EQ(run.process(1), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_2B, 1100.0f));
  EXPECT_EQ(std::string(run.state->previous_PMD_16_time), timeTextOf(1));
  EXPECT_EQ(run.state->previous_PMD_16[1][512], 0.0f);
}

TEST(CalibrationSequence, SunAndMoonMeasurementsLeaveTheJumpStateAlone) {
  for (int type : {PRODUCT_SUN, PRODUCT_MOON}) {
    SCOPED_TRACE(type);
    ChainRun run(type == PRODUCT_SUN ? chainProduct(0, 2) : chainProduct(0, 0, {}, {}, 2), type,
                 "LFNI");
    ASSERT_TRUE(run.ready());
    run.op.config.radianceJumpFlag = 1;
    std::strcpy(run.state->previous_PMD_16_time, "15-JAN-2003 10:00:01.500");
    run.state->previous_PMD_16[1][512] = 7.0f;
    ASSERT_EQ(run.process(0), SUCCESS);
    ASSERT_EQ(run.process(1), SUCCESS);
    EXPECT_STREQ(run.state->previous_PMD_16_time, "15-JAN-2003 10:00:01.500");
    EXPECT_EQ(run.state->previous_PMD_16[1][512], 7.0f);
    EXPECT_EQ(run.state->previous_PMD_16[1][511], 0.0f);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, 512), 333.33334f);
  }
}

// ------------------------------------------------- PMD

TEST(CalibrationSequence, PmdReadoutsAndFlagsByStep) {
  // Readouts 500, offsets 10, 20, 30. Polarisation values 0 (invalid: PMD 1
  // flagged and unchanged), 0.125 and 0.25 (divided by twice the value).
  // Intensity: divided by the mean sun PMD values 100, 200, 300 at the
  // pixel's own PMD wavelengths, here the mean sun ones (350, 500, 800 nm);
  // a wavelength of 0 takes the mean sun ones and flags every PMD.
  struct Case {
    const char* switches;
    float wavelength2;
    float pmd[3];
    int16_t flags[3];
  };
  const Case cases[] = {
      {"", 800.0f, {500.0f, 500.0f, 500.0f}, {0, 0, 0}},
      {"L", 800.0f, {490.0f, 480.0f, 470.0f}, {0, 0, 0}},
      {"LP", 800.0f, {490.0f, 1920.0f, 940.0f}, {1, 0, 0}},
      {"LI", 800.0f, {4.9f, 2.4f, 470.0f / 300.0f}, {0, 0, 0}},
      {"LPI", 800.0f, {4.9f, 9.6f, 940.0f / 300.0f}, {1, 0, 0}},
      {"I", 0.0f, {5.0f, 2.5f, 500.0f / 300.0f}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    ChainRun run(chainProduct(1, 0,
                              [&c](MeasurementSet& set) {
                                PolarizationDesc& pol = set.pcd[0].pol;
                                const float w[3] = {350.0f, 500.0f, c.wavelength2};
                                for (int k = 0; k < 3; ++k) {
                                  pol.coefficient[k] = 0.125f * static_cast<float>(k);
                                  pol.wavelength[k] = w[k];
                                }
                              }),
                 PRODUCT_EARTHSHINE, c.switches);
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.process(0), SUCCESS);
    const AuxiliaryParameter& aux = run.edr->PixelPar.AuxiliaryParameter;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(run.dr().PMD_Flag[k], c.flags[k]) << k;
      for (int i = 0; i < PMD_READOUTS; ++i)
        EXPECT_FLOAT_EQ(aux.PMD[k][i], c.pmd[k]) << k << " " << i;
    }
  }
}

TEST(CalibrationSequence, SunPmdsTakeTheMeanSunWavelengthsAndNoPolarisation) {
  ChainRun run(chainProduct(0, 1), PRODUCT_SUN, "LI");
  ASSERT_TRUE(run.ready());
  run.op.config.calibrationFilter[CAL_POLARIZATION] = 1;
  ASSERT_EQ(run.process(0), SUCCESS);
  const AuxiliaryParameter& aux = run.edr->PixelPar.AuxiliaryParameter;
  const float expected[3] = {4.9f, 2.4f, 470.0f / 300.0f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(run.dr().PMD_Flag[k], 0);
    EXPECT_FLOAT_EQ(aux.PMD[k][15], expected[k]);
  }
}

TEST(CalibrationSequence, PmdCalibrationWithoutLeakageSetFailsBeforeAnyReadoutChanges) {
  ChainRun run(chainProduct(1, 0), PRODUCT_EARTHSHINE, "LPI");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.read(0), SUCCESS);
  run.edr->PixelPar.LeakageParameterIndex = -1;
  run.edr->DR.PMD_Flag[2] = 1;
  LogCapture log;
  EXPECT_EQ(EDR__calibratePMD(run.edr.get(), run.op.config.calibrationFilter, &run.fcd()), FATAL);
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{
                "5.3__1249 apply Leakage PMD because of invalid index of Leakage parameter"}));
  EXPECT_EQ(log.lines()[0].system, "LEVEL_0_TO_1");
  EXPECT_EQ(log.lines()[0].module, "EDR");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(run.dr().PMD_Flag[k], 0);
    for (float r : run.edr->PixelPar.AuxiliaryParameter.PMD[k]) EXPECT_EQ(r, 500.0f);
  }
}

TEST(CalibrationSequence, ThroughTheProcessTheReadingStopsAMeasurementWithoutLeakageSet) {
  ChainRun run(chainProduct(1, 0, [](MeasurementSet& set) { set.pcd[0].leakageIndex = -1; }),
               PRODUCT_EARTHSHINE, "LPI");
  ASSERT_TRUE(run.ready());
  LogCapture log;
  EXPECT_EQ(run.process(0), FATAL);
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{
                "5.3__849 PCD or SCD or MCD, Leakage Calibration Parameter Index out of range",
                "5.3__598 Can't read spectrum from level 1 product"}));
  EXPECT_EQ(log.lines()[1].system, "LEVEL_0_TO_1");
}

// ------------------------------------------------- failures of the sequence

TEST(CalibrationSequence, ATimeWithoutTextRunsEveryStepAndFailsTheMeasurement) {
  // Milliseconds past the end of the day: no text form.
  auto product = [] {
    return chainProduct(1, 0, [](MeasurementSet& set) {
      invalidPolarization(set.pcd[0].pol);
      set.pcd[0].geo.milliseconds = 86400000u + 5u;
    });
  };
  {
    ChainRun run(product(), PRODUCT_EARTHSHINE, "LFSNPIU");
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.read(0), SUCCESS);
    EXPECT_EQ(EDR__calibratePMD(run.edr.get(), run.op.config.calibrationFilter, &run.fcd()),
              WARNING);
    CalibrationWork work{};
    EXPECT_EQ(run.calibrate(&work), WARNING);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), 7.7608054e13f);
    EXPECT_STREQ(run.state->previous_PMD_16_time, UTC_PLACEHOLDER);
  }
  ChainRun run(product(), PRODUCT_EARTHSHINE, "LFSNPIU");
  ASSERT_TRUE(run.ready());
  LogCapture log;
  EXPECT_EQ(run.process(0), FATAL);
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{"5.3__626 Cannot calibrate spectrum"}));
  EXPECT_EQ(log.lines()[0].system, "LEVEL_0_TO_1");
  EXPECT_EQ(log.lines()[0].module, "EDR");
}

TEST(CalibrationSequence, AFailingQualityAssuranceStepEndsTheCalibrationAfterTheNormalisation) {
  ChainRun run(chainProduct(1, 0), PRODUCT_EARTHSHINE, "LFNI");
  ASSERT_TRUE(run.ready());
  run.op.config.qaInfoFlag = 1;
  run.op.config.QA_Stream = nullptr;
  run.op.config.radianceJumpFlag = 1;
  {
    ASSERT_EQ(run.read(0), SUCCESS);
    LogCapture log;
    CalibrationWork work{};
    EXPECT_EQ(run.calibrate(&work), FATAL);
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{
                  "5.2__298 Can't write  Quality Assurance file (*.qad) is not open"}));
    // Normalised, then nothing more: no response, no jump step.
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), 1333.3334f);
    EXPECT_EQ(run.state->previous_PMD_16_time[0], '\0');
  }
  LogCapture log;
  EXPECT_EQ(run.process(0), FATAL);
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                              "5.2__298 Can't write  Quality Assurance file (*.qad) is not open",
                              "5.3__626 Cannot calibrate spectrum"}));
}

// ------------------------------------------------- degradation

namespace {

// A time range around [from, to) milliseconds of the sample day in which every
// channel's factor is the constant `factor`.
DegradationTimeRange constantRange(uint32_t from, uint32_t to, double factor) {
  DegradationTimeRange r{};
  r.start = UTC{SAMPLE_DAY, from};
  r.end = UTC{SAMPLE_DAY, to};
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    r.Lambda_0[c] = 500.0;
    r.columns[c] = 1;
    r.rows[c] = 1;
    r.matrix[c][0][0] = factor;
  }
  r.dimRead = true;
  return r;
}

}  // namespace

TEST(CalibrationSequence, DegradationIsAppliedPerMeasurement) {
  // Measurement 0 at 10:00:00.000 lies in the first range (factor 2),
  // measurement 1 at 10:00:01.500 in the second (factor 4).
  ChainRun run(chainProduct(2, 0), PRODUCT_EARTHSHINE, "LFN");
  ASSERT_TRUE(run.ready());
  run.op.config.correctDegradationFlag = 1;
  run.parameters.time_range = {
      constantRange(SAMPLE_EARTH_START_MS - 1000, SAMPLE_EARTH_START_MS + 1000, 2.0),
      constantRange(SAMPLE_EARTH_START_MS + 1000, SAMPLE_EARTH_START_MS + 3000, 4.0)};
  run.parameters.JULY_3_1995 = UTC{16619, 0};
  LogCapture log;
  ASSERT_EQ(run.process(0), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_2B, 1333.3334f / 2.0f));
  ASSERT_EQ(run.process(1), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_3, 1333.3334f / 4.0f));
  EXPECT_TRUE(log.lines().empty());

  // A switch value other than 1 does not run the step.
  run.op.config.correctDegradationFlag = 2;
  ASSERT_EQ(run.process(1), SUCCESS);
  EXPECT_TRUE(run.bandHolds(BAND_3, 1333.3334f));
}

TEST(CalibrationSequence, ATimeOutsideEveryDegradationRangeFailsTheMeasurement) {
  ChainRun run(chainProduct(2, 0), PRODUCT_EARTHSHINE, "LFN");
  ASSERT_TRUE(run.ready());
  run.op.config.correctDegradationFlag = 1;
  run.parameters.time_range = {
      constantRange(SAMPLE_EARTH_START_MS - 1000, SAMPLE_EARTH_START_MS + 1000, 2.0)};
  LogCapture log;
  EXPECT_EQ(run.process(1), FATAL);
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{"5.5__498 No degradation parameters found for given time",
                                      "1.5__2207 cannot get P_Degradation",
                                      "1.5__1806 Error while correcting degradation",
                                      "5.3__626 Cannot calibrate spectrum"}));
  EXPECT_EQ(log.lines()[2].module, "EDR");
  EXPECT_EQ(log.lines()[2].system, "LEVEL_0_TO_1");
}

// ------------------------------------------------- BSDF of sun measurements

TEST(CalibrationSequence, BsdfDividesSunMeasurementsAndFeedsErrors2And4) {
  // c0 = 2: every BSDF value 2 (the other terms 0), E_B = 1 / 3 * 2 =
  // 0.6666667. S = 1100, noise 5.1404238 (above).
  // B (type 2): V = 550, error 1 = noise / S * V = 2.5702119,
  //   error 2 = sqrt((noise / 2)^2 + (S E_B / 4)^2) = 183.35135.
  // BI (type 4): V = 137.5, error 1 = 0.64255297, R = 4, E_R = 0.6666667:
  //   sqrt((noise / 8)^2 + (S E_R / 32)^2 + (S E_B / 16)^2) = 51.247253.
  struct Case {
    const char* switches;
    float value, error1, error2;
  };
  const Case cases[] = {{"B", 550.0f, 2.5702119f, 183.35135f},
                        {"BI", 137.5f, 0.64255297f, 51.247253f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    ChainRun run(chainProduct(0, 1, {}, [](ProductDesc& d) { d.fcd.bsdfCoefficient[0] = 2.0f; }),
                 PRODUCT_SUN, c.switches);
    ASSERT_TRUE(run.ready());
    ASSERT_EQ(run.read(0), SUCCESS);
    ASSERT_EQ(EDR__calibratePMD(run.edr.get(), run.op.config.calibrationFilter, &run.fcd()),
              SUCCESS);
    CalibrationWork work{};
    ASSERT_EQ(run.calibrate(&work), SUCCESS);
    EXPECT_EQ(work.bsdfValues[1][PIXEL], 2.0f);
    EXPECT_EQ(work.bsdfValues[3][1023], 2.0f);
    EXPECT_TRUE(run.bandHolds(BAND_2B, c.value));

    ASSERT_EQ(run.process(0), SUCCESS);
    EXPECT_FLOAT_EQ(run.signal(BAND_2B, PIXEL), c.value);
    EXPECT_FLOAT_EQ(run.error1(BAND_2B, PIXEL), c.error1);
    EXPECT_FLOAT_EQ(run.error2(BAND_2B, PIXEL), c.error2);
  }
}

TEST(CalibrationSequence, AzimuthCorrectionOfSunMeasurementsRunsWithoutB) {
  // Sun azimuth 339.5: x = 1. a1 = 0.25 at every wavelength, a0 = c = 0:
  // F = 1 + 0.25 x = 1.25, so 1100 becomes 880; the BSDF values stay as the
  // caller passed them.
  ChainRun run(chainProduct(0, 1, [](MeasurementSet& set) { set.scd[0].sunAzimuth = 339.5f; }),
               PRODUCT_SUN, "");
  ASSERT_TRUE(run.ready());
  run.op.config.correct_BSDF_Flag = 1;
  AzimuthCorrection& a = run.parameters.azimuth_corr;
  a = AzimuthCorrection{};
  a.n = 3;
  const float w[3] = {100.0f, 500.0f, 1000.0f};
  for (int i = 0; i < 3; ++i) {
    a.wavelength[i] = w[i];
    a.a1[i] = 0.25f;
  }
  ASSERT_EQ(run.read(0), SUCCESS);
  CalibrationWork work{};
  ASSERT_EQ(run.calibrate(&work), SUCCESS);
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) EXPECT_TRUE(run.bandHolds(b, 880.0f));
  EXPECT_EQ(work.bsdfValues[1][PIXEL], 0.0f);

  // Not for earthshine.
  ChainRun earth(chainProduct(1, 0), PRODUCT_EARTHSHINE, "");
  ASSERT_TRUE(earth.ready());
  earth.op.config.correct_BSDF_Flag = 1;
  earth.parameters.azimuth_corr = a;
  ASSERT_EQ(earth.process(0), SUCCESS);
  EXPECT_TRUE(earth.bandHolds(BAND_2B, 1100.0f));
}
