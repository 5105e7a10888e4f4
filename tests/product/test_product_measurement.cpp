// Measurement calibration records: round trips from builder products, the
// byte-count failure chains of truncated records, the time-reading callbacks
// and the record dumps.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "product/level_1_product.h"
#include "product/measurement.h"
#include "support/text.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/measurement_builder.h"

using namespace skarv_test;

namespace {

// Owns the stream for the length of a test, so an ASSERT that returns early still closes it. The
// null check covers a stream that did not open, because fclose must not be given a null pointer.
struct Stream {
  FILE* f;
  explicit Stream(const BuiltProduct& p) : f(p.openStream()) {}
  ~Stream() {
    if (f) fclose(f);
  }
};

// Three earthshine pixels, two sun and two moon measurements; pixel 1 has a
// sun-glint byte 0x80, raw byte 0xFF at MPH_L1[0], auxiliary words 0xFFFF
// where no entry point lies, band Straylight 1a absent, and calibration
// indices 1 and 2.
struct Built {
  // The member initialiser runs before the constructor body, so the sample set is made for a
  // description that is already filled.
  ProductDesc desc = smallProduct();
  BuiltProduct product;
  // The order matters: pixel 1 is changed in the set, the set is added to desc, and only then are
  // the product's bytes built from desc. A change made to the set after buildProduct would not
  // reach the file.
  Built() {
    MeasurementSet set = sampleMeasurements(desc, 3, 2, 2);
    PcdDesc& p = set.pcd[1];
    p.geo.sunGlint = 0x80;
    p.tail.mph[0] = 0xFF;
    p.tail.aux.fill = 0xFFFF;
    p.tail.scienceDataIndex[7] = -1;
    p.spectralIndex = 1;
    p.leakageIndex = 2;
    addMeasurements(desc, set);
    product = buildProduct(desc);
  }
  // Records lie back to back, so record i starts i record lengths after its region. With 737 bytes
  // each, pixel 2 begins 1474 bytes into the PCD region. Sun and moon records share one size and
  // differ only in their region's start.
  off_t pcd(int i) const { return static_cast<off_t>(product.at.pcd + PCD_RECORD_SIZE * i); }
  off_t scd(int i) const { return static_cast<off_t>(product.at.scd + SMCD_RECORD_SIZE * i); }
  off_t mcd(int i) const { return static_cast<off_t>(product.at.mcd + SMCD_RECORD_SIZE * i); }
};

// Reads through the callback with conversion on and returns a copy, because the holder is local to
// this function. If the callback left another type in the holder, std::get would throw and end the
// test there.
PCD readPcd(const Built& b, int i) {
  Stream s(b.product);
  MeasurementRecord record;
  UTC utc;
  EXPECT_EQ(PCD__ReadTime(s.f, b.pcd(i), 737, &utc, &record, 1), SUCCESS);
  return std::get<PCD>(record);
}

}  // namespace

// Pixel 1 carries all the special values set in Built. The expected floats are exact in binary
// (steps of 0.125, 0.0625 or 0.5, and whole numbers), so plain equality is enough and needs no
// tolerance.
TEST(MeasurementRecord, PcdRoundTripFieldByField) {
  Built b;
  Stream s(b.product);
  MeasurementRecord record;
  UTC utc{0, 0};
  ASSERT_EQ(PCD__ReadTime(s.f, b.pcd(1), 737, &utc, &record, 1), SUCCESS);
  const PCD& pcd = std::get<PCD>(record);
  EXPECT_EQ(utc.days, SAMPLE_DAY);
  // Earthshine pixels are 1500 ms apart, so pixel 1 lies one step after the start. The same time
  // must arrive twice, through the callback's utc argument and inside the geolocation.
  EXPECT_EQ(utc.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  const GeolocationC& g = pcd.GeolocationC;
  EXPECT_EQ(g.UTC.days, SAMPLE_DAY);
  EXPECT_EQ(g.UTC.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  for (int p = 0; p < 3; ++p) {
    // Each set of angles has its own base, ten above the last, and the three positions add 0, 1
    // and 2. Swapped sets, positions or angles therefore give a wrong number: zeniths run from 30
    // to 62, azimuths from 100 to 132.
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
  // The file byte 0x80 is read as a signed 8-bit value, which makes it -128 and not 128.
  EXPECT_EQ(g.SunGlint, static_cast<int8_t>(-128));
  // Pixel 1 is the centre pixel of the first group: centre (-60, 0), w = 8.
  const float corners[5][2] = {{-60.5f, -8}, {-60.5f, 8}, {-59.5f, -8}, {-59.5f, 8}, {-60, 0}};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(g.CornerCoord[c].Latitude, corners[c][0]) << c;
    EXPECT_EQ(g.CornerCoord[c].Longitude, corners[c][1]) << c;
  }
  EXPECT_EQ(pcd.CorrectionFactor[0], 1.0f);
  EXPECT_EQ(pcd.CorrectionFactor[1], 0.5f);
  // The two indices differ from each other and from the sample's usual 0, so reading them in the
  // wrong order would show.
  EXPECT_EQ(pcd.SpectralCalibrationIndex, 1);
  EXPECT_EQ(pcd.LeakageParameterIndex, 2);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(pcd.PolarizationC.Coefficient[k], 0.125f * k);
    EXPECT_EQ(pcd.PolarizationC.Wavelength[k], 300.0f + 50.0f * k);
    EXPECT_EQ(pcd.PolarizationC.Error[k], 0.0625f);
  }
  EXPECT_EQ(pcd.PolarizationC.Chi, 45.0f);
  // The raw header bytes are unsigned in the record: 0xFF must compare equal to 255. Only the dump
  // shows this byte as -1.
  EXPECT_EQ(pcd.xCD.MPH_L1[0], 0xFF);
  for (int i = 1; i < 34; ++i) EXPECT_EQ(pcd.xCD.MPH_L1[i], i);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(pcd.xCD.SPH_L1[i], 100 + i);
  // Entry points of the small product: PMD 10, subset counter 2, integration
  // status 3, Peltier 100, instrument status 2 at 5.
  EXPECT_EQ(pcd.xCD.AuxiliaryData[0], 0xFFFF);
  EXPECT_EQ(pcd.xCD.AuxiliaryData[2], 1);
  // Detector readouts take four words each from entry point 10, so readout 15, channel 2 is word
  // 10 + 60 + 2 = 72. Its sample value is 1000 * (2 + 1) + 10 * 15 = 3150.
  EXPECT_EQ(pcd.xCD.AuxiliaryData[10 + 4 * 15 + 2], 3000 + 150);
  EXPECT_EQ(pcd.xCD.AuxiliaryData[101], 2001);
  EXPECT_EQ(pcd.xCD.AuxiliaryData[197], 0xFFFF);
  // The science index is the measurement's running number over the whole product, here 1 for the
  // second pixel. The absent band 7 keeps its -1, which also shows that the index is read as
  // signed.
  for (int band = 0; band < 10; ++band)
    EXPECT_EQ(pcd.xCD.ScienceDataIndex[band], band == 7 ? -1 : 1);
}

// With the last argument 0 the reader leaves multi-byte fields as they stand in the file, most
// significant byte first. The test looks at single bytes, so it gives the same result on hosts of
// either byte order.
TEST(MeasurementRecord, WithoutConversionFieldsKeepFileOrder) {
  Built b;
  Stream s(b.product);
  // PCD__read takes no position and starts where the stream stands, unlike the callback, so the
  // test has to seek first.
  ASSERT_EQ(fseeko(s.f, b.pcd(2), SEEK_SET), 0);
  PCD pcd;
  ASSERT_EQ(PCD__read(&pcd, s.f, 0), SUCCESS);
  const auto* days = reinterpret_cast<const uint8_t*>(&pcd.GeolocationC.UTC.days);
  // Day 19372 is 0x00004BAC, so the first byte is 0x00 and the last is 0xAC.
  EXPECT_EQ(days[0], (SAMPLE_DAY >> 24) & 0xFF);
  EXPECT_EQ(days[3], SAMPLE_DAY & 0xFF);
  const auto* index = reinterpret_cast<const uint8_t*>(&pcd.xCD.ScienceDataIndex[0]);
  // Pixel 2 has science index 2, stored as the bytes 00 02.
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[1], 2);
  const auto* height = reinterpret_cast<const uint8_t*>(&pcd.GeolocationC.SatelliteHeight);
  EXPECT_EQ(height[0], 0x44);  // 800.0f is 0x44480000
  EXPECT_EQ(height[1], 0x48);
}

TEST(MeasurementRecord, SunAndMoonRoundTrip) {
  Built b;
  Stream s(b.product);
  MeasurementRecord sunRecord, moonRecord;
  UTC utc{0, 0};
  // Sun record 1 lies 60000 ms after the first one, and its zenith is one degree higher, so
  // reading record 0 by mistake would fail on both.
  ASSERT_EQ(SMCD__ReadTime(s.f, b.scd(1), 512, &utc, &sunRecord, 1), SUCCESS);
  const SMCD& smcd = std::get<SMCD>(sunRecord);
  EXPECT_EQ(utc.days, SAMPLE_DAY);
  EXPECT_EQ(utc.milliseconds, SAMPLE_SUN_START_MS + 60000);
  EXPECT_EQ(smcd.UTC.milliseconds, SAMPLE_SUN_START_MS + 60000);
  EXPECT_EQ(smcd.SunZenith, 61.0f);
  EXPECT_EQ(smcd.SunAzimuth, 30.0f);
  EXPECT_EQ(smcd.SecondZenith, 45.0f);
  EXPECT_EQ(smcd.SecondAzimuth, 10.0f);
  // The sun's reference value is signed; here it is -1, while moon records keep a fraction in the
  // same field.
  EXPECT_EQ(smcd.MeanSunReference, -1.0f);
  EXPECT_EQ(smcd.CorrectionFactor[0], 1.0f);
  EXPECT_EQ(smcd.CorrectionFactor[1], 0.5f);
  EXPECT_EQ(smcd.SpectralCalibrationIndex, 0);
  EXPECT_EQ(smcd.LeakageParameterIndex, 0);
  EXPECT_EQ(smcd.xCD.MPH_L1[33], 33);
  EXPECT_EQ(smcd.xCD.SPH_L1[21], 121);
  EXPECT_EQ(smcd.xCD.AuxiliaryData[103], 2003);
  // The running number goes on after the three earthshine pixels: sun 0 has 3 and sun 1 has 4.
  for (int band = 0; band < 10; ++band) EXPECT_EQ(smcd.xCD.ScienceDataIndex[band], 3 + 1);

  // Moon records have the same layout as sun records and go through the same callback; only the
  // file position tells them apart.
  ASSERT_EQ(SMCD__ReadTime(s.f, b.mcd(0), 512, &utc, &moonRecord, 1), SUCCESS);
  const SMCD& moon = std::get<SMCD>(moonRecord);
  EXPECT_EQ(utc.milliseconds, SAMPLE_MOON_START_MS);
  EXPECT_EQ(moon.SunZenith, 70.0f);
  EXPECT_EQ(moon.SunAzimuth, 40.0f);
  EXPECT_EQ(moon.SecondZenith, 20.0f);
  EXPECT_EQ(moon.SecondAzimuth, 5.0f);
  EXPECT_EQ(moon.MeanSunReference, 0.75f);
  // Three pixels and two sun measurements come first, so moon 0 has the running number 5.
  EXPECT_EQ(moon.xCD.ScienceDataIndex[9], 5);
}

// The record holder takes the type of the callback that fills it: after the
// sun callback it holds a sun record and no earthshine record, whatever it
// held before.
TEST(MeasurementRecord, HolderTakesTheTypeOfItsCallback) {
  Built b;
  Stream s(b.product);
  MeasurementRecord record;
  UTC utc{0, 0};
  ASSERT_EQ(PCD__ReadTime(s.f, b.pcd(0), 737, &utc, &record, 1), SUCCESS);
  ASSERT_NE(std::get_if<PCD>(&record), nullptr);
  EXPECT_EQ(std::get_if<SMCD>(&record), nullptr);
  // The same holder is passed again without being reset, so the callback itself has to switch the
  // held type.
  ASSERT_EQ(SMCD__ReadTime(s.f, b.scd(0), 512, &utc, &record, 1), SUCCESS);
  EXPECT_EQ(std::get_if<PCD>(&record), nullptr);
  ASSERT_NE(std::get_if<SMCD>(&record), nullptr);
  EXPECT_EQ(std::get<SMCD>(record).UTC.milliseconds, SAMPLE_SUN_START_MS);
}

// A null holder and a size of 0 are a valid way to ask for the time alone. The records are not the
// first of their regions, so the expected times also show that the position argument is used.
TEST(MeasurementRecord, CallbacksWithoutBufferReturnOnlyTheTime) {
  Built b;
  Stream s(b.product);
  // Storing both functions in one array of the callback type makes the compiler check that their
  // signatures match it.
  ReadTimeCallback callbacks[2] = {PCD__ReadTime, SMCD__ReadTime};
  UTC utc{0, 0};
  ASSERT_EQ(callbacks[0](s.f, b.pcd(2), 0, &utc, nullptr, 1), SUCCESS);
  EXPECT_EQ(utc.milliseconds, SAMPLE_EARTH_START_MS + 3000);
  ASSERT_EQ(callbacks[1](s.f, b.mcd(1), 0, &utc, nullptr, 1), SUCCESS);
  EXPECT_EQ(utc.milliseconds, SAMPLE_MOON_START_MS + 60000);
}

// A product cut inside the last record of a region: the chain of lines from
// the part reader to the callback, and the caller's time untouched.
struct Cut {
  // Becomes the test's name in the suite, so it may hold only letters, digits and underscores and
  // must be unique.
  const char* name;
  // True cuts the last earthshine record, false the last moon record.
  bool earth;
  size_t left;  // bytes of the record still in the file
  // Lines of the inner readers, innermost first. The callback's closing line is left out because
  // it contains a file position, which the test adds itself.
  std::vector<std::string> lines;
};

class TruncatedRecord : public ::testing::TestWithParam<Cut> {};

// No holder is passed, yet cuts far behind the time field must still fail. This shows that the
// callbacks read the whole record even when the caller wants only the time.
TEST_P(TruncatedRecord, LogsTheChainAndFails) {
  const Cut& c = GetParam();
  Built b;
  // The last record of each region is used: pixel 2 of three, moon 1 of two.
  const off_t start = c.earth ? b.pcd(2) : b.mcd(1);
  // The product is cut before the stream is opened, so the reader never sees the full length.
  b.product.truncate(static_cast<size_t>(start) + c.left);
  Stream s(b.product);
  LogCapture log;
  // Marker values that no sample time has, so that a write to the caller's time on the failing
  // path would be noticed.
  UTC utc{7, 8};
  const FunctionStatus status = c.earth ? PCD__ReadTime(s.f, start, 737, &utc, nullptr, 1)
                                        : SMCD__ReadTime(s.f, start, 512, &utc, nullptr, 1);
  EXPECT_EQ(status, FATAL);
  EXPECT_EQ(utc.days, 7u);
  EXPECT_EQ(utc.milliseconds, 8u);
  std::vector<std::string> want = c.lines;
  // The cast gives %lld exactly the type it expects, whatever type off_t is on the platform.
  const long long pos = static_cast<long long>(start);
  want.push_back(c.earth ? strfmt("5.2__113 Can't read the PCD of the given FilePos %lld from the "
                                  "Level 1 Product",
                                  pos)
                         : strfmt("5.2__83 Can't read the SMCD of the given FilePos %lld from the "
                                  "Level 1 Product",
                                  pos));
  EXPECT_EQ(linesOf(log), want);
}

// The cuts follow the record layouts. PCD: geolocation with its time up to byte 153, factors to
// 161, two 2-byte indices to 165, polarization to 265, then the xCD part. SMCD: time to 8, angles
// and reference value to 28, factors to 36, indices to 40, then xCD. An inner count is the cut
// less the start of the failing part: 157 - 153 = 4. The outer xCD line counts the complete parts
// before it: 34 after MPH_L1, 56 after SPH_L1 and 452 after the auxiliary words.
INSTANTIATE_TEST_SUITE_P(
    Cuts, TruncatedRecord,
    ::testing::Values(
        Cut{"PcdTime",
            true,
            4,
            {"5.1__994 Can't read UTC Time, #read bytes: 4",
             "5.1__243 Can't read Geolocation UTC time",
             "5.2__638 Can't read PCD, Geolocation entry, #read bytes: 0"}},
        Cut{"PcdGeolocation",
            true,
            100,
            {"5.1__337 Can't read Geolocation information, #read bytes: 100",
             "5.2__638 Can't read PCD, Geolocation entry, #read bytes: 0"}},
        Cut{"PcdFactors",
            true,
            157,
            {"5.2__655 Can't read PCD, Dark Current & Noice Correction Factor, #read bytes: 4"}},
        Cut{"PcdSpectralIndex",
            true,
            162,
            {"5.2__670 Can't read PCD, Index to Spectral Calibration Parameter, #read bytes: 1"}},
        Cut{"PcdLeakageIndex",
            true,
            164,
            {"5.2__685 Can't read PCD, Index to Pol. Sens. Calibration Parameter, #read bytes: 1"}},
        Cut{"PcdPolarization",
            true,
            200,
            {"5.3__2208 Can't read Polarization Parameter, #read bytes: 35",
             "5.2__699 Can't read PCD, Polarization Parameter, #read bytes: 2"}},
        Cut{"PcdMph",
            true,
            265 + 20,
            {"4.2__2589 Can't read xCD, MPH_L1, #read bytes: 20",
             "5.2__715 Can't read PCD, xCD, #read bytes: 0"}},
        Cut{"PcdSph",
            true,
            265 + 40,
            {"4.2__2608 Can't read xCD, SPH_L1, #read bytes: 6",
             "5.2__715 Can't read PCD, xCD, #read bytes: 34"}},
        Cut{"PcdAuxiliary",
            true,
            265 + 56 + 100,
            {"4.2__2629 Can't read xCD, Auxiliary Data, #read bytes: 100",
             "5.2__715 Can't read PCD, xCD, #read bytes: 56"}},
        Cut{"PcdScienceIndex",
            true,
            265 + 452 + 5,
            {"4.2__2654 Can't read xCD, science data index , #read bytes: 5",
             "5.2__715 Can't read PCD, xCD, #read bytes: 452"}},
        Cut{"SmcdTime",
            false,
            3,
            {"5.1__994 Can't read UTC Time, #read bytes: 3",
             "5.2__272 Can't read SMCD UTC time, #read bytes: 0"}},
        Cut{"SmcdAngles",
            false,
            18,
            {"5.2__297 Can't read SMCD, Sun/Moon angles, #read bytes: 10"}},
        Cut{"SmcdFactors",
            false,
            32,
            {"5.2__315 Can't read SMCD, Dark Current & Noice Correction Factor, #read bytes: 4"}},
        Cut{"SmcdIndices",
            false,
            39,
            {"5.2__333 Can't read SMCD, Index to leakage calibration parameter, #read bytes: 3"}},
        Cut{"SmcdAuxiliary",
            false,
            40 + 56 + 2,
            {"4.2__2629 Can't read xCD, Auxiliary Data, #read bytes: 2",
             "5.2__349 Can't read SMCD, xCD, #read bytes: 56"}}),
    [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

TEST(MeasurementRecord, PositionsOutsideTheProductFailInTheCallbacks) {
  Built b;
  Stream s(b.product);
  UTC utc{7, 8};
  {
    // Each block has its own capture, so its list can be compared as a whole.
    LogCapture log;
    // A negative offset fails in the seek itself, before any read. The PCD callback has a separate
    // line for this, while the SMCD callback uses its general line with the position.
    EXPECT_EQ(PCD__ReadTime(s.f, -5, 737, &utc, nullptr, 1), FATAL);
    EXPECT_EQ(SMCD__ReadTime(s.f, -5, 512, &utc, nullptr, 1), FATAL);
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{
                  "5.2__101 Can't read PCD of history from Level 1 Product file (fseek)",
                  "5.2__83 Can't read the SMCD of the given FilePos -5 from the Level 1 Product"}));
    for (const LogLine& l : log.lines()) EXPECT_EQ(l.system, "EXTRACT_DATA");
  }
  {
    // Past the end: positioning works, nothing is left to read. A 64-bit
    // position beyond 4 GiB keeps its true value in the line.
    LogCapture log;
    // The cast has to come before the shift: 5 << 30 is 5368709120, which does not fit a 32-bit
    // int.
    const off_t far = static_cast<off_t>(5) << 30;
    EXPECT_EQ(PCD__ReadTime(s.f, far, 737, &utc, nullptr, 1), FATAL);
    EXPECT_EQ(linesOf(log), (std::vector<std::string>{
                                "5.1__994 Can't read UTC Time, #read bytes: 0",
                                "5.1__243 Can't read Geolocation UTC time",
                                "5.2__638 Can't read PCD, Geolocation entry, #read bytes: 0",
                                "5.2__113 Can't read the PCD of the given FilePos 5368709120 from "
                                "the Level 1 Product"}));
  }
  // The marker values must have survived all three failing calls above.
  EXPECT_EQ(utc.days, 7u);
  EXPECT_EQ(utc.milliseconds, 8u);
}

TEST(MeasurementDump, GeolocationLines) {
  Built b;
  const PCD pcd = readPcd(b, 1);
  std::string want =
      "Geolocation\nUTC Days : 19372, Msecs: 36001500, ASCII: 15-JAN-2003 10:00:01.500\n";
  const char* names[4] = {"NorthSunAngle", "NorthLoS_Angle", "SpacecraftSunAngle",
                          "SpacecraftLoS_Angle"};
  // The angles follow from the set and position numbers: the last line, set 3 and position 2,
  // shows azimuth 132 and zenith 62.
  for (int set = 0; set < 4; ++set)
    for (int p = 0; p < 3; ++p)
      want += strfmt("%s Azimuth: %d.000000, Zenith : %d.000000\n", names[set], 100 + 10 * set + p,
                     30 + 10 * set + p);
  // The sun-glint byte is signed, so it is widened to int before the hexadecimal print and 0x80
  // appears as ffffff80.
  want +=
      "SatelliteHeight: 800.000000\nEarthRadius: 6371.000000\nSun-glint: ffffff80\n"
      "CornerCoord Latitude : -60.500000, Longitude : -8.000000\n"
      "CornerCoord Latitude : -60.500000, Longitude : 8.000000\n"
      "CornerCoord Latitude : -59.500000, Longitude : -8.000000\n"
      "CornerCoord Latitude : -59.500000, Longitude : 8.000000\n"
      "CornerCoord Latitude : -60.000000, Longitude : 0.000000\n";
  EXPECT_EQ(textOf([&](FILE* f) { GeolocationC__show(&pcd.GeolocationC, f); }), want);
}

// Flag 0 prints the factors, polarization and indices. Flag 1 puts the geolocation in front and
// the raw header and auxiliary words between the polarization and the indices, so both texts are
// checked from the same pieces.
TEST(MeasurementDump, PcdShortAndFull) {
  Built b;
  const PCD pcd = readPcd(b, 1);
  std::string pol = "Polarisation Parameter\nIndex\tWavelength\tCoefficient\tError\n";
  const char* coefficient[8] = {"0.000000", "0.125000", "0.250000", "0.375000",
                                "0.500000", "0.625000", "0.750000", "0.875000"};
  for (int k = 0; k < 8; ++k)
    pol += strfmt("%5d\t%d.000000\t%s\t0.062500\n", k, 300 + 50 * k, coefficient[k]);
  pol += "Polarisation Plane Angle (Chi) 45.000000\n";
  std::string tail =
      "Spectral Calibration Index 1\nLeakage Parameter Index    2\nScience Data Index\n";
  for (int band = 0; band < 10; ++band)
    tail += strfmt("%s\t%d\n", BAND_NAMES[band], band == 7 ? -1 : 1);
  tail += "\n";
  const std::string head = "Dark Current & Noise Correction Factor\n1.000000 0.500000\n\n";
  EXPECT_EQ(textOf([&](FILE* f) { PCD__show(&pcd, f, 0); }), head + pol + "\n" + tail);

  const std::string full = textOf([&](FILE* f) { PCD__show(&pcd, f, 1); });
  const std::string geo = textOf([&](FILE* f) { GeolocationC__show(&pcd.GeolocationC, f); });
  // rfind with start position 0 can match only at the beginning, so this tests that the full dump
  // starts with these blocks.
  EXPECT_EQ(full.rfind(geo + "\n" + head + pol + "\n", 0), 0u);
  // Raw bytes as signed numbers, auxiliary words as unsigned ones.
  EXPECT_NE(
      full.find("MPH_L1_SIZE 34\ni:   0 -1   1   2   3   4   5   6   7   8   9 \ni:  10 10  11 "),
      std::string::npos);
  // The row label and the first number have no space between them, so label 0 followed by the
  // value 100 reads "0100". The text is compared exactly and must keep this form.
  EXPECT_NE(full.find("\ni:  30 30  31  32  33 \n\nSPH_L1_SIZE 22\ni:   0100 101 "),
            std::string::npos);
  // In the first row, words 2, 3 and 5 are entry points and the others show the fill value. In the
  // second, each readout prints three values and then its unused fourth word, 0.
  EXPECT_NE(full.find("\ni:  20120 121 \n\nAUXILIARY_DATA_SIZE 198\n"
                      "i:   065535 65535     1     0 65535     0 65535 65535 65535 65535 \n"
                      "i:  10 1000  2000  3000     0  1010  2010  3010     0  1020  2020 \n"),
            std::string::npos);
  // 198 words in rows of ten leave eight for the row at 190, and no entry point reaches them.
  // Searching for them together with tail also fixes what follows the last row.
  std::string last = "\ni: 190";
  for (int i = 0; i < 8; ++i) last += "65535 ";
  EXPECT_NE(full.find(last + "\n\n" + tail), std::string::npos);
}

TEST(MeasurementDump, SmcdLines) {
  Built b;
  Stream s(b.product);
  MeasurementRecord record;
  UTC utc;
  ASSERT_EQ(SMCD__ReadTime(s.f, b.scd(1), 512, &utc, &record, 1), SUCCESS);
  // A non-const reference, because the reference value is changed below for the second dump.
  SMCD& smcd = std::get<SMCD>(record);
  std::string want =
      "UTC Days : 19372, Msecs: 32460000, ASCII: 15-JAN-2003 09:01:00.000\n"
      "Sun Zenith and Azimuth\n61.000000 30.000000\n\n"
      "Moon Zenith and Azimuth\n45.000000 10.000000\n\n"
      "Used for MeanSunRef flag  -1\n\n"
      "Dark Current & Noise Correction Factor\n1.000000 0.500000\n\n"
      "Spectral Parameter Index  0\n\nLeakage Parameter Index   0\n\nScience Data Index\n";
  // Sun 1 is the fifth measurement of the product, counted from 0, hence index 4 in each band.
  for (int band = 0; band < 10; ++band) want += strfmt("%s\t4\n", BAND_NAMES[band]);
  want += "\n";
  EXPECT_EQ(textOf([&](FILE* f) { SMCD__show(&smcd, f, 0); }), want);
  // Reference values far outside 16 bits are clipped in the whole-number
  // form rather than converted without a defined result.
  smcd.MeanSunReference = 1.0e10f;
  EXPECT_NE(textOf([&](FILE* f) { SMCD__show(&smcd, f, 0); }).find("flag  32767\n"),
            std::string::npos);
}

// The sample's measurements on the small product: the layout of sampleProduct
// without its sun mean reference, which needs the calibration library.
TEST(SampleProduct, FileStructureAndPositions) {
  ProductDesc d = smallProduct();
  // 5 + 3 + 2 = 10 measurements, the number of records expected in each band below.
  addMeasurements(d, sampleMeasurements(d, 5, 3, 2));
  const BuiltProduct built = buildProduct(d);
  Level_1_ProductPtr product = newProduct();
  ASSERT_EQ(readStatic(built, product.get()), SUCCESS);
  const FSR1& fsr = product->FSR1;
  EXPECT_EQ(fsr.NoOf_PCD_Rec, 5);
  EXPECT_EQ(fsr.PCD_Size, 737);
  EXPECT_EQ(fsr.NoOf_SCD_Rec, 3);
  EXPECT_EQ(fsr.SCD_Size, 512);
  EXPECT_EQ(fsr.NoOf_MCD_Rec, 2);
  EXPECT_EQ(fsr.MCD_Size, 512);
  // Every measurement has a record in each band block of 8 + 2N bytes.
  const int pixels[10] = {395, 624, 72, 952, 1024, 1024, 5, 6, 14, 10};
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(fsr.NoOfBDR_Rec[b], 10) << b;
    EXPECT_EQ(fsr.BDR_Rec_Size[b], 8 + 2 * pixels[b]) << b;
  }
  // The first call yields the start of the band data, which the second one needs to place the ten
  // blocks, so the calls cannot be swapped.
  off_t pcd, scd, mcd, bands, block[10];
  FSR1__GetFilePos(&fsr, &pcd, &scd, &mcd, &bands);
  FSR1__GetBandFilePos(&fsr, bands, block);
  EXPECT_EQ(pcd, static_cast<off_t>(built.at.pcd));
  EXPECT_EQ(scd, static_cast<off_t>(built.at.scd));
  EXPECT_EQ(mcd, static_cast<off_t>(built.at.mcd));
  for (int b = 0; b < 10; ++b) EXPECT_EQ(block[b], static_cast<off_t>(built.at.bands[b])) << b;
  // The last band holds ten records of 28 bytes, so the file must end 280 bytes after that block
  // starts, with nothing behind it.
  EXPECT_EQ(built.at.end, built.at.bands[9] + 10u * (8 + 2 * 10));
}
