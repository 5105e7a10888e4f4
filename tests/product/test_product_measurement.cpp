// Measurement calibration records: round trips from builder products, the
// byte-count failure chains of truncated records, the time-reading callbacks
// and the record dumps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "product/measurement.h"
#include "tests/testsupport/log_capture.h"
#include "tests/testsupport/measurement_builder.h"

using namespace skarv_test;

namespace {

struct Stream {
  FILE* f;
  explicit Stream(const BuiltProduct& p) : f(p.openStream()) {}
  ~Stream() {
    if (f) fclose(f);
  }
};

std::string capture(void (*show)(const void*, FILE*, int), const void* record, int full) {
  FILE* f = tmpfile();
  show(record, f, full);
  std::string out;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) out += static_cast<char>(c);
  fclose(f);
  return out;
}

std::vector<std::string> idsOf(const LogCapture& log) {
  std::vector<std::string> ids;
  for (const LogLine& l : log.lines()) ids.push_back(l.messageId + " " + l.description);
  return ids;
}

// Three earthshine pixels, two sun and two moon measurements.
struct Built {
  ProductDesc desc = sampleProduct(3, 2, 2);
  BuiltProduct product = buildProduct(desc);
};

}  // namespace

TEST(MeasurementRecord, PcdRoundTripFieldByField) {
  Built b;
  PcdDesc& d = b.desc.pcd.size() ? *new PcdDesc : *new PcdDesc;  // placeholder, replaced below
  delete &d;
  MeasurementSet set = sampleMeasurements(b.desc, 3, 2, 2);
  PcdDesc& want = set.pcd[1];
  want.geo.sunGlint = 0x80;
  want.tail.aux.fill = 0xFFFF;
  want.tail.scienceDataIndex[7] = -1;
  want.spectralIndex = 1;
  want.leakageIndex = 2;
  addMeasurements(b.desc, set);
  b.product = buildProduct(b.desc);

  Stream s(b.product);
  PCD pcd;
  UTC utc{0, 0};
  ASSERT_EQ(PCD__ReadTime(s.f, static_cast<off_t>(b.product.at.pcd + PCD_RECORD_SIZE), 737, &utc,
                          &pcd, 1),
            SUCCESS);
  EXPECT_EQ(utc.days, SAMPLE_DAY);
  EXPECT_EQ(utc.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  const GeolocationC& g = pcd.GeolocationC;
  EXPECT_EQ(g.UTC.days, SAMPLE_DAY);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(g.NorthSunAngle[p].Zenith, 30.0f + p);
    EXPECT_EQ(g.NorthSunAngle[p].Azimuth, 100.0f + p);
    EXPECT_EQ(g.NorthLoS_Angle[p].Zenith, 40.0f + p);
    EXPECT_EQ(g.NorthLoS_Angle[p].Azimuth, 110.0f + p);
    EXPECT_EQ(g.SpacecraftSunAngle[p].Zenith, 50.0f + p);
    EXPECT_EQ(g.SpacecraftSunAngle[p].Azimuth, 120.0f + p);
    EXPECT_EQ(g.SpacecraftLoS_Angle[p].Zenith, 60.0f + p);
    EXPECT_EQ(g.SpacecraftLoS_Angle[p].Azimuth, 130.0f + p);
  }
  EXPECT_EQ(g.SatelliteHeight, 800.0f);
  EXPECT_EQ(g.EarthRadius, 6371.0f);
  EXPECT_EQ(g.SunGlint, static_cast<int8_t>(-128));
  // Pixel 1 is a centre pixel of the first group: centre (-60, 0), w = 8.
  const float corners[5][2] = {{-60.5f, -8}, {-60.5f, 8}, {-59.5f, -8}, {-59.5f, 8}, {-60, 0}};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(g.CornerCoord[c].Latitude, corners[c][0]) << c;
    EXPECT_EQ(g.CornerCoord[c].Longitude, corners[c][1]) << c;
  }
  EXPECT_EQ(pcd.CorrectionFactor[0], 1.0f);
  EXPECT_EQ(pcd.CorrectionFactor[1], 0.5f);
  EXPECT_EQ(pcd.SpectralCalibrationIndex, 1);
  EXPECT_EQ(pcd.LeakageParameterIndex, 2);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(pcd.PolarizationC.Coefficient[k], 0.125f * k);
    EXPECT_EQ(pcd.PolarizationC.Wavelength[k], 300.0f + 50.0f * k);
    EXPECT_EQ(pcd.PolarizationC.Error[k], 0.0625f);
  }
  EXPECT_EQ(pcd.PolarizationC.Chi, 45.0f);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(pcd.xCD.MPH_L1[i], i);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(pcd.xCD.SPH_L1[i], 100 + i);
  // Entry points of the small product: PMD 10, subset counter 2,
  // integration status 3, Peltier 100, instrument status 2 at 5.
  EXPECT_EQ(pcd.xCD.AuxiliaryData[2], 1);  // centre pixel
  EXPECT_EQ(pcd.xCD.AuxiliaryData[10 + 4 * 15 + 2], 3000 + 150);
  EXPECT_EQ(pcd.xCD.AuxiliaryData[101], 2001);
  EXPECT_EQ(pcd.xCD.AuxiliaryData[0], 0xFFFF);
  for (int band = 0; band < 10; ++band)
    EXPECT_EQ(pcd.xCD.ScienceDataIndex[band], band == 7 ? -1 : 1);
}

TEST(MeasurementRecord, WithoutConversionFieldsKeepFileOrder) {
  Built b;
  Stream s(b.product);
  ASSERT_EQ(fseeko(s.f, static_cast<off_t>(b.product.at.pcd), SEEK_SET), 0);
  PCD pcd;
  ASSERT_EQ(PCD__read(&pcd, s.f, 0), SUCCESS);
  const uint8_t* days = reinterpret_cast<const uint8_t*>(&pcd.GeolocationC.UTC.days);
  EXPECT_EQ(days[0], (SAMPLE_DAY >> 24) & 0xFF);
  EXPECT_EQ(days[3], SAMPLE_DAY & 0xFF);
  const uint8_t* index = reinterpret_cast<const uint8_t*>(&pcd.xCD.ScienceDataIndex[0]);
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[1], 0);
  const uint8_t* height = reinterpret_cast<const uint8_t*>(&pcd.GeolocationC.SatelliteHeight);
  EXPECT_EQ(height[0], 0x44);  // 800.0f is 0x44480000
  EXPECT_EQ(height[1], 0x48);
}

TEST(MeasurementRecord, SunAndMoonRoundTrip) {
  Built b;
  Stream s(b.product);
  SMCD smcd;
  UTC utc{0, 0};
  ASSERT_EQ(SMCD__ReadTime(s.f, static_cast<off_t>(b.product.at.scd + SMCD_RECORD_SIZE), 512, &utc,
                           &smcd, 1),
            SUCCESS);
  EXPECT_EQ(utc.days, SAMPLE_DAY);
  EXPECT_EQ(utc.milliseconds, SAMPLE_SUN_START_MS + 60000);
  EXPECT_EQ(smcd.SunZenith, 61.0f);
  EXPECT_EQ(smcd.SunAzimuth, 30.0f);
  EXPECT_EQ(smcd.SecondZenith, 45.0f);
  EXPECT_EQ(smcd.SecondAzimuth, 10.0f);
  EXPECT_EQ(smcd.MeanSunReference, -1.0f);
  EXPECT_EQ(smcd.CorrectionFactor[0], 1.0f);
  EXPECT_EQ(smcd.CorrectionFactor[1], 0.5f);
  EXPECT_EQ(smcd.SpectralCalibrationIndex, 0);
  EXPECT_EQ(smcd.LeakageParameterIndex, 0);
  EXPECT_EQ(smcd.xCD.MPH_L1[33], 33);
  EXPECT_EQ(smcd.xCD.SPH_L1[21], 121);
  EXPECT_EQ(smcd.xCD.AuxiliaryData[103], 2003);
  for (int band = 0; band < 10; ++band) EXPECT_EQ(smcd.xCD.ScienceDataIndex[band], 3 + 1);

  ASSERT_EQ(SMCD__ReadTime(s.f, static_cast<off_t>(b.product.at.mcd), 512, &utc, &smcd, 1), SUCCESS);
  EXPECT_EQ(utc.milliseconds, SAMPLE_MOON_START_MS);
  EXPECT_EQ(smcd.SunZenith, 70.0f);
  EXPECT_EQ(smcd.SecondZenith, 20.0f);
  EXPECT_EQ(smcd.SecondAzimuth, 5.0f);
  EXPECT_EQ(smcd.MeanSunReference, 0.75f);
  EXPECT_EQ(smcd.xCD.ScienceDataIndex[9], 5);
}

TEST(MeasurementRecord, CallbacksWithoutBufferReturnOnlyTheTime) {
  Built b;
  Stream s(b.product);
  UTC utc{0, 0};
  ASSERT_EQ(PCD__ReadTime(s.f, static_cast<off_t>(b.product.at.pcd + 2 * PCD_RECORD_SIZE), 0, &utc,
                          nullptr, 1),
            SUCCESS);
  EXPECT_EQ(utc.milliseconds, SAMPLE_EARTH_START_MS + 3000);
  ASSERT_EQ(SMCD__ReadTime(s.f, static_cast<off_t>(b.product.at.mcd + SMCD_RECORD_SIZE), 0, &utc,
                           nullptr, 1),
            SUCCESS);
  EXPECT_EQ(utc.milliseconds, SAMPLE_MOON_START_MS + 60000);
  // The callbacks fit the common type.
  ReadTimeCallback callbacks[] = {PCD__ReadTime, SMCD__ReadTime};
  EXPECT_NE(callbacks[0], callbacks[1]);
}

// A product cut inside the first record of a region: the chain of lines from
// the part reader to the callback, and the caller's time untouched.
struct Cut {
  const char* name;
  bool earth;
  size_t at;  // bytes of the record left
  std::vector<std::string> lines;
};

class TruncatedRecord : public ::testing::TestWithParam<Cut> {};

TEST_P(TruncatedRecord, LogsTheChainAndFails) {
  const Cut& c = GetParam();
  Built b;
  const size_t start = c.earth ? b.product.at.pcd + 2 * PCD_RECORD_SIZE : b.product.at.mcd + SMCD_RECORD_SIZE;
  b.product.truncate(start + c.at);
  Stream s(b.product);
  LogCapture log;
  UTC utc{7, 8};
  const FunctionStatus status =
      c.earth ? PCD__ReadTime(s.f, static_cast<off_t>(start), 737, &utc, nullptr, 1)
              : SMCD__ReadTime(s.f, static_cast<off_t>(start), 512, &utc, nullptr, 1);
  EXPECT_EQ(status, FATAL);
  EXPECT_EQ(utc.days, 7u);
  EXPECT_EQ(utc.milliseconds, 8u);
  std::vector<std::string> want = c.lines;
  want.push_back(c.earth ? strfmtPos("5.2__113 Can't read the PCD of the given FilePos %zu from the Level 1 Product", start)
                         : strfmtPos("5.2__83 Can't read the SMCD of the given FilePos %zu from the Level 1 Product", start));
  EXPECT_EQ(idsOf(log), want);
}
