// The measurement spectrum: its set-up per pass and per measurement, the
// reading of a measurement from builder products (bands read, co-adding,
// index checks), and the history of long integrations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/edr.h"
#include "tests/calibration/calibration_fixture.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/testsupport/calibration_preset.h"

using namespace skarv_test;

namespace {

using Edit = std::function<void(MeasurementSet&)>;

// The edit runs after the preset measurements are made and before they are added to the
// description, so what it changes ends up in the bytes of the product. An empty edit tests false
// and is skipped.
BuiltProduct presetProduct(int nEarth, const Edit& edit = {}, int nSun = 0) {
  ProductDesc d = calibrationProduct();
  MeasurementSet set = calibrationMeasurements(d, nEarth, nSun, 0);
  if (edit) edit(set);
  addMeasurements(d, set);
  return buildProduct(d);
}

// For one pass over the selection: with the mode flags off, EDR__Init copies the measurement range
// and the times out of the configuration, so changes to these must come before this call. The band
// selection is different: each reading takes it from the configuration it is given.
std::unique_ptr<EDR> newEdr(const Config& config) {
  auto edr = std::make_unique<EDR>();
  EDR__Init(&config, -1, edr.get());
  return edr;
}

// The measurement to read is handed over in DR.MeasurementNumber, not as an argument, so it must
// be set before the call. The number counts within the region of the product type, from 0.
FunctionStatus readMeasurement(OpenProduct& op, EDR& edr, int n) {
  edr.DR.MeasurementNumber = n;
  return EDR__getSpectrumDataLevel_1_Product(&edr, &op.grids, &op.config, op.product.get(), 1);
}

// Clears the whole selection before setting the listed bands, so calls do not add up. Only the
// configuration changes; an EDR that already exists follows at its next reading.
void selectOnly(Config& config, std::initializer_list<int> bands) {
  for (int& b : config.bandself) b = 0;
  for (int b : bands) config.bandself[b] = 1;
}

// Earthshine ground pixel m lies 1.5 s after the one before.
UTC earthTime(int m) {
  // The day is fixed and nothing carries over midnight, so m must be small enough to stay within
  // the day. It must not be negative either, as the cast to unsigned would wrap.
  return UTC{SAMPLE_DAY, SAMPLE_EARTH_START_MS + 1500u * static_cast<uint32_t>(m)};
}

// The band record of measurement m of every band integrates `raw` units.
Edit integrate(int m, uint16_t raw, std::initializer_list<int> bands) {
  // An initializer_list does not own its elements, and the returned function runs after the list
  // is gone. The copy into a vector, captured by value, keeps the band numbers alive until the
  // edit is applied.
  std::vector<int> list(bands);
  return [=](MeasurementSet& set) {
    for (int b : list)
      set.bands[static_cast<size_t>(b)][static_cast<size_t>(m)].integrationTime = raw;
  };
}

bool sameTime(UTC a, UTC b) { return a.days == b.days && a.milliseconds == b.milliseconds; }

}  // namespace

// ------------------------------------------------------------- set-up

TEST(EdrInit, OnePassOverTheSelectionTakesRangeAndTimes) {
  Config config{};
  config.ProductType = PRODUCT_SUN;
  config.FirstMeasPixel = 3;
  config.LastMeasPixel = 7;
  config.BeginTime = UTC{100, 200};
  config.EndTime = UTC{101, 300};
  auto edr = std::make_unique<EDR>();
  // Leftovers of an earlier measurement. The set-up has to drop the entries and both history
  // counters together and zero the spectrum; otherwise old entries would pass for the history of
  // the next measurement.
  edr->History.resize(2);
  edr->N_PCD_History = 2;
  edr->HistoryUsed = 1;
  edr->DR.Signal[2][5] = 9.0f;
  EXPECT_EQ(EDR__Init(&config, -1, edr.get()), SUCCESS);
  EXPECT_EQ(edr->ProductType, PRODUCT_SUN);
  EXPECT_EQ(edr->FirstMeasurement, 3);
  EXPECT_EQ(edr->LastMeasurement, 7);
  EXPECT_TRUE(sameTime(edr->BeginTime, UTC{100, 200}));
  EXPECT_TRUE(sameTime(edr->EndTime, UTC{101, 300}));
  EXPECT_EQ(edr->N_PCD_History, 0);
  EXPECT_EQ(edr->HistoryUsed, 0);
  EXPECT_TRUE(edr->History.empty());
  EXPECT_EQ(edr->DR.Signal[2][5], 0.0f);
}

TEST(EdrInit, PerMeasurementModesMakeOnePassOfMeasurementIAndLeaveTheTimes) {
  struct Case {
    // A pointer to member names the flag to switch on, so one loop covers the three modes. The
    // pass number is itself the measurement number: pass 5 of the selection 2 to 9 covers 5 to 5.
    int Config::*mode;
    int first, last, pass;
    int expectFirst, expectLast;
  };
  const Case cases[] = {
      {&Config::splitFlag, 2, 9, 5, 5, 5},
      {&Config::noSunFlag, 2, 9, 2, 2, 2},
      {&Config::albedoFlag, 2, 9, 9, 9, 9},
      // Nothing selected: the pass i..i-1 is empty.
      {&Config::splitFlag, 4, 3, 4, 4, 3},
      {&Config::albedoFlag, 0, -1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Config config{};
    config.*c.mode = 1;
    config.FirstMeasPixel = c.first;
    config.LastMeasPixel = c.last;
    config.BeginTime = UTC{1, 1};
    config.EndTime = UTC{2, 2};
    auto edr = std::make_unique<EDR>();
    // These times differ both from zero and from those of the configuration, so either clearing or
    // copying them would show. In the per-measurement modes the times are filled in later, when
    // the measurement is read.
    edr->BeginTime = UTC{7, 70};
    edr->EndTime = UTC{8, 80};
    EXPECT_EQ(EDR__Init(&config, c.pass, edr.get()), SUCCESS);
    EXPECT_EQ(edr->FirstMeasurement, c.expectFirst) << c.pass;
    EXPECT_EQ(edr->LastMeasurement, c.expectLast) << c.pass;
    EXPECT_TRUE(sameTime(edr->BeginTime, UTC{7, 70}));
    EXPECT_TRUE(sameTime(edr->EndTime, UTC{8, 80}));
  }
}

TEST(DrInit, ClearsCountersFlagsTimesAndArraysAndLeavesTheRest) {
  auto dr = std::make_unique<DR>();
  // The number must survive the clearing because it is how the caller tells the reading which
  // measurement to fetch.
  dr->MeasurementNumber = 42;
  dr->SpareCounter[0] = dr->SpareCounter[1] = 5;
  for (int16_t& f : dr->PMD_Flag) f = 1;
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    dr->ReflectivityCheck[b] = 2;
    // The header fields get different values, so a clearing that hits the wrong field is noticed.
    // Only the integration time is expected to become zero, in the raw header as well as in the
    // decoded one.
    dr->BDR[b] = BDR{3, 4, 5, 64};
    dr->Band[b].QualityFlag = 3;
    dr->Band[b].CalibrationIndex = 4;
    dr->Band[b].KeyDataCalibrationIndex = 5;
    dr->Band[b].IntegrationTime = 6.0f;
    dr->BandPresent[b] = 1;
  }
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c) {
    dr->Signal[c].fill(1.0f);
    dr->Error1[c].fill(2.0f);
    dr->Error2[c].fill(3.0f);
    dr->PixelFlag[c].fill(9);
  }
  EXPECT_EQ(DR__Init(dr.get()), SUCCESS);
  EXPECT_EQ(dr->MeasurementNumber, 42);
  EXPECT_EQ(dr->SpareCounter[0], 0);
  EXPECT_EQ(dr->SpareCounter[1], 0);
  for (int16_t f : dr->PMD_Flag) EXPECT_EQ(f, 0);
  for (int b = 0; b < NUMBER_OF_BANDS; ++b) {
    EXPECT_EQ(dr->ReflectivityCheck[b], 0);
    EXPECT_EQ(dr->BDR[b].IntegrationTime, 0);
    EXPECT_EQ(dr->Band[b].IntegrationTime, 0.0f);
    // Left: the other header fields and the band-present flags.
    EXPECT_EQ(dr->BDR[b].QualityFlag, 3);
    EXPECT_EQ(dr->BDR[b].KeyDataCalibrationIndex, 5);
    EXPECT_EQ(dr->Band[b].QualityFlag, 3);
    EXPECT_EQ(dr->Band[b].CalibrationIndex, 4);
    EXPECT_EQ(dr->BandPresent[b], 1);
  }
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) {
      ASSERT_EQ(dr->Signal[c][p], 0.0f);
      ASSERT_EQ(dr->Error1[c][p], 0.0f);
      ASSERT_EQ(dr->Error2[c][p], 0.0f);
      ASSERT_EQ(dr->PixelFlag[c][p], 0);
    }
}

// ---------------------------------------------------------- co-adding

TEST(AverageFactor, ByAverageModeIntegrationStatusAndChannel) {
  struct Case {
    int band;
    int mode;
    uint16_t statusWord;  // the integration-status word as read
    int16_t factor;
  };
  // The cases show which bits belong to which channel: 0x1000 doubles channel 2, the pair 0x6000
  // holds a state of channel 3 with factors 1, 2, 4 and 1 for the states 0 to 3, and 0x8000
  // doubles channel 4. Bits of another channel have no effect, as 0x4000 for band 2a shows, and
  // the channel 1 bands keep factor 1 even with 0xF000. With average mode 0 the same words that
  // otherwise give 4 and 2 give 1.
  const Case cases[] = {
      {BAND_3, 0, 0x4000, 1},        {BAND_2A, 0, 0x1000, 1},  {BAND_3, 1, 0x4000, 4},
      {BAND_3, 1, 0x2000, 2},        {BAND_3, 1, 0x6000, 1},   {BAND_3, 1, 0x0000, 1},
      {BAND_2A, 1, 0x4000, 1},       {BAND_2A, 1, 0x1000, 2},  {BAND_2B, 1, 0x1000, 2},
      {STRAYLIGHT_2A, 1, 0x1000, 2}, {BAND_4, 1, 0x8000, 2},   {BAND_4, 1, 0x7000, 1},
      {BAND_1A, 1, 0xF000, 1},       {BLIND_1A, 1, 0xF000, 1}, {STRAYLIGHT_1B, 1, 0xF000, 1},
  };
  for (const Case& c : cases) {
    IntegrationStatus status{};
    GetIntegrStatus(c.statusWord, &status);
    EXPECT_EQ(GetAverageFactor(c.band, c.mode, status), c.factor)
        << "band " << c.band << " mode " << c.mode << " status " << std::hex << c.statusWord;
  }
}

// ------------------------------------------------------------- reading

TEST(EdrReading, ReadsEveryPresentBandOfAChannelThatHoldsASelectedPresentBand) {
  // Band 1b selected; each band record carries its own header values.
  OpenProduct op(presetProduct(1,
                               [](MeasurementSet& set) {
                                 for (int b = 0; b < 10; ++b) {
                                   // The values depend on the band number, so a header stored
                                   // under the wrong band would be noticed.
                                   BandRecordDesc& r = set.bands[b][0];
                                   r.qualityFlag = static_cast<int16_t>(10 + b);
                                   r.calibrationIndex = static_cast<int16_t>(20 + b);
                                   r.integrationTime = static_cast<uint16_t>(16 + b);
                                 }
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  selectOnly(op.config, {BAND_1B});
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), SUCCESS);
  EXPECT_TRUE(log.lines().empty());

  const DR& dr = edr->DR;
  // Selecting band 1b alone brings in the whole of its channel: bands 0, 1, 6, 7 and 8. Band 9,
  // Straylight 2a, belongs to the next channel and stays out with the rest.
  const int expected[10] = {1, 1, 0, 0, 0, 0, 1, 1, 1, 0};  // channel 0 only
  for (int b = 0; b < 10; ++b) EXPECT_EQ(dr.BandPresent[b], expected[b]) << b;
  // Counts 1100 with factor 1 over the pixels of the bands read.
  for (int p = 0; p < 1024; ++p) ASSERT_EQ(dr.Signal[0][p], 1100.0f) << p;
  for (int c = 1; c < 4; ++c)
    for (int p = 0; p < 1024; ++p) ASSERT_EQ(dr.Signal[c][p], 0.0f);
  // Headers of a read band, decoded: the time in seconds (17 * 0.09375).
  EXPECT_EQ(dr.BDR[BAND_1B].QualityFlag, 11);
  EXPECT_EQ(dr.BDR[BAND_1B].CalibrationIndex, 21);
  EXPECT_EQ(dr.BDR[BAND_1B].IntegrationTime, 17);
  EXPECT_EQ(dr.Band[BAND_1B].QualityFlag, 11);
  EXPECT_EQ(dr.Band[BAND_1B].CalibrationIndex, 21);
  EXPECT_EQ(dr.Band[BAND_1B].KeyDataCalibrationIndex, 0);
  EXPECT_EQ(dr.Band[BAND_1B].IntegrationTime, 1.59375f);
  EXPECT_EQ(dr.Band[BAND_1B].Data, nullptr);
  EXPECT_EQ(dr.Band[STRAYLIGHT_1B].IntegrationTime, 24 * 0.09375f);
  EXPECT_EQ(dr.Band[BAND_2A].IntegrationTime, 0.0f);
  EXPECT_EQ(edr->PixelPar.MeasurementNumber, 0);
  EXPECT_TRUE(sameTime(edr->PixelPar.UTC, earthTime(0)));
}

TEST(EdrReading, ABandWithoutRecordIsNeverReadAndDoesNotMarkItsChannel) {
  OpenProduct op(presetProduct(1,
                               [](MeasurementSet& set) {
                                 // Index -1 says that the measurement has no record of this band.
                                 // That is a normal case and not an error, unlike -2, which the
                                 // index check rejects.
                                 set.pcd[0].tail.scienceDataIndex[BAND_2A] = -1;
                                 set.pcd[0].tail.scienceDataIndex[BLIND_1A] = -1;
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  selectOnly(op.config, {BAND_2A, BAND_1A});
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 0), SUCCESS);
  // Band 2a is selected but has no record, so it does not bring in its channel, and bands 2b and
  // Straylight 2a remain unread although their records exist. Band 1a brings in channel 0, except
  // for Blind 1a (6), which has no record.
  const int expected[10] = {1, 1, 0, 0, 0, 0, 0, 1, 1, 0};
  for (int b = 0; b < 10; ++b) EXPECT_EQ(edr->DR.BandPresent[b], expected[b]) << b;
  for (int p = 0; p < 5; ++p) EXPECT_EQ(edr->DR.Signal[0][p], 0.0f);  // Blind 1a not read
  EXPECT_EQ(edr->DR.Signal[0][5], 1100.0f);
  EXPECT_EQ(edr->DR.Signal[1][100], 0.0f);

  // A band filter outside StartBand..EndBand does not count either.
  selectOnly(op.config, {BAND_4});
  // Band 4 is selected and has a record, but now lies beyond EndBand, so no channel is marked and
  // the reading succeeds with no band read. Using the same EDR again also shows that the flags of
  // the previous reading do not linger.
  op.config.EndBand = BAND_3;
  ASSERT_EQ(readMeasurement(op, *edr, 0), SUCCESS);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(edr->DR.BandPresent[b], 0) << b;
}

TEST(EdrReading, CountsAreMultipliedByTheCoAddingFactorOfTheirChannel) {
  // Average mode 1 (instrument status bit 0x40), channel 3 state 2 and
  // channel 4 state 1.
  OpenProduct op(presetProduct(1,
                               [](MeasurementSet& set) {
                                 set.pcd[0].tail.aux.instrStatus2 = 0x40;
                                 // 0xC000 is 0x4000 plus 0x8000. In the bits 0x6000 of channel 3
                                 // that leaves state 2, factor 4, so 1100 becomes 4400; the bit of
                                 // channel 4 gives factor 2, so 1100 becomes 2200. Channels 1 and
                                 // 2 have no bits set and keep their counts.
                                 set.pcd[0].tail.aux.integrationStatus = 0xC000;
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 0), SUCCESS);
  EXPECT_EQ(edr->DR.Signal[0][100], 1100.0f);
  EXPECT_EQ(edr->DR.Signal[1][100], 1100.0f);
  EXPECT_EQ(edr->DR.Signal[2][100], 4400.0f);
  EXPECT_EQ(edr->DR.Signal[3][100], 2200.0f);
}

TEST(EdrReading, EachIndexCheckEndsTheReadingWithItsLine) {
  struct Case {
    const char* what;
    Edit edit;
    std::vector<std::string> lines;
  };
  const std::string spectral =
      "5.3__831 PCD or SCD or MCD, Spectral Calibration Parameter Index out of range";
  const std::string leakage =
      "5.3__849 PCD or SCD or MCD, Leakage Calibration Parameter Index out of range";
  // Valid indices run from 0 to the count less one, and the preset has a single spectral and a
  // single leakage set, so 1 is already too large. For these two, -1 is an error as well; for a
  // band it means no record, so the lowest bad value tried there is -2.
  const Case cases[] = {
      {"spectral index = Nspec", [](MeasurementSet& s) { s.pcd[0].spectralIndex = 1; }, {spectral}},
      {"spectral index -1", [](MeasurementSet& s) { s.pcd[0].spectralIndex = -1; }, {spectral}},
      {"leakage index = Nleak", [](MeasurementSet& s) { s.pcd[0].leakageIndex = 1; }, {leakage}},
      {"leakage index -1", [](MeasurementSet& s) { s.pcd[0].leakageIndex = -1; }, {leakage}},
      // Band 3 has one record: index 1 equals its record count.
      {"band index = record count",
       [](MeasurementSet& s) { s.pcd[0].tail.scienceDataIndex[BAND_3] = 1; },
       {"5.3__895 Invalid Band index detected"}},
      {"band index -2",
       [](MeasurementSet& s) { s.pcd[0].tail.scienceDataIndex[BAND_1B] = -2; },
       {"5.3__895 Invalid Band index detected"}},
  };
  for (const Case& c : cases) {
    OpenProduct op(presetProduct(1, c.edit), PRODUCT_EARTHSHINE);
    ASSERT_EQ(op.status, SUCCESS) << c.what;
    auto edr = newEdr(op.config);
    LogCapture log;
    EXPECT_EQ(readMeasurement(op, *edr, 0), FATAL) << c.what;
    // The comparison is with the complete list of lines: the reading stops at the first failed
    // check and adds no follow-up line.
    EXPECT_EQ(linesOf(log), c.lines) << c.what;
    for (const LogLine& l : log.lines()) {
      EXPECT_EQ(l.system, "EXTRACT_DATA");
      EXPECT_EQ(l.module, "EDR");
      EXPECT_EQ(l.status, "FATAL");
    }
  }
}

TEST(EdrReading, AnUnreadableParameterRecordEndsTheReading) {
  OpenProduct op(presetProduct(1), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  op.config.FilePosPCD = static_cast<off_t>(op.built.bytes.size());  // past the end
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), FATAL);
  const auto lines = linesOf(log);
  ASSERT_GE(lines.size(), 2u);
  // Lines are logged from the innermost failure outwards. Only the last two are fixed here;
  // whatever the lower-level read logs before them is left open.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{
                "5.1__205 Can't read PCD from level 1 product file",
                "5.3__805 Can't read PCD or SCD or MCD from level 1 product file"}));
  // The parameter record holds the band indices, so no band can be read, or marked as present,
  // before it has been obtained.
  for (int b = 0; b < 10; ++b) EXPECT_EQ(edr->DR.BandPresent[b], 0);
}

TEST(EdrReading, BandIndexEqualToTheRecordCountStopsBeforeAnyCountOfThatBand) {
  OpenProduct op(
      presetProduct(1, [](MeasurementSet& s) { s.pcd[0].tail.scienceDataIndex[BAND_3] = 1; }),
      PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), FATAL);
  // Bands are read in ascending order and each is marked once it is complete. After a failure the
  // bands before the failing one therefore remain marked and filled, and a caller must go by the
  // status, not by the flags.
  EXPECT_EQ(edr->DR.BandPresent[BAND_2B], 1);
  EXPECT_EQ(edr->DR.BandPresent[BAND_3], 0);
  EXPECT_EQ(edr->DR.Signal[2][0], 0.0f);
  // No byte of the block of band 3 was fetched, so the index is compared with the record count
  // before the file is touched. The block ends where that of band 4 begins.
  EXPECT_EQ(op.file->bytesIn(op.config.FilePos_SD[BAND_3], op.config.FilePos_SD[BAND_4]), 0u);
}

TEST(EdrReading, KeyDataIndexEqualToTheNumberOfSetsFailsAfterTheBandIsStored) {
  OpenProduct op(presetProduct(1,
                               [](MeasurementSet& s) {
                                 BandRecordDesc& r = s.bands[BAND_2A][0];
                                 // With one key-data set the only valid index is 0. This index
                                 // sits in the band record itself, so unlike the indices of the
                                 // parameter record it can be checked only after the band record
                                 // has been read.
                                 r.keyDataIndex = 1;  // one key-data set in the preset
                                 r.qualityFlag = 6;
                                 r.integrationTime = 32;
                                 r.counts.assign(r.counts.size(), 7);
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), FATAL);
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                              "5.1__218 BDR, Polarization Sensitivity Parameter index out of range",
                              "5.3__934 Can't read Band ( 2) Data from Level 1 Product file"}));
  EXPECT_EQ(log.lines()[0].module, "DR");
  const DR& dr = edr->DR;
  // Counts and decoded header are already in place when the key-data check fails, with 32 *
  // 0.09375 = 3 s as the time. BandPresent is set only after the check, so it is the flag, not the
  // contents, that tells a complete band from a rejected one.
  EXPECT_EQ(dr.Signal[1][10], 7.0f);
  EXPECT_EQ(dr.Signal[1][71], 7.0f);
  EXPECT_EQ(dr.Band[BAND_2A].KeyDataCalibrationIndex, 1);
  EXPECT_EQ(dr.Band[BAND_2A].QualityFlag, 6);
  EXPECT_EQ(dr.Band[BAND_2A].IntegrationTime, 3.0f);
  EXPECT_EQ(dr.BandPresent[BAND_2A], 0);
}

TEST(EdrReading, CutBandRecordGivesTheChainOfTheBandRead) {
  BuiltProduct built = presetProduct(1);
  // A band record has 8 header bytes and 2 per pixel. For 10 pixels that is 8 + 20 = 28 bytes, so
  // one byte less leaves the 27 reported below.
  built.truncate(built.bytes.size() - 1);  // the last record: Straylight 2a, 10 pixels
  OpenProduct op(std::move(built), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), FATAL);
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                              "5.1__139 Can't read Science Data record, #read bytes: 27",
                              "5.1__85 Can't read Science record from Level 1 Product",
                              "5.1__187 Can't read Band  9 from level 1 product file",
                              "5.3__934 Can't read Band ( 9) Data from Level 1 Product file"}));
}

TEST(EdrReading, BandRecordPositionsAreSixtyFourBit) {
  // A band block start past 4 GiB: the position is not cut to 32 bits, so
  // the read fails at the end of the product instead of reading elsewhere.
  OpenProduct op(presetProduct(1), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  // The shift is exactly 2^32, so a position cut to 32 bits would fall on the true record of band
  // 4 and the reading would succeed. With the full position nothing can be read, hence the 0 bytes
  // in the first line.
  op.config.FilePos_SD[BAND_4] += off_t{1} << 32;
  auto edr = newEdr(op.config);
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 0), FATAL);
  const auto lines = linesOf(log);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "5.1__139 Can't read Science Data record, #read bytes: 0");
  EXPECT_EQ(lines[3], "5.3__934 Can't read Band ( 5) Data from Level 1 Product file");
}

TEST(EdrReading, ParameterRecordIsDumpedWhenAsked) {
  OpenProduct op(presetProduct(3), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  FILE* dump = skarv_test::tempStream();
  ASSERT_NE(dump, nullptr);
  op.config.xCD_DumpStream = dump;
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 2), SUCCESS);
  // A dump stream alone is not enough: the record is written only if calFileFlag is set too. The
  // position still being 0 shows that the first reading wrote nothing.
  EXPECT_EQ(ftello(dump), 0);  // -w not given
  op.config.calFileFlag = 1;
  ASSERT_EQ(readMeasurement(op, *edr, 2), SUCCESS);
  const std::string text = textOf([&](FILE* f) { PixelPar__show(&edr->PixelPar, f, 0, 0); });
  // The write position gives the length of the dump, so it has to be taken before the rewind. The
  // rewind is also what allows reading from a stream that was last written to.
  std::string written(static_cast<size_t>(ftello(dump)), '\0');
  rewind(dump);
  ASSERT_EQ(fread(written.data(), 1, written.size(), dump), written.size());
  // Measurement 2 lies 2 * 1.5 s = 3 s after the first, hence 10:00:03.000. A search with rfind
  // from position 0 matches only at the very start of the text.
  EXPECT_EQ(written.rfind("Measurement Pixel     2  15-JAN-2003 10:00:03.000\n", 0), 0u);
  EXPECT_EQ(written, text);
  fclose(dump);
}

TEST(EdrReading, OneReadOfEachBandRecord) {
  OpenProduct op(presetProduct(3), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  // Drops what was noted while the product was opened, so the byte counts below belong to this one
  // reading.
  op.file->forget();
  ASSERT_EQ(readMeasurement(op, *edr, 1), SUCCESS);
  const FSR1& fsr = op.product->FSR1;
  size_t bandBytes = 0;
  for (int b = 0; b < 10; ++b) {
    // The record of measurement 1 is the second in each block, one record size after its start. A
    // record counts as 8 header bytes plus 2 per pixel.
    const off_t at = op.config.FilePos_SD[b] + fsr.BDR_Rec_Size[b];
    const size_t length = 8 + 2 * static_cast<size_t>(bandPixels(calibrationProduct(), b));
    EXPECT_EQ(op.file->bytesIn(at, at + fsr.BDR_Rec_Size[b]), length) << b;
    bandBytes += length;
  }
  // The sum over all band blocks equals that of the ten expected records, so no byte of a
  // neighbouring measurement was read.
  EXPECT_EQ(op.file->bytesIn(op.config.FilePos_SD[0], static_cast<off_t>(op.built.bytes.size())),
            bandBytes);
  const off_t record = op.config.FilePosPCD + op.config.RecordSizePCD;
  // The whole parameter region gives the same 737 bytes as the one record, so no earlier record
  // was fetched: the integration time of the preset calls for no history.
  EXPECT_EQ(op.file->bytesIn(op.config.FilePosPCD, op.config.FilePos_SD[0]), 737u);
  EXPECT_EQ(op.file->bytesIn(record, record + 737), 737u);
}

// ------------------------------------------------------------- history

TEST(EdrHistory, CoversTheEarlierMeasurementsOfTheLongestIntegration) {
  struct Case {
    int measurement;
    uint16_t raw;  // integration time of band 4, units of 0.09375 s
    int16_t entries;
    int firstEntry;
    FunctionStatus status;
  };
  // The entries fit c = integration time / 1.5 s, rounded up, less one: 6 s gives 4 - 1 = 3 and
  // 1.59375 s gives 2 - 1 = 1. The history starts at measurement - c and ends just before the
  // measurement. A start below 0 is moved to 0, so measurement 2 with c = 7 gets only 0 and 1, and
  // the status is WARNING. The window is 2 ms shorter than the integration time, in whole
  // milliseconds.
  const Case cases[] = {
      {3, 64, 3, 0, SUCCESS},   // 6 s: c = 3, window 5998 ms
      {3, 16, 0, 0, SUCCESS},   // 1.5 s: c = 0
      {3, 17, 1, 2, SUCCESS},   // 1.59375 s: c = 1, window 1591 ms reaches 1.5 s back
      {2, 128, 2, 0, WARNING},  // 12 s: c = 7, first -5 becomes 0
      {8, 128, 7, 1, SUCCESS},  // 12 s: measurements 1 to 7
  };
  for (const Case& c : cases) {
    OpenProduct op(presetProduct(9, integrate(c.measurement, c.raw, {BAND_4})), PRODUCT_EARTHSHINE);
    ASSERT_EQ(op.status, SUCCESS);
    auto edr = newEdr(op.config);
    LogCapture log;
    ASSERT_EQ(readMeasurement(op, *edr, c.measurement), SUCCESS);
    EXPECT_TRUE(log.lines().empty());  // warnings are not logged
    EXPECT_EQ(edr->N_PCD_History, c.entries) << c.measurement << " " << c.raw;
    EXPECT_EQ(edr->HistoryUsed, c.entries);
    ASSERT_EQ(edr->History.size(), static_cast<size_t>(c.entries));
    for (int i = 0; i < c.entries; ++i) {
      const PixelPar& p = edr->History[static_cast<size_t>(i)];
      EXPECT_EQ(p.MeasurementNumber, c.firstEntry + i);
      EXPECT_TRUE(sameTime(p.UTC, earthTime(c.firstEntry + i)));
      EXPECT_EQ(p.ScienceDataIndex[BAND_4], c.firstEntry + i);
    }
    EDR__clearHistory(edr.get());
    // The reading has already built the history but turns a WARNING into SUCCESS. Emptying it and
    // calling the function directly brings the status itself into view.
    EXPECT_EQ(Get_PCD_History(&op.config, &op.product->SPH1, edr.get(), 1), c.status);
  }
}

TEST(EdrHistory, AGapBeforeTheFirstEarlierRecordLeavesNoHistoryUsed) {
  // Record 0 exactly at the window start (6 s integration of measurement 3:
  // 5998 ms before its time).
  OpenProduct op(presetProduct(4,
                               [](MeasurementSet& s) {
                                 integrate(3, 64, {BAND_1A})(s);
                                 // Measurement 3 lies 4500 ms after the start, so record 0 is put
                                 // at 4500 - 5998 = -1498 ms. A record exactly on the edge of the
                                 // window does not count as inside it.
                                 s.pcd[0].geo.milliseconds = SAMPLE_EARTH_START_MS + 4500 - 5998;
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  op.config.splitFlag = 1;
  auto edr = std::make_unique<EDR>();
  EDR__Init(&op.config, 3, edr.get());
  LogCapture log;
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // The two counters part here: N_PCD_History is the size allocated, HistoryUsed the number of
  // entries to rely on. Code that goes through the history must stop at HistoryUsed. With none
  // used, the begin time falls back to that of the measurement itself.
  EXPECT_EQ(edr->N_PCD_History, 3);
  EXPECT_EQ(edr->HistoryUsed, 0);
  EXPECT_TRUE(sameTime(edr->BeginTime, earthTime(3)));
  EXPECT_TRUE(sameTime(edr->EndTime, earthTime(3)));
  EDR__clearHistory(edr.get());
  EXPECT_EQ(Get_PCD_History(&op.config, &op.product->SPH1, edr.get(), 1), WARNING);
}

TEST(EdrHistory, RecordsOutOfOrderCountAsAGap) {
  // Record 0 inside the window, record 1 before it: the filling stops after
  // one entry, and no entry counts as used.
  OpenProduct op(presetProduct(4,
                               [](MeasurementSet& s) {
                                 integrate(3, 64, {BAND_1A})(s);
                                 // Seen from measurement 3, record 0 is 4500 ms back and inside
                                 // the 5998 ms, while record 1 is now 14500 ms back and outside.
                                 s.pcd[1].geo.milliseconds = SAMPLE_EARTH_START_MS - 10000;
                               }),
                 PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  op.config.albedoFlag = 1;
  auto edr = std::make_unique<EDR>();
  EDR__Init(&op.config, 3, edr.get());
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_EQ(edr->N_PCD_History, 3);
  EXPECT_EQ(edr->HistoryUsed, 0);
  // Entry 0 was filled before the gap was met, yet HistoryUsed is 0: a gap discards the whole
  // history and not only the entries after it.
  EXPECT_EQ(edr->History[0].UTC.days, SAMPLE_DAY);
  // Never filled: value-initialised.
  EXPECT_EQ(edr->History[1].UTC.days, 0u);
  EXPECT_EQ(edr->History[2].UTC.days, 0u);
  EXPECT_TRUE(sameTime(edr->BeginTime, earthTime(3)));
}

TEST(EdrHistory, BeginTimeOfAPerMeasurementPassIsTheOldestEntry) {
  OpenProduct op(presetProduct(4, integrate(3, 64, {BAND_2B})), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  for (int Config::*mode : {&Config::splitFlag, &Config::noSunFlag, &Config::albedoFlag}) {
    // Clears the flag of the previous round, so that each mode is tried alone.
    op.config.splitFlag = op.config.noSunFlag = op.config.albedoFlag = 0;
    op.config.*mode = 1;
    auto edr = std::make_unique<EDR>();
    EDR__Init(&op.config, 3, edr.get());
    ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
    ASSERT_EQ(edr->HistoryUsed, 3);
    // The begin time moves back to the oldest measurement that the 6 s integration covers, 3 - 3 =
    // 0, while the end time stays that of the measurement read.
    EXPECT_TRUE(sameTime(edr->BeginTime, earthTime(0)));
    EXPECT_TRUE(sameTime(edr->EndTime, earthTime(3)));
  }
  // One pass over the selection keeps the times of the selection.
  op.config.splitFlag = op.config.noSunFlag = op.config.albedoFlag = 0;
  op.config.BeginTime = UTC{5, 6};
  op.config.EndTime = UTC{7, 8};
  // Made after the times were changed, since EDR__Init copies them. The history is the same 6 s
  // one, but in this mode the reading must not replace the times of the selection.
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_TRUE(sameTime(edr->BeginTime, UTC{5, 6}));
  EXPECT_TRUE(sameTime(edr->EndTime, UTC{7, 8}));
}

TEST(EdrHistory, OnlySelectedPresentBandsLengthenIt) {
  // Band 1b integrates 6 s and is read with band 1a's channel, unselected.
  OpenProduct op(presetProduct(4, integrate(3, 64, {BAND_1B})), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  selectOnly(op.config, {BAND_1A});
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_EQ(edr->DR.BandPresent[BAND_1B], 1);
  // Band 1b is present and integrates 6 s, but only the selected band 1a, with its 1.5 s, decides
  // the length of the history.
  EXPECT_EQ(edr->N_PCD_History, 0);
  selectOnly(op.config, {BAND_1A, BAND_1B});
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  EXPECT_EQ(edr->N_PCD_History, 3);
}

TEST(EdrHistory, SunMeasurementsReadTheirHistoryFromTheSunRegion) {
  // Sun measurements lie 60 s apart; sun measurement 1 (band records
  // numbered after the two earthshine ones) integrates 120 s: c = 79, so
  // the history starts at sun measurement 0, 60 s back, inside the window.
  OpenProduct op(presetProduct(2, integrate(3, 1280, {BAND_4}), 2), PRODUCT_SUN);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 1), SUCCESS);
  // Band records are numbered through the earthshine and sun measurements together, so sun
  // measurement 1 has index 2 + 1 = 3. The measurement number counts within the sun region, which
  // is why the history entry below is number 0.
  EXPECT_EQ(edr->PixelPar.ScienceDataIndex[BAND_4], 3);
  ASSERT_EQ(edr->N_PCD_History, 1);
  EXPECT_EQ(edr->HistoryUsed, 1);
  EXPECT_EQ(edr->History[0].MeasurementNumber, 0);
  EXPECT_TRUE(sameTime(edr->History[0].UTC, UTC{SAMPLE_DAY, SAMPLE_SUN_START_MS}));
  EXPECT_EQ(edr->History[0].SunZenith, 60.0f);
}

TEST(EdrHistory, FailuresOfTheHistory) {
  OpenProduct op(presetProduct(4, integrate(3, 64, {BAND_4})), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  {
    EDR__clearHistory(edr.get());
    // Only the type in the EDR changes while the configuration stays as it was, so the history
    // goes by the EDR. The type is put back afterwards for the cases that follow.
    edr->ProductType = PRODUCT_INFO;
    LogCapture log;
    EXPECT_EQ(Get_PCD_History(&op.config, &op.product->SPH1, edr.get(), 1), FATAL);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{"5.3__2081 Illegal product type"}));
    EXPECT_EQ(log.lines()[0].system, "EXTRACT_DATA");
    edr->ProductType = PRODUCT_EARTHSHINE;
  }
  {
    // The earlier records lie past the end of the product.
    EDR__clearHistory(edr.get());
    Config moved = op.config;
    // The history of measurement 3 starts at record 0, whose position is FilePosPCD itself. The
    // position in the message is therefore exactly the size of the product.
    moved.FilePosPCD = static_cast<off_t>(op.built.bytes.size());
    LogCapture log;
    EXPECT_EQ(Get_PCD_History(&moved, &op.product->SPH1, edr.get(), 1), FATAL);
    const auto lines = linesOf(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "5.2__113 Can't read the PCD of the given FilePos " +
                                           std::to_string(op.built.bytes.size()) +
                                           " from the Level 1 Product");
    EXPECT_EQ(lines.back(),
              "5.3__2090 Can't read PCD or SCD or MCD of history from Level 1 Product file");
    // The allocated history stays attached.
    EXPECT_EQ(edr->N_PCD_History, 3);
  }
  {
    // Within the reading: the current record where it is, the earlier ones
    // before the start of the file.
    Config moved = op.config;
    const off_t current = op.config.FilePosPCD + 3 * op.config.RecordSizePCD;
    moved.RecordSizePCD = 1000000;
    // Chosen so that record 3 still falls on its true place: start + 3 * 1000000 = current. Record
    // 0 then lies 3000000 bytes before it, at a negative position, so here the seek fails and not
    // the read.
    moved.FilePosPCD = current - 3 * moved.RecordSizePCD;
    EDR__clearHistory(edr.get());
    edr->DR.MeasurementNumber = 3;
    LogCapture log;
    EXPECT_EQ(
        EDR__getSpectrumDataLevel_1_Product(edr.get(), &op.grids, &moved, op.product.get(), 1),
        FATAL);
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{
                  "5.2__101 Can't read PCD of history from Level 1 Product file (fseek)",
                  "5.3__2090 Can't read PCD or SCD or MCD of history from Level 1 Product file",
                  "5.3__950 Can't read Geolocations of Band"}));
  }
}

TEST(EdrHistory, EmptiedAfterEachMeasurement) {
  OpenProduct op(presetProduct(5, integrate(3, 64, {BAND_4})), PRODUCT_EARTHSHINE);
  ASSERT_EQ(op.status, SUCCESS);
  auto edr = newEdr(op.config);
  ASSERT_EQ(readMeasurement(op, *edr, 3), SUCCESS);
  ASSERT_EQ(edr->N_PCD_History, 3);
  // Emptying is a step of its own that the caller takes between measurements. Measurement 4 needs
  // no history, so entries or counts left over from measurement 3 would show in the checks after
  // its reading.
  EDR__clearHistory(edr.get());
  EXPECT_EQ(edr->N_PCD_History, 0);
  EXPECT_EQ(edr->HistoryUsed, 0);
  EXPECT_TRUE(edr->History.empty());
  ASSERT_EQ(readMeasurement(op, *edr, 4), SUCCESS);  // 1.5 s: no history
  EXPECT_EQ(edr->N_PCD_History, 0);
  EXPECT_TRUE(edr->History.empty());
}
