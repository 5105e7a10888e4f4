// Auxiliary data decoding, the per-measurement parameter record with its dump,
// and the time-gap test.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "product/auxiliary.h"
#include "product/pixel_par.h"
#include "support/text.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/measurement_builder.h"

using namespace skarv_test;

namespace {

// Fills only the five entry points the decoder is tested with; everything else in the header stays
// zero.
SPH1 entryPoints(int16_t pmd, int16_t subset, int16_t integration, int16_t peltier, int16_t instr) {
  SPH1 sph{};
  sph.PMD_EntryPoint = pmd;
  sph.SubsetCounterEntryPoint = subset;
  sph.IntegrationStatusEntryPoint = integration;
  sph.PeltierEntryPoint = peltier;
  sph.InstrStatus_2_EntryPoint = instr;
  return sph;
}

}  // namespace

// ---------------------------------------------------------------- auxiliary

TEST(Auxiliary, IntegrationStatusBits) {
  struct Case {
    uint16_t word;
    int16_t ch4, ch3, ch2;
  };
  // The four top bits carry the status: bit 15 is channel 4, bits 14 and 13 together are channel
  // 3, and bit 12 is channel 2. So 0x4000 gives channel 3 the value 2, and 0x0FFF shows that the
  // lower bits have no effect.
  for (const Case& c : {Case{0xF000, 1, 3, 1}, Case{0x2000, 0, 1, 0}, Case{0x4000, 0, 2, 0},
                        Case{0x8000, 1, 0, 0}, Case{0x1000, 0, 0, 1}, Case{0x0FFF, 0, 0, 0}}) {
    IntegrationStatus s;
    // The struct starts with a non-zero pattern, so a field the decoder forgets, the spare words
    // included, would not pass as 0.
    memset(&s, 0x5A, sizeof s);
    GetIntegrStatus(c.word, &s);
    EXPECT_EQ(s.Channel4, c.ch4) << std::hex << c.word;
    EXPECT_EQ(s.Channel3, c.ch3) << std::hex << c.word;
    EXPECT_EQ(s.Channel2, c.ch2) << std::hex << c.word;
    for (int32_t v : s.Spare) EXPECT_EQ(v, 0);
  }
}

TEST(Auxiliary, AverageModeIsBitSix) {
  EXPECT_EQ(GetAverageModeExtract(0x0040), 1);
  // 0xFFBF has every bit set except bit 6, so the other bits must not switch the mode on.
  EXPECT_EQ(GetAverageModeExtract(0xFFBF), 0);
  EXPECT_EQ(GetAverageModeExtract(0xFFFF), 1);
  EXPECT_EQ(GetAverageModeExtract(0x0000), 0);
}

TEST(Auxiliary, WordsAtTheEntryPoints) {
  // Highest entry points the block allows: PMD 135, Peltier 194.
  const SPH1 sph = entryPoints(135, 0, 1, 194, 2);
  uint16_t words[198];
  // Each word holds its own index, so a decoded value tells directly which word it was taken from.
  // The words changed below are the exceptions.
  for (int i = 0; i < 198; ++i) words[i] = static_cast<uint16_t>(i);
  words[0] = 2;       // kind 2, west
  words[1] = 0xF000;  // integration status
  words[2] = 0x0040;  // average mode on
  words[135] = 0xFFFF;
  // This word doubles as the unused fourth word of readout 14 (135 + 4 * 14 + 3 = 194), so
  // changing it leaves the detector values alone.
  words[194] = 0xFFFE;
  AuxiliaryParameter aux;
  EXPECT_EQ(SPH1__getAuxiliaryParameter(&sph, words, &aux), SUCCESS);
  EXPECT_EQ(aux.SubsetCounter, 2);
  EXPECT_EQ(aux.PMD[0][0], 65535.0f);  // unsigned, not -1
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k)
      if (i || k) {
        // The channel is the first array index and the readout the second. The largest word used
        // is 135 + 60 + 2 = 197, the last of the block.
        EXPECT_EQ(aux.PMD[k][i], static_cast<float>(135 + 4 * i + k)) << k << " " << i;
      }
  // Peltier words are signed, unlike the detector words, so 0xFFFE becomes -2.
  EXPECT_EQ(aux.Peltier[0], -2);
  EXPECT_EQ(aux.Peltier[1], 195);
  EXPECT_EQ(aux.Peltier[3], 197);
  EXPECT_EQ(aux.AverageMode, 1);
  EXPECT_EQ(aux.IntegrationStatus.Channel4, 1);
  EXPECT_EQ(aux.IntegrationStatus.Channel3, 3);
  EXPECT_EQ(aux.IntegrationStatus.Channel2, 1);
}

TEST(Auxiliary, FourthWordOfEachReadoutIsIgnored) {
  // The readouts occupy words 0 to 63. The other entry points start at 70, so the two inputs
  // differ only in the fourth words.
  const SPH1 sph = entryPoints(0, 70, 71, 72, 76);
  uint16_t a[198] = {}, b[198] = {};
  for (int i = 0; i < 16; ++i) b[4 * i + 3] = 0xABCD;
  AuxiliaryParameter x, y;
  SPH1__getAuxiliaryParameter(&sph, a, &x);
  SPH1__getAuxiliaryParameter(&sph, b, &y);
  // Both results start uninitialised, so equal bytes also require that the decoder fills the whole
  // array.
  EXPECT_EQ(memcmp(x.PMD, y.PMD, sizeof x.PMD), 0);
}

TEST(Auxiliary, PixelKindOnlyZeroToThree) {
  for (int16_t kind : {0, 1, 2, 3}) {
    AuxiliaryParameter aux{};
    aux.SubsetCounter = kind;
    // A value outside the allowed kinds, so the failing cases can show that the output is left
    // untouched.
    int got = -1;
    EXPECT_EQ(AuxiliaryParameter__getPixelKind(&aux, &got), SUCCESS);
    EXPECT_EQ(got, kind);
  }
  // Both sides of the range are tried, along with the largest 16-bit value.
  for (int16_t kind : {4, -1, 32767}) {
    LogCapture log;
    AuxiliaryParameter aux{};
    aux.SubsetCounter = kind;
    int got = -1;
    EXPECT_EQ(AuxiliaryParameter__getPixelKind(&aux, &got), FATAL);
    EXPECT_EQ(got, -1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].status, "FATAL");
    EXPECT_EQ(log.lines()[0].description,
              strfmt("Invalid ground pixel kind (SubsetCounter) %d, allowed 0 to 3", kind));
  }
}

// ------------------------------------------------------------ parameter record

namespace {

// Two earthshine pixels, three sun and one moon measurement; sun 2 has the
// reference value -0.5, moon 0 the fraction 0.75.
struct Built {
  ProductDesc desc = smallProduct();
  BuiltProduct product;
  FILE* f = nullptr;
  SPH1 sph{};
  Built() {
    MeasurementSet set = sampleMeasurements(desc, 2, 3, 1);
    // Set before addMeasurements, as the product is built from the description afterwards.
    set.scd[2].meanSunReference = -0.5f;
    // 0x2000 decodes to channel 3 = 1, and 0x0040 below turns average mode on.
    set.pcd[1].tail.aux.integrationStatus = 0x2000;
    set.pcd[1].tail.aux.instrStatus2 = 0x0040;
    addMeasurements(desc, set);
    product = buildProduct(desc);
    f = product.openStream();
    // The entry points are copied from the description the file was built from, which spares these
    // tests reading the static part of the product. They must match the file, or the decoder would
    // look at the wrong words.
    sph.PMD_EntryPoint = desc.sph.pmdEntry;
    sph.SubsetCounterEntryPoint = desc.sph.subsetCounterEntry;
    sph.IntegrationStatusEntryPoint = desc.sph.integrationStatusEntry;
    sph.PeltierEntryPoint = desc.sph.peltierEntry;
    sph.InstrStatus_2_EntryPoint = desc.sph.instrStatus2Entry;
  }
  ~Built() { fclose(f); }
  // Type 0 takes the earthshine region, 1 the sun region and any other value the moon region. The
  // record length depends on the type as well.
  off_t pos(unsigned type, int i) const {
    const size_t start = type == 0 ? product.at.pcd : type == 1 ? product.at.scd : product.at.mcd;
    return static_cast<off_t>(start + (type == 0 ? PCD_RECORD_SIZE : SMCD_RECORD_SIZE) * i);
  }
  PixelPar get(unsigned type, int i) {
    PixelPar p;
    // Zeroed first, so fields that do not belong to the chosen type have a known content.
    memset(&p, 0, sizeof p);
    // The index serves twice: it selects the file position and is stored as the measurement
    // number.
    EXPECT_EQ(PixelPar__Get(f, pos(type, i), 0, &sph, type, i, &p, 1), SUCCESS);
    return p;
  }
};

}  // namespace

TEST(PixelPar, EarthshineRecord) {
  Built b;
  const PixelPar p = b.get(0, 1);
  EXPECT_EQ(p.MeasurementNumber, 1);
  EXPECT_EQ(p.UTC.days, SAMPLE_DAY);
  EXPECT_EQ(p.UTC.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  EXPECT_EQ(p.CorrectionFactor[0], 1.0f);
  EXPECT_EQ(p.CorrectionFactor[1], 0.5f);
  for (int16_t index : p.ScienceDataIndex) EXPECT_EQ(index, 1);
  EXPECT_EQ(p.SpectralCalibrationIndex, 0);
  EXPECT_EQ(p.LeakageParameterIndex, 0);
  const AuxiliaryParameter& a = p.AuxiliaryParameter;
  EXPECT_EQ(a.SubsetCounter, 1);
  EXPECT_EQ(a.PMD[0][0], 1000.0f);
  // Channel 2 of readout 15: 3000 + 10 * 15 = 3150.
  EXPECT_EQ(a.PMD[2][15], 3150.0f);
  EXPECT_EQ(a.Peltier[3], 2003);
  EXPECT_EQ(a.AverageMode, 1);
  EXPECT_EQ(a.IntegrationStatus.Channel3, 1);
  EXPECT_EQ(p.GeolocationC.UTC.milliseconds, SAMPLE_EARTH_START_MS + 1500);
  EXPECT_EQ(p.GeolocationC.CornerCoord[4].Latitude, -60.0f);
  // The fourth set of angles starts at azimuth 130, and position 2 adds 2.
  EXPECT_EQ(p.GeolocationC.SpacecraftLoS_Angle[2].Azimuth, 132.0f);
  EXPECT_EQ(p.PolarizationC.Wavelength[7], 650.0f);
  EXPECT_EQ(p.PolarizationC.Chi, 45.0f);
}

TEST(PixelPar, HighestPmdEntryPointThroughTheWholeChain) {
  // PMD entry point 135: the last readout group ends at word 197 and its
  // unused fourth word would be word 198, past the block.
  ProductDesc desc = smallProduct();
  // The other entry points move to the front of the block, words 1 to 7, to keep clear of the
  // readouts at the end.
  desc.sph.pmdEntry = 135;
  desc.sph.subsetCounterEntry = 1;
  desc.sph.integrationStatusEntry = 2;
  desc.sph.peltierEntry = 3;
  desc.sph.instrStatus2Entry = 7;
  MeasurementSet set = sampleMeasurements(desc, 2, 0, 0);
  set.pcd[1].tail.aux.integrationStatus = 0x4000;
  set.pcd[1].tail.aux.instrStatus2 = 0x0040;
  // Words outside the entry points hold 65535, so an offset that is wrong by one would show in the
  // values below.
  set.pcd[1].tail.aux.fill = 0xFFFF;
  addMeasurements(desc, set);
  const BuiltProduct built = buildProduct(desc);
  Level_1_ProductPtr product = newProduct();
  // Unlike the other tests, this one takes the entry points from the header read back from the
  // file, so writing, reading and decoding have to agree on them.
  ASSERT_EQ(readStatic(built, product.get()), SUCCESS);
  FILE* f = built.openStream();
  PixelPar p;
  ASSERT_EQ(PixelPar__Get(f, static_cast<off_t>(built.at.pcd + PCD_RECORD_SIZE), 737,
                          &product->SPH1, 0, 1, &p, 1),
            SUCCESS);
  fclose(f);
  const AuxiliaryParameter& a = p.AuxiliaryParameter;
  EXPECT_EQ(a.SubsetCounter, 1);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(a.PMD[k][i], 1000.0f * (k + 1) + 10.0f * i) << k << " " << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.Peltier[i], 2000 + i);
  EXPECT_EQ(a.AverageMode, 1);
  EXPECT_EQ(a.IntegrationStatus.Channel4, 0);
  // 0x4000 sets only the upper of the two channel 3 bits, which gives 2.
  EXPECT_EQ(a.IntegrationStatus.Channel3, 2);
  EXPECT_EQ(a.IntegrationStatus.Channel2, 0);
}

TEST(PixelPar, SunReferenceWordFromTheSign) {
  Built b;
  // Values 0.0, -1.0 and -0.5: only a value below 0 means "not used".
  const int32_t want[3] = {1, 0, 0};
  for (int s = 0; s < 3; ++s) {
    const PixelPar p = b.get(1, s);
    // Cutting -0.5 to a whole number would give 0 and lose the sign, so the decision has to be
    // made on the float itself.
    EXPECT_EQ(p.UsedInSunReference, want[s]) << s;
    EXPECT_EQ(p.SunZenith, 60.0f + s);
    EXPECT_EQ(p.SunAzimuth, 30.0f);
    EXPECT_EQ(p.SecondZenith, 45.0f);
    EXPECT_EQ(p.SecondAzimuth, 10.0f);
    // Two earthshine pixels come first in the running number, so sun s has index 2 + s.
    for (int16_t index : p.ScienceDataIndex) EXPECT_EQ(index, 2 + s);
  }
}

TEST(PixelPar, MoonFractionKeptBitForBit) {
  Built b;
  const PixelPar p = b.get(2, 0);
  // Comparing bit patterns shows that the fraction is passed on as a float and is not turned into
  // a 0 or 1 as the sun's value is.
  EXPECT_EQ(std::bit_cast<uint32_t>(p.IlluminatedFraction), std::bit_cast<uint32_t>(0.75f));
  EXPECT_EQ(p.SecondZenith, 20.0f);
  EXPECT_EQ(p.UTC.milliseconds, SAMPLE_MOON_START_MS);
  EXPECT_NE(
      textOf([&](FILE* f) { PixelPar__show(&p, f, 2, 0); }).find("IlluminatedFraction 0.750000\n"),
      std::string::npos);
}

TEST(PixelPar, IllegalTypeReadsNothing) {
  Built b;
  // An arbitrary offset away from the records: if the stream still stands there afterwards, the
  // type was checked before any seek or read.
  ASSERT_EQ(fseeko(b.f, 17, SEEK_SET), 0);
  LogCapture log;
  PixelPar p;
  memset(&p, 0x11, sizeof p);
  EXPECT_EQ(PixelPar__Get(b.f, b.pos(0, 0), 0, &b.sph, 3, 0, &p, 1), FATAL);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"5.1__231 Illegal product type"});
  EXPECT_EQ(ftello(b.f), 17);
  // The fill pattern is intact, so the record was not touched, not even its number.
  EXPECT_EQ(p.MeasurementNumber, 0x11111111);
  // The initialiser sets the number first and returns FATAL without a line.
  EXPECT_EQ(PixelPar__Init(&b.sph, 5, 3, nullptr, 0, &p), FATAL);
  EXPECT_EQ(p.MeasurementNumber, 5);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(PixelPar, FailedReadLeavesTheRecordAlone) {
  Built b;
  for (unsigned type : {0u, 1u}) {
    LogCapture log;
    PixelPar p;
    // The pattern would be gone if the record were filled or cleared before the read had
    // succeeded.
    memset(&p, 0x22, sizeof p);
    EXPECT_EQ(PixelPar__Get(b.f, -1, 0, &b.sph, type, 0, &p, 1), FATAL);
    const auto lines = linesOf(log);
    // The callback logs the failed position first and PixelPar__Get adds its own line, so the
    // second one names the kind of record.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], type == 0 ? "5.1__205 Can't read PCD from level 1 product file"
                                  : "5.1__220 Can't read SCD or MCD from level 1 product file");
    EXPECT_EQ(log.lines()[1].module, "PixelPar");
    EXPECT_EQ(log.lines()[1].system, "EXTRACT_DATA");
    EXPECT_EQ(p.MeasurementNumber, 0x22222222);
  }
}

TEST(PixelParDump, SunRecord) {
  Built b;
  const PixelPar p = b.get(1, 0);
  std::string indices = "Science Data Index\n";
  for (int band = 0; band < 10; ++band) indices += strfmt("%s\t2\n", BAND_NAMES[band]);
  const std::string body =
      "Dark Current & Noise Correction Factor\n1.000000 0.500000\n\n"
      "Spectral Calibration Index 0\nLeakage Parameter Index    0\n" +
      indices + "\n" +
      "Sun angles Zenith, Azimuth 60.000000 30.000000\n"
      "BSDF angles Zenith, Azimuth 45.000000 10.000000\n"
      "used in sun reference spectrum\n";
  // For a sun record the last argument changes only the headline: 1 adds the word Date, the day
  // number and the milliseconds, here 9 * 3600 * 1000 = 32400000.
  EXPECT_EQ(textOf([&](FILE* f) { PixelPar__show(&p, f, 1, 0); }),
            "Measurement Pixel     0  15-JAN-2003 09:00:00.000\n" + body);
  EXPECT_EQ(textOf([&](FILE* f) { PixelPar__show(&p, f, 1, 1); }),
            "Measurement Pixel     0  Date 15-JAN-2003 09:00:00.000  19372  32400000\n" + body);
  const PixelPar q = b.get(1, 2);
  EXPECT_NE(textOf([&](FILE* f) {
              PixelPar__show(&q, f, 1, 0);
            }).find("\nnot used in sun reference spectrum\n"),
            std::string::npos);
}

TEST(PixelParDump, EarthshineWithAndWithoutGeolocation) {
  Built b;
  PixelPar p = b.get(0, 0);
  // The expected blocks come from the parts' own dumps, so this test checks only which blocks
  // appear and in what order.
  const std::string pol = textOf([&](FILE* f) { PolarizationC__show(&p.PolarizationC, f); });
  const std::string geo = textOf([&](FILE* f) { GeolocationC__show(&p.GeolocationC, f); });
  const std::string plain = textOf([&](FILE* f) { PixelPar__show(&p, f, 0, 0); });
  EXPECT_EQ(plain.rfind("Measurement Pixel     0  15-JAN-2003 10:00:00.000\n", 0), 0u);
  // The block, two line breaks before it and one after it must reach exactly to the end of the
  // text, so nothing may follow the polarization.
  EXPECT_EQ(plain.size() - plain.rfind("\n\n" + pol + "\n"), pol.size() + 3);
  EXPECT_EQ(plain.find("Geolocation"), std::string::npos);
  const std::string full = textOf([&](FILE* f) { PixelPar__show(&p, f, 0, 1); });
  EXPECT_NE(full.find("\n\n" + geo + "\n" + pol + "\n"), std::string::npos);
  // A time without text form prints the placeholder; other types stop after
  // the index block.
  p.UTC.milliseconds = 86400000;
  const std::string odd = textOf([&](FILE* f) { PixelPar__show(&p, f, 7, 0); });
  EXPECT_EQ(odd.rfind("Measurement Pixel     0  dd.mmm.yyyy hh:mm:ss.sss\n", 0), 0u);
  // The last index line has 13 + 1 + 1 characters and two line breaks, 17 in all.
  EXPECT_EQ(odd.substr(odd.size() - 17), "STRAYLIGHT_2A\t0\n\n");
}

TEST(CheckGap, EarlierAndCurrentTimes) {
  struct Case {
    const char* earlier;
    const char* current;
    FunctionStatus want;
  };
  // A current time may lie up to 1510 ms before the earlier one: 10.000 - 8.490 passes and 8.489
  // fails. Going forward by 20 s is accepted. The midnight pairs are 1510 and 1520 ms apart, so
  // the day has to count in the difference.
  const Case cases[] = {
      {"01-JAN-2000 00:00:10.000", "01-JAN-2000 00:00:08.489", ERROR},  // 1511 ms back
      {"01-JAN-2000 00:00:10.000", "01-JAN-2000 00:00:08.490", SUCCESS},
      {"01-JAN-2000 00:00:10.000", "01-JAN-2000 00:00:30.000", SUCCESS},
      {"02-JAN-2000 00:00:01.000", "01-JAN-2000 23:59:59.490", SUCCESS},  // limit across midnight
      {"02-JAN-2000 00:00:01.000", "01-JAN-2000 23:59:59.480", ERROR},
      {"", "01-JAN-2000 00:00:08.490", ERROR},
      {"01-JAN-2000 00:00:10.000", "", ERROR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckGap(c.earlier, c.current), c.want) << c.earlier << " / " << c.current;
}

TEST(CheckGap, EmptyTextConvertsNothing) {
  LogCapture log;
  // The second text could not be converted, yet the result is ERROR with no log line. The check
  // for empty text therefore comes before either conversion.
  EXPECT_EQ(CheckGap("", "not a time"), ERROR);
  EXPECT_TRUE(log.lines().empty());
  // An unknown month is a failed conversion, reported as FATAL with one log line, and so differs
  // from the silent ERROR of a gap or an empty text.
  EXPECT_EQ(CheckGap("01-JAN-2000 00:00:10.000", "01-XYZ-2000 00:00:10.000"), FATAL);
  EXPECT_EQ(log.lines().size(), 1u);
}
