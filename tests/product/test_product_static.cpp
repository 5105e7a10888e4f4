// Static read of a built product: the round trip of every field, the chains of
// log lines of a damaged product and the checks of the static read.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "product/grids.h"
#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/damage.h"

namespace skarv_test {
namespace {

namespace L = layout;

// The parts of a log line that differ from case to case. System and status are the same for all
// lines expected here and are checked in expectLines.
struct Expected {
  std::string module, messageId, description;
};

void expectLines(const std::vector<LogLine>& got, const std::vector<Expected>& want) {
  // The sizes must agree before the loop indexes both vectors. A failed ASSERT only leaves this
  // helper and the calling test goes on, so a caller that indexes the lines afterwards has to
  // check them itself. The message shows the first line that did arrive.
  ASSERT_EQ(got.size(), want.size()) << (got.empty() ? "" : got.front().description);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(got[i].system, "LEVEL_0_TO_1");
    EXPECT_EQ(got[i].module, want[i].module);
    EXPECT_EQ(got[i].messageId, want[i].messageId);
    EXPECT_EQ(got[i].status, "FATAL");
    EXPECT_EQ(got[i].description, want[i].description);
  }
}

// The character fields have a fixed width and need not end with a zero, so the length must be
// given; building a string from the pointer alone could run on into the next field.
std::string text(const char* p, size_t n) { return std::string(p, n); }

// Compares as many values as the description holds, so the array must be at least that long, and
// an empty description passes without a look at it. It stops at the first difference because a
// shifted array would otherwise report thousands. The comparison is exact, which works because the
// values travel in binary and are never rounded to text.
void expectFloats(const float* got, const std::vector<float>& want, const char* what) {
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << what << "[" << i << "] = " << got[i] << ", expected " << want[i];
      return;
    }
}

// Every field of the read product against the description it was built from.
void expectProductMatches(const ProductDesc& d, const Level_1_Product& p) {
  EXPECT_EQ(text(p.PIR, 38), d.pir);

  const FSR1& fsr = p.FSR1;
  EXPECT_EQ(fsr.NoOfHeaderRec, 1);
  // 216 bytes of header without references plus 38 for each of the two references, 292 in all.
  EXPECT_EQ(fsr.HeaderRecLeng, 216 + 38 * 2);
  EXPECT_EQ(fsr.NoOf_FCD_Rec, 1);
  // The fixed part of 82828 bytes plus the four variable arrays: three leakage sets, two hot
  // pixels of 6 bytes, two spectral sets of 192 and two key data sets of 8192. Together they make
  // 148820 bytes, so a change to the small product's set counts has to be followed here.
  EXPECT_EQ(fsr.FCD_Size, 82828 + 16404 * 3 + 6 * 2 + 192 * 2 + 8192 * 2);
  EXPECT_EQ(fsr.NoOf_PCD_Rec, 0);
  EXPECT_EQ(fsr.NoOf_Spare_Rec, d.spareCount);
  EXPECT_EQ(fsr.Spare_Size, d.spareSize);

  const SPH1& s = p.SPH1;
  // These two checks end the helper when they fail, because the lines below would read through the
  // pointer.
  ASSERT_EQ(s.Nref, 2);
  ASSERT_NE(s.InputDataReference, nullptr);
  EXPECT_EQ(text(s.InputDataReference, 38), d.sph.references[0]);
  EXPECT_EQ(text(s.InputDataReference + 38, 38), d.sph.references[1]);
  EXPECT_EQ(text(s.SoftwareVersion, 5), d.sph.softwareVersion);
  EXPECT_EQ(text(s.KeyDataDataVersion, 5), d.sph.keyDataVersion);
  EXPECT_EQ(s.ProductFormatVersion, 1);
  EXPECT_EQ(s.TimeCor.OrbitNumber, d.sph.timeCor.orbitNumber);
  EXPECT_EQ(s.TimeCor.UTC.days, d.sph.timeCor.days);
  EXPECT_EQ(s.TimeCor.UTC.milliseconds, d.sph.timeCor.milliseconds);
  EXPECT_EQ(s.TimeCor.SBT, d.sph.timeCor.sbt);
  EXPECT_EQ(s.TimeCor.SBT_Period, d.sph.timeCor.sbtPeriod);
  EXPECT_EQ(s.PMD_EntryPoint, d.sph.pmdEntry);
  EXPECT_EQ(s.SubsetCounterEntryPoint, d.sph.subsetCounterEntry);
  EXPECT_EQ(s.IntegrationStatusEntryPoint, d.sph.integrationStatusEntry);
  EXPECT_EQ(s.PeltierEntryPoint, d.sph.peltierEntry);
  EXPECT_EQ(s.InstrStatus_2_EntryPoint, d.sph.instrStatus2Entry);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(s.EngConversion[k].Factor[j], d.sph.engConversion[k][j]);
  const TYR_PropagatorState& ps = s.TYR_PropagatorState;
  const PropagatorStateDesc& pd = d.sph.propagator;
  EXPECT_EQ(ps.StateVectorC.UTC.days, pd.stateVector.days);
  EXPECT_EQ(ps.StateVectorC.UTC.milliseconds, pd.stateVector.milliseconds);
  EXPECT_EQ(ps.StateVectorC.OrbitNumber, pd.stateVector.orbitNumber);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ps.StateVectorC.Position[i], pd.stateVector.position[i]);
    EXPECT_EQ(ps.StateVectorC.Velocity[i], pd.stateVector.velocity[i]);
    EXPECT_EQ(ps.ATT[i], pd.att[i]);
    EXPECT_EQ(ps.DATT[i], pd.datt[i]);
  }
  EXPECT_EQ(ps.IATT, pd.iatt);
  EXPECT_EQ(ps.StatusInit, pd.statusInit);
  EXPECT_EQ(ps.RTIME, pd.rtime);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ps.XM[i], pd.xm[i]);

  const FCD& f = p.FCD;
  const FixedCalibrationDesc& fd = d.fcd;
  EXPECT_EQ(f.DetectorConfFlags, fd.detectorConfFlags);
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(f.BCR[b].Channel, fd.bcr[b].channel);
    EXPECT_EQ(f.BCR[b].Start, fd.bcr[b].start);
    EXPECT_EQ(f.BCR[b].End, fd.bcr[b].end);
  }
  // Arrays of several dimensions are walked as one flat run from their first element, so the
  // description lists them with the last index running fastest. Element [5][2][1] of the budget,
  // for example, is number (5 x 4 + 2) x 2 + 1 = 45 of the list.
  expectFloats(&f.KeyDataError.budget[0][0][0], fd.keyDataBudget, "budget");
  expectFloats(&f.KeyDataError.Response_f2_SMDep[0][0], fd.responseF2SMDep, "Response_f2_SMDep");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.BSDF.Coefficient[i], fd.bsdfCoefficient[i]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.BSDF.Polynomial[i], fd.bsdfPolynomial[i]);
  const StraylightCharacteristic& st = f.StraylightCharacteristic;
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(st.UniformLevel[c], fd.uniformLevel[c]);
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(st.Ghost[c][g].Symmetry, fd.ghost[c][g].symmetry);
      EXPECT_EQ(st.Ghost[c][g].Centre, fd.ghost[c][g].centre);
      EXPECT_EQ(st.Ghost[c][g].Defocusing, fd.ghost[c][g].defocusing);
      EXPECT_EQ(st.Ghost[c][g].Energy, fd.ghost[c][g].energy);
    }
  }
  EXPECT_EQ(st.TriangleConvolutionWidth, fd.triangleConvolutionWidth);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.FPA.ScaleFactor[i], fd.fpaScaleFactor[i]);
  EXPECT_EQ(f.FPA.CoefficientsUsed, fd.coefficientsUsed);
  expectFloats(f.FPA.FilterCoefficient, fd.filterCoefficient, "FilterCoefficient");
  // With no noise values the pointer has to stay null, in line with the other counted arrays,
  // where a count of 0 goes with no block.
  EXPECT_EQ(f.FPA.NoOfNoise, 0);
  EXPECT_EQ(f.FPA.Noise, nullptr);

  // The count is asserted before the loop, as for the other counted arrays below, because the loop
  // uses the fixed number 3 and would leave the block if fewer sets had been read.
  ASSERT_EQ(f.Nleak, 3);
  for (int i = 0; i < 3; ++i) {
    const LeakageC& l = f.LeakageC[i];
    EXPECT_EQ(l.ArrayNoise, fd.leakage[i].arrayNoise);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(l.PMD_Offset[k], fd.leakage[i].pmdOffset[k]);
    EXPECT_EQ(l.PMD_Noise, fd.leakage[i].pmdNoise);
    expectFloats(&l.DarkCurrent[0][0], fd.leakage[i].darkCurrent, "DarkCurrent");
  }
  expectFloats(&f.FixedC.PixelToPixelGain[0][0], fd.pixelGain, "PixelToPixelGain");
  ASSERT_EQ(f.Nhot, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.HotPixelC[i].Record, fd.hotPixels[i].record);
    EXPECT_EQ(f.HotPixelC[i].Array, fd.hotPixels[i].array);
    EXPECT_EQ(f.HotPixelC[i].Pixel, fd.hotPixels[i].pixel);
  }
  ASSERT_EQ(f.Nspec, 2);
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 5; ++k)
        EXPECT_EQ(f.SpectralC[i].coefficient[c][k], fd.spectral[i].coefficient[c][k]);
      EXPECT_EQ(f.SpectralC[i].SpectralError[c], fd.spectral[i].spectralError[c]);
    }
  EXPECT_EQ(f.SpectralCalibrationIndex, fd.spectralCalibrationIndex);
  const IntensityC& in = f.IntensityC;
  expectFloats(&in.InstrumentResponse[0][0], fd.instrumentResponse, "InstrumentResponse");
  expectFloats(&in.SunMeanReference[0][0], fd.sunMeanReference, "SunMeanReference");
  expectFloats(&in.SunMeanReferenceError[0][0], fd.sunMeanReferenceError, "SunMeanReferenceError");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(in.SunMeanPMD_Value[k], fd.sunMeanPmdValue[k]);
    EXPECT_EQ(in.SunMeanPMD_Wavelength[k], fd.sunMeanPmdWavelength[k]);
  }
  EXPECT_EQ(in.SunMeanReferenceDate.days, fd.sunMeanDateDays);
  EXPECT_EQ(in.SunMeanReferenceDate.milliseconds, fd.sunMeanDateMilliseconds);
  ASSERT_EQ(f.Nang, 2);
  for (int i = 0; i < 2; ++i) {
    expectFloats(f.KeyDataCalibrationL1[i].EtaOmega, fd.keyData[i].etaOmega, "EtaOmega");
    expectFloats(f.KeyDataCalibrationL1[i].RadianceResponse, fd.keyData[i].radianceResponse,
                 "RadianceResponse");
  }
}

// The test framework builds a new fixture for each test, so a test can change the description
// freely before it builds its product. The log capture is set up before any read and collects the
// lines of all reads in the test, which matters for tests that read more than once.
class StaticRead : public ::testing::Test {
 protected:
  ProductDesc desc = smallProduct();
  LogCapture log;
  Level_1_ProductPtr product = newProduct();
};

// The round trip proper: no log line may appear, and every value is compared with the description,
// including the negative spare pair. In any other pair of the file structure a negative value ends
// the read.
TEST_F(StaticRead, EveryFieldComesBackAsWritten) {
  desc.spareCount = -5;  // the spare pair takes part in no position
  desc.spareSize = 77;
  BuiltProduct built = buildProduct(desc);
  ASSERT_EQ(readStatic(built, product.get()), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  expectProductMatches(desc, *product);
}

// Other tests rely on this empty state. A count of 0 or a null pointer after a failed read shows
// that a part was not reached only because a new product starts that way.
TEST_F(StaticRead, NewProductIsEmpty) {
  const Level_1_Product& p = *product;
  EXPECT_EQ(p.SPH1.Nref, 0);
  EXPECT_EQ(p.SPH1.InputDataReference, nullptr);
  EXPECT_EQ(p.FCD.Nleak, 0);
  EXPECT_EQ(p.FCD.LeakageC, nullptr);
  EXPECT_EQ(p.FCD.Nhot, 0);
  EXPECT_EQ(p.FCD.HotPixelC, nullptr);
  EXPECT_EQ(p.FCD.Nspec, 0);
  EXPECT_EQ(p.FCD.SpectralC, nullptr);
  EXPECT_EQ(p.FCD.Nang, 0);
  EXPECT_EQ(p.FCD.KeyDataCalibrationL1, nullptr);
  EXPECT_EQ(p.FCD.FPA.NoOfNoise, 0);
  EXPECT_EQ(p.FCD.FPA.Noise, nullptr);
}

// ------------------------------------------------------- truncation chains

struct TruncationCase {
  const char* name;
  // Gives the length the file is cut to. It is a function because the positions are known only
  // once the product is built.
  std::function<size_t(const ProductPositions&)> cut;
  // In the order they are written: the innermost reader first, then each caller that passes the
  // failure on.
  std::vector<Expected> lines;
};

// The lines with which the static read closes a chain, one for each of the three records. A
// failure inside the SPH1 or FCD ends with its line whatever depth it came from.
const Expected kPirLine{"Level_1_Product", "5.2__466", "Can't read PIR from level 1 product"};
const Expected kSphLine{"Level_1_Product", "5.2__504", "Can't read SPH1 from level 1 product"};
const Expected kFcdLine{"Level_1_Product", "5.2__529", "Can't read FCD from level 1 product"};

// Two things explain the byte counts. A record goes on after a short field, so with the orbit
// number cut after 2 bytes the UTC reader still runs, finds 0 bytes and writes the first line. And
// a count covers the whole record that reports it: with 4 bytes of orbit number and 5 of the UTC
// time present, the UTC line says 5 and the SPH1 line says 9.
const TruncationCase kTruncations[] = {
    {"PIR",
     [](const ProductPositions&) { return size_t{20}; },
     {{"PIR", "5.1__182", "Can't read PIR, #read bytes: 20"}, kPirLine}},
    {"FSR1",
     [](const ProductPositions&) { return size_t{38 + 50}; },
     {{"FSR1", "5.1__166", "Can't read FSR1, #read bytes: 50"},
      {"Level_1_Product", "5.2__485", "Can't read FSR1 from level 1 product"}}},
    {"Nref",
     [](const ProductPositions& a) { return a.sph1 + 1; },
     {{"SPH1", "4.2__4769",
       "Can't read SPH1, number of input data references (Nref), #read bytes: 1"},
      kSphLine}},
    {"Reference1",
     [](const ProductPositions& a) { return a.references + 38 + 10; },
     {{"PIR", "5.1__182", "Can't read PIR, #read bytes: 10"},
      {"SPH1", "4.2__4823", "Can't read SPH1, Input Data Reference[   1]"},
      kSphLine}},
    {"Versions",
     [](const ProductPositions& a) { return a.versions + 7; },
     {{"SPH1", "4.2__4853",
       "Can't read SPH1, SoftwareVersion or KeyDataDataVersion, #read bytes: 7"},
      kSphLine}},
    {"TimeCorOrbit",
     [](const ProductPositions& a) { return a.timeCor + 2; },
     {{"UTC", "5.1__994", "Can't read UTC Time, #read bytes: 0"},
      {"TimeCor", "5.1__91", "Can't read Time Correlation UTC time"},
      {"SPH1", "4.2__4873", "Can't read SPH1, Time correlation, #read bytes: 2"},
      kSphLine}},
    {"TimeCorUtc",
     [](const ProductPositions& a) { return a.timeCor + 4 + 5; },
     {{"UTC", "5.1__994", "Can't read UTC Time, #read bytes: 5"},
      {"TimeCor", "5.1__91", "Can't read Time Correlation UTC time"},
      {"SPH1", "4.2__4873", "Can't read SPH1, Time correlation, #read bytes: 9"},
      kSphLine}},
    {"TimeCorSbt",
     [](const ProductPositions& a) { return a.timeCor + 14; },
     {{"TimeCor", "5.1__102", "Can't read Time Correlation, #read bytes: 14"},
      {"SPH1", "4.2__4873", "Can't read SPH1, Time correlation, #read bytes: 14"},
      kSphLine}},
    {"EntryPoints",
     [](const ProductPositions& a) { return a.entryPoints + 5; },
     {{"SPH1", "4.2__4904", "Can't read SPH1, auxiliary data entry points, #read bytes: 5"},
      kSphLine}},
    {"EngConversion1",
     [](const ProductPositions& a) { return a.engConversion + 8 + 3; },
     {{"EngConversion", "5.1__98", "Can't read Conversion Parameter, #read bytes: 3"},
      {"SPH1", "4.2__4927", "Can't read SPH1, PMD[    1] Engineering Conversion factors"},
      kSphLine}},
    {"StateVectorUtc",
     [](const ProductPositions& a) { return a.propagator + 3; },
     {{"UTC", "5.1__994", "Can't read UTC Time, #read bytes: 3"},
      {"StateVector", "5.1__104", "Can't read StateVector UTC time, #read bytes: 3"},
      {"TYR_PropagatorState", "5.1__106", "Can't read TYR_PropagatorState, StateVector"},
      {"SPH1", "4.2__4950", "Can't read SPH1, TYR_PropagatorState"},
      kSphLine}},
    {"StateVector",
     [](const ProductPositions& a) { return a.propagator + 8 + 10; },
     {{"StateVector", "5.1__128", "Can't read StateVector, #read bytes: 18"},
      {"TYR_PropagatorState", "5.1__106", "Can't read TYR_PropagatorState, StateVector"},
      {"SPH1", "4.2__4950", "Can't read SPH1, TYR_PropagatorState"},
      kSphLine}},
    {"PropagatorState",
     [](const ProductPositions& a) { return a.propagator + 100; },
     {{"TYR_PropagatorState", "5.1__149",
       "Can't read TYR_PropagatorState Parameter, #read bytes: 100"},
      {"SPH1", "4.2__4950", "Can't read SPH1, TYR_PropagatorState"},
      kSphLine}},
    {"DetectorConfFlags",
     [](const ProductPositions& a) { return a.fcd + 1; },
     {{"skarv", "5.2__193", "Can't read FCD, DetectorConfFlags, #read bytes: 1"}, kFcdLine}},
    {"BandConfiguration",
     [](const ProductPositions& a) { return a.bcr + 31; },
     {{"skarv", "5.2__217", "Can't read FCD, Band configuration record[   10], #read bytes: 31"},
      kFcdLine}},
    {"KeyDataError",
     [](const ProductPositions& a) { return a.keyDataError + 1000; },
     {{"KeyDataError", "5.1__152", "Can't read KEY_DATA_ERRORS Parameter, #read bytes: 1000"},
      {"skarv", "5.2__228", "Can't read FCD, KeyData Errors"},
      kFcdLine}},
    {"BSDF",
     [](const ProductPositions& a) { return a.bsdf + 13; },
     {{"BSDF", "4.2__4434", "Can't read BSDF Parameter, #read bytes: 13"},
      {"skarv", "5.2__239", "Can't read FCD, BSDF"},
      kFcdLine}},
    {"Straylight",
     [](const ProductPositions& a) { return a.straylight + 113; },
     {{"StraylightCharacteristic", "5.1__151",
       "Can't read Straylight Characteristic, #read bytes: 113"},
      {"skarv", "5.2__252", "Can't read FCD, StrayLight Characteristic Parameter"},
      kFcdLine}},
    {"FPA",
     [](const ProductPositions& a) { return a.fpa + 21; },
     {{"FPA", "5.2__424", "Can't read FPA Parameter, #read bytes: 21"},
      {"skarv", "5.2__264", "Can't read FCD, FPA Parameter"},
      kFcdLine}},
    {"Nleak",
     [](const ProductPositions& a) { return a.nleak + 1; },
     {{"skarv", "5.2__279", "Can't read FCD, Number of Leakage Parameter sets, #read bytes: 1"},
      kFcdLine}},
    {"LeakageSet2",
     [](const ProductPositions& a) { return a.leakage[2] + 100; },
     {{"Leakage", "5.1__343", "Can't read Leakage Calibration Parameter, #read bytes: 100"},
      {"skarv", "5.2__322", "Can't read FCD, Leakage Parameter[   2]"},
      kFcdLine}},
    {"FixedC",
     [](const ProductPositions& a) { return a.fixedC + 4095; },
     {{"Fixed", "5.1__197", "Can't read Fixed Calibration Parameter, #read bytes: 4095"},
      {"skarv", "5.2__335", "Can't read FCD, Fixed Calalibration Parameter"},
      kFcdLine}},
    {"Nhot",
     [](const ProductPositions& a) { return a.nhot + 1; },
     {{"skarv", "5.2__349", "Can't read FCD, Number of Hot Pixels (Nhot), #read bytes: 1"},
      kFcdLine}},
    {"HotPixel1",
     [](const ProductPositions& a) { return a.hotPixels[1] + 4; },
     {{"HotPixel", "5.1__99", "Can't read Hot Pixels, #read bytes: 4"},
      {"skarv", "5.2__397", "Can't read FCD, Hot Pixel[    1]"},
      kFcdLine}},
    {"Nspec",
     [](const ProductPositions& a) { return a.nspec; },
     {{"skarv", "5.2__413",
       "Can't read FCD, Number of Spectral parameter sets (Nspec), #read bytes: 0"},
      kFcdLine}},
    {"SpectralSet1",
     [](const ProductPositions& a) { return a.spectral[1] + 161; },
     {{"Spectral", "5.1__116", "Can't read Spectral Calibration Parameter, #read bytes: 161"},
      {"skarv", "5.2__459", "Can't read FCD, Spectral Parameter set[   1]"},
      kFcdLine}},
    {"SpectralIndex",
     [](const ProductPositions& a) { return a.spectralIndex + 1; },
     {{"skarv", "5.2__476", "Can't read FCD, Intensity Calibration Parameter, #read bytes: 1"},
      kFcdLine}},
    {"IntensityArrays",
     [](const ProductPositions& a) { return a.intensity + 20000; },
     {{"UTC", "5.1__994", "Can't read UTC Time, #read bytes: 0"},
      {"Intensity", "5.2__994", "Can't read Intensity UTC time, #read bytes: 0"},
      {"skarv", "5.2__485", "Can't read FCD, Intensity Calibration Parameter"},
      kFcdLine}},
    {"IntensityDate",
     [](const ProductPositions& a) { return a.intensity + L::INTENSITY_DATE + 4; },
     {{"UTC", "5.1__994", "Can't read UTC Time, #read bytes: 4"},
      {"Intensity", "5.2__994", "Can't read Intensity UTC time, #read bytes: 4"},
      {"skarv", "5.2__485", "Can't read FCD, Intensity Calibration Parameter"},
      kFcdLine}},
    {"Nang",
     [](const ProductPositions& a) { return a.nang + 1; },
     {{"skarv", "5.2__497", "Can't read FCD, Number of Scan Mirror Angle (Nang)"}, kFcdLine}},
    {"KeyDataSet1",
     [](const ProductPositions& a) { return a.keyData[1] + 5000; },
     {{"KeyDataCalibrationL1", "5.1__71", "Can't read KeyDataCalibrationL1, #read bytes: 5000"},
      {"skarv", "5.2__547", "Can't read FCD, KeyDataCalibrationL1[   1]"},
      kFcdLine}},
};

// StaticRead already derives from the framework's Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class Truncated : public StaticRead, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(Truncated, GivesTheChainOfFatalLines) {
  BuiltProduct built = buildProduct(desc);
  // The cut takes away everything from the given position on, so the record there is the first
  // that can't be read whole. All records before it are intact and must not add a line of their
  // own.
  built.truncate(GetParam().cut(built.at));
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  expectLines(log.lines(), GetParam().lines);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(EachStaticRecord, Truncated, ::testing::ValuesIn(kTruncations),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the versions

const char* const kFrameTop = "\t************************************************************\n";

// Tries the values on both sides of 1. Each round reads into a new product so that the check on
// Nleak can't see what an earlier read left behind.
TEST_F(StaticRead, ProductFormatVersionOtherThanOneIsFatal) {
  for (int16_t version : {int16_t{0}, int16_t{2}}) {
    Level_1_ProductPtr p = newProduct();
    desc.sph.productFormatVersion = version;
    ASSERT_EQ(readStatic(buildProduct(desc), p.get()), FATAL);
    EXPECT_EQ(p->FCD.Nleak, 0) << "the FCD is not read";
  }
  const std::string line =
      "Can't read level 1 product because the product version of the extract software doesn't "
      "match "
      "the product version of the product file";
  // Both reads log into the same capture, hence the line twice. This failure has a single line:
  // the static read does not add its own line for the SPH1 after it.
  expectLines(log.lines(), {{"SPH1", "5.3__659", line}, {"SPH1", "5.3__659", line}});
}

// Both versions differ here. The software version alone only gives a warning on standard output,
// and that warning must still appear although the format version then ends the read. It is no log
// line, so the log holds just the one for the format version.
TEST_F(StaticRead, FrameComesBeforeTheFormatVersionLine) {
  desc.sph.softwareVersion = "1.00 ";
  desc.sph.productFormatVersion = 2;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(readStatic(buildProduct(desc), product.get()), FATAL);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(1.00 )"), std::string::npos);
  EXPECT_EQ(log.lines().size(), 1u);
}

struct VersionCase {
  const char* name;
  // Five characters as they stand in the file, blanks or zero bytes included.
  std::string version;
  // What must appear on standard output, to the character; empty when no warning is due.
  std::string expectedOut;
};

// The last two cases test the ends of the field. The string with zero bytes is built with its
// length, since the literal alone would stop at the first zero and give three characters instead
// of five; it must print as "2.2" with nothing behind it. "2.210" fills all five places, so
// printing has to stop by the width and not wait for a blank or a zero.
const VersionCase kVersions[] = {
    {"Same", programVersionField(), ""},
    {"Other", "1.00 ",
     std::string(kFrameTop) + "\t** WARNING: The software version used to generate the     **\n" +
         "\t**          Level 1 product (1.00 ) is different to the   **\n" +
         "\t**          version of the extraction program (" + programVersionField() +
         ")     **\n" + kFrameTop},
    {"EndsAtZeroByte", std::string("2.2\0\0", 5),
     std::string(kFrameTop) + "\t** WARNING: The software version used to generate the     **\n" +
         "\t**          Level 1 product (2.2) is different to the   **\n" +
         "\t**          version of the extraction program (" + programVersionField() +
         ")     **\n" + kFrameTop},
    {"NoPaddingBlank", "2.210",
     std::string(kFrameTop) + "\t** WARNING: The software version used to generate the     **\n" +
         "\t**          Level 1 product (2.210) is different to the   **\n" +
         "\t**          version of the extraction program (" + programVersionField() +
         ")     **\n" + kFrameTop},
};

class SoftwareVersion : public StaticRead, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SoftwareVersion, WarnsAndReadsOn) {
  desc.sph.softwareVersion = GetParam().version;
  ::testing::internal::CaptureStdout();
  // The status is kept and checked later, so that the capture is closed by the next line before
  // anything else can fail and write to standard output.
  FunctionStatus status = readStatic(buildProduct(desc), product.get());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().expectedOut);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // The key data sets are the last array of the FCD, so their count shows that the read went on to
  // the end after the warning.
  EXPECT_EQ(product->FCD.Nang, 2) << "the product is read completely";
}

INSTANTIATE_TEST_SUITE_P(Versions, SoftwareVersion, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- spectral calibration index

const Expected kIndexLine{"Level_1_Product", "5.2__555",
                          "FCD, Index to Spectral Calibration Parameter is out of range"};

TEST_F(StaticRead, SpectralCalibrationIndexOutsideTheSetsIsFatal) {
  // With two spectral sets only 0 and 1 are allowed, so 2 is the first value too large. The log
  // collects the lines of all three reads, one for each, which is why the line is expected three
  // times below.
  for (int16_t index : {int16_t{-1}, int16_t{2}, int16_t{100}}) {
    Level_1_ProductPtr p = newProduct();
    desc.fcd.spectralCalibrationIndex = index;
    EXPECT_EQ(readStatic(buildProduct(desc), p.get()), FATAL) << index;
  }
  expectLines(log.lines(), {kIndexLine, kIndexLine, kIndexLine});
}

TEST_F(StaticRead, WithoutReferencesTheHeaderIs216Bytes) {
  desc.sph.references.clear();
  BuiltProduct built = buildProduct(desc);
  // 38 bytes of PIR, 96 of FSR1 and 2 of the count itself: without references the versions follow
  // the count directly.
  ASSERT_EQ(built.at.versions, 136u);
  ASSERT_EQ(readStatic(built, product.get()), SUCCESS);
  EXPECT_EQ(product->SPH1.Nref, 0);
  EXPECT_EQ(product->SPH1.InputDataReference, nullptr);
  EXPECT_EQ(product->FSR1.HeaderRecLeng, 216);
  EXPECT_EQ(text(product->SPH1.KeyDataDataVersion, 5), "KD-07");
  EXPECT_EQ(product->FCD.Nang, 2);
}

// The fixed calibration data follow the header as read, whatever size the
// file structure gives the header region; only the positions use that size.
TEST_F(StaticRead, HeaderRegionSizeMovesThePositionsOnly) {
  BuiltProduct built = buildProduct(desc);
  // Claims 1000 bytes for a header that really has 292. The FCD is still found because the read
  // goes on from where the header ended and does not jump to a computed start.
  built.setI32(L::fsr1SizePos(L::FSR1_HEADER), 1000);
  ASSERT_EQ(readStatic(built, product.get()), SUCCESS);
  EXPECT_EQ(product->FCD.Nang, 2);
  off_t pcd, scd, mcd, band;
  FSR1__GetFilePos(&product->FSR1, &pcd, &scd, &mcd, &band);
  // The computed position, by contrast, takes the 1000 from the file structure, so it lies 708
  // bytes beyond the place where the builder ended the FCD.
  EXPECT_EQ(pcd, 134 + 1000 + static_cast<off_t>(built.at.fcdSize));
}

// The upper edge of the range: with two sets, 1 is the largest index.
TEST_F(StaticRead, IndexOfTheLastSetIsAccepted) {
  desc.fcd.spectralCalibrationIndex = 1;
  EXPECT_EQ(readStatic(buildProduct(desc), product.get()), SUCCESS);
}

// All four counted arrays are empty here, which is allowed: the arrays cause no line about memory,
// and the blocks stay null. What fails is only the index, because with no sets there is no value
// it could take.
TEST_F(StaticRead, WithoutSpectralSetsEveryIndexIsOutOfRange) {
  desc.fcd.leakage.clear();
  desc.fcd.hotPixels.clear();
  desc.fcd.spectral.clear();
  desc.fcd.keyData.clear();
  BuiltProduct built = buildProduct(desc);
  // What remains is the fixed part of the FCD, the four counts included.
  EXPECT_EQ(built.at.fcdSize, 82828u);
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  expectLines(log.lines(), {kIndexLine});
  EXPECT_EQ(product->FCD.LeakageC, nullptr);
  EXPECT_EQ(product->FCD.SpectralC, nullptr);
}

// ------------------------------------------------------- negative counts

struct NegativeCountCase {
  const char* name;
  // Position of the count in the built product, where the test writes the negative value.
  std::function<size_t(const ProductPositions&)> field;
  int16_t count;
  std::vector<Expected> lines;
  // The count and the block after the failure.
  std::function<std::pair<int16_t, const void*>(const Level_1_Product&)> counted;
};

// The bytes in each message are count times set size and come out negative: -2 x 38 = -76, -3 x 6
// = -18. The Nspec case takes the smallest 16-bit number, so the product, -32768 x 192 = -6291456,
// has to be computed in a wider type.
const NegativeCountCase kNegativeCounts[] = {
    {"Nref",
     [](const ProductPositions& a) { return a.sph1; },
     -2,
     {{"SPH1", "4.2__4807",
       "Can't allocate memory SPH1, memory for input data reference, #bytes to allocate: -76"},
      kSphLine},
     [](const Level_1_Product& p) {
       return std::pair<int16_t, const void*>(p.SPH1.Nref, p.SPH1.InputDataReference);
     }},
    {"Nleak",
     [](const ProductPositions& a) { return a.nleak; },
     -1,
     {{"skarv", "5.2__311",
       "Can't allocate memory FCD, memory for Leakage Parameter, #bytes to allocate: -16404"},
      kFcdLine},
     [](const Level_1_Product& p) {
       return std::pair<int16_t, const void*>(p.FCD.Nleak, p.FCD.LeakageC);
     }},
    {"Nhot",
     [](const ProductPositions& a) { return a.nhot; },
     -3,
     {{"skarv", "5.2__385",
       "Can't allocate memory FCD, memory for Hot Pixels, #bytes to allocate: -18"},
      kFcdLine},
     [](const Level_1_Product& p) {
       return std::pair<int16_t, const void*>(p.FCD.Nhot, p.FCD.HotPixelC);
     }},
    {"Nspec",
     [](const ProductPositions& a) { return a.nspec; },
     -32768,
     {{"skarv", "5.2__448",
       "Can't allocate memory FCD, memory for spectral parameter, #bytes to allocate: -6291456"},
      kFcdLine},
     [](const Level_1_Product& p) {
       return std::pair<int16_t, const void*>(p.FCD.Nspec, p.FCD.SpectralC);
     }},
    {"Nang",
     [](const ProductPositions& a) { return a.nang; },
     -2,
     {{"skarv", "5.2__534",
       "Can't allocate memory FCD, memory for KeyDataCalibrationL1 Par., #bytes to allocate: "
       "-16384"},
      kFcdLine},
     [](const Level_1_Product& p) {
       return std::pair<int16_t, const void*>(p.FCD.Nang, p.FCD.KeyDataCalibrationL1);
     }},
};

class NegativeCount : public StaticRead, public ::testing::WithParamInterface<NegativeCountCase> {};

TEST_P(NegativeCount, IsAFailedAllocationThatNeverReachesTheAllocator) {
  BuiltProduct built = buildProduct(desc);
  // Only the two bytes of the count change; the sets behind it are still in the file. The failure
  // therefore comes from the count and not from missing data.
  built.setI16(GetParam().field(built.at), GetParam().count);
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  std::vector<LogLine> lines = log.lines();
  expectLines(lines, GetParam().lines);
  ASSERT_FALSE(lines.empty());
  // Only the first line comes from the failed allocation, so only its action is compared.
  EXPECT_EQ(lines[0].action, "Increment the swap space and start the system again");
  const auto [count, block] = GetParam().counted(*product);
  // Code that loops over the count must find 0 here, because there is no block behind the pointer;
  // the negative value from the file must not remain.
  EXPECT_EQ(count, 0) << "a count without its block is emptied";
  EXPECT_EQ(block, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Counts, NegativeCount, ::testing::ValuesIn(kNegativeCounts),
                         [](const auto& info) { return std::string(info.param.name); });

// A count larger than the rest of the product can hold ends like a truncated
// file: the set that runs past the end fails with the bytes it found. The
// check that keeps the block small measures the product by seeking, so it
// holds for a memory stream as for a file; afterwards the count says how
// many sets the block holds complete.
TEST_F(StaticRead, CountBeyondTheEndOfTheProductFailsAtTheFirstMissingSet) {
  BuiltProduct built = buildProduct(desc);
  built.setI16(built.at.nleak, 32767);
  // All bytes behind the two of the count. With a count this large the reader takes whatever
  // follows the three real sets as further sets, so more than three complete ones come out of the
  // division, and the remainder is what the failing set still finds.
  const size_t left = built.bytes.size() - (built.at.nleak + 2);
  const size_t complete = left / 16404;
  char set[32];
  // Sets are numbered from 0, so the number of complete sets is also the number of the one that
  // fails. The width of four matches the padded index of the log line, as in "[   2]".
  snprintf(set, sizeof set, "%4zu", complete);
  const std::vector<Expected> chain = {
      {"Leakage", "5.1__343",
       "Can't read Leakage Calibration Parameter, #read bytes: " + std::to_string(left % 16404)},
      {"skarv", "5.2__322", std::string("Can't read FCD, Leakage Parameter[") + set + "]"},
      kFcdLine};
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "memory stream" : "file");
    Level_1_ProductPtr p = newProduct();
    // Both rounds write to the same capture, so the lines of this round start here.
    const size_t before = log.lines().size();
    FILE* stream =
        inMemory ? fmemopen(built.bytes.data(), built.bytes.size(), "rb") : built.openStream();
    ASSERT_NE(stream, nullptr);
    // Calls the read directly and not through the helper because the stream is chosen here. The
    // bytes behind the memory stream belong to the built product, which outlives both rounds.
    EXPECT_EQ(Level_1_Product__readStatic(p.get(), stream, 1), FATAL);
    fclose(stream);
    const std::vector<LogLine> all = log.lines();
    expectLines(std::vector<LogLine>(all.begin() + static_cast<long>(before), all.end()), chain);
    // Asserted before the sets are indexed below: the failing set is not counted although the
    // block has room for it.
    ASSERT_EQ(p->FCD.Nleak, static_cast<int16_t>(complete));
    ASSERT_NE(p->FCD.LeakageC, nullptr);
    // Room for the sets there and the one that failed, not for 32767 sets.
    const size_t room = malloc_usable_size(p->FCD.LeakageC);
    // The allocator may hand out somewhat more than was asked for, so the room is checked against
    // a range one set wide and not for an exact size.
    EXPECT_GE(room, (complete + 1) * 16404);
    EXPECT_LT(room, (complete + 2) * 16404);
    // The sets read before the failure are whole: the first three are those
    // of the description.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(p->FCD.LeakageC[i].ArrayNoise, desc.fcd.leakage[i].arrayNoise) << i;
  }
}

TEST_F(StaticRead, CountOneBeyondTheLastSetFailsWithNothingRead) {
  BuiltProduct built = buildProduct(desc);
  built.setI16(built.at.nang, 3);  // the file holds two sets after the count
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  // The key data sets are the end of this product, so the third one finds no byte at all. A count
  // just one too high is thus noticed as well, at the set with index 2.
  expectLines(log.lines(), {{"KeyDataCalibrationL1", "5.1__71",
                             "Can't read KeyDataCalibrationL1, #read bytes: 0"},
                            {"skarv", "5.2__547", "Can't read FCD, KeyDataCalibrationL1[   2]"},
                            kFcdLine});
  EXPECT_EQ(product->FCD.Nang, 2) << "the two sets read";
  ASSERT_NE(product->FCD.KeyDataCalibrationL1, nullptr);
  // The last value of the second set shows that this set was kept to its end.
  EXPECT_EQ(product->FCD.KeyDataCalibrationL1[1].EtaOmega[1023],
            desc.fcd.keyData[1].etaOmega[1023]);
}

// A count whose first set already fails leaves no block behind.
TEST_F(StaticRead, FirstSetFailingLeavesNoBlock) {
  BuiltProduct built = buildProduct(desc);
  // Leaves 5 of the 6 bytes of the first hot pixel. No set is complete, so the count would be 0,
  // and a block with a count of 0 must not stay; compare the key data test above, where two
  // complete sets keep theirs.
  built.truncate(built.at.hotPixels[0] + 5);
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  EXPECT_EQ(product->FCD.Nhot, 0);
  EXPECT_EQ(product->FCD.HotPixelC, nullptr);
  EXPECT_EQ(product->FCD.Nleak, 3) << "the arrays read before stay";
  EXPECT_NE(product->FCD.LeakageC, nullptr);
}

TEST_F(StaticRead, ReferencesReadBeforeAFailureStay) {
  BuiltProduct built = buildProduct(desc);
  // The first reference is whole, the second has 10 of its 38 bytes. The count drops from 2 to 1,
  // which keeps the cut reference out of reach of anyone who loops over the count.
  built.truncate(built.at.references + 38 + 10);
  EXPECT_EQ(readStatic(built, product.get()), FATAL);
  ASSERT_EQ(product->SPH1.Nref, 1);
  ASSERT_NE(product->SPH1.InputDataReference, nullptr);
  EXPECT_EQ(text(product->SPH1.InputDataReference, 38), desc.sph.references[0]);
}

// ------------------------------------------------ file structure pairs

struct PairCase {
  const char* name;
  // Counted from the start of the product, since the FSR1 has a fixed place after the PIR.
  size_t offset;
  bool isCount;
  // Wide enough for a size; for a count it is narrowed to 16 bits when written.
  int32_t value;
  const char* description;  // empty: the read succeeds
};

// One bad member is enough, and the line then shows both members of the pair. A negative size is
// refused even when the region has no records, as in the ScdSize case. The lowest 32-bit number is
// written as a subtraction because 2147483648 does not fit an int before the minus sign is
// applied. The two spare cases are accepted since that pair takes part in no position.
const PairCase kPairs[] = {
    {"HeaderCount", L::fsr1CountPos(L::FSR1_HEADER), true, -1,
     "Invalid FSR1, NoOfHeaderRec: -1, HeaderRecLeng: 292"},
    {"FcdSize", L::fsr1SizePos(L::FSR1_FCD), false, -100,
     "Invalid FSR1, NoOf_FCD_Rec: 1, FCD_Size: -100"},
    {"PcdCount", L::fsr1CountPos(L::FSR1_PCD), true, -3,
     "Invalid FSR1, NoOf_PCD_Rec: -3, PCD_Size: 0"},
    {"ScdSize", L::fsr1SizePos(L::FSR1_SCD), false, -1,
     "Invalid FSR1, NoOf_SCD_Rec: 0, SCD_Size: -1"},
    {"McdCount", L::fsr1CountPos(L::FSR1_MCD), true, -32768,
     "Invalid FSR1, NoOf_MCD_Rec: -32768, MCD_Size: 0"},
    {"Band0Count", L::fsr1CountPos(L::FSR1_BAND0), true, -1,
     "Invalid FSR1, NoOfBDR_Rec[0]: -1, BDR_Rec_Size[0]: 0"},
    {"Band9Size", L::fsr1SizePos(L::FSR1_BAND0 + 9), false, -2147483647 - 1,
     "Invalid FSR1, NoOfBDR_Rec[9]: 0, BDR_Rec_Size[9]: -2147483648"},
    {"SpareCount", L::fsr1CountPos(L::FSR1_SPARE), true, -1, ""},
    {"SpareSize", L::fsr1SizePos(L::FSR1_SPARE), false, -1, ""},
};

class FileStructurePair : public StaticRead, public ::testing::WithParamInterface<PairCase> {};

TEST_P(FileStructurePair, NegativeUsedPairIsFatal) {
  BuiltProduct built = buildProduct(desc);
  // The widths must not be mixed up: a count has 2 bytes and a size 4, so writing a count as 32
  // bits would change neighbouring bytes too.
  if (GetParam().isCount)
    built.setI16(GetParam().offset, static_cast<int16_t>(GetParam().value));
  else
    built.setI32(GetParam().offset, GetParam().value);
  std::string want = GetParam().description;
  EXPECT_EQ(readStatic(built, product.get()), want.empty() ? SUCCESS : FATAL);
  std::vector<LogLine> lines = log.lines();
  if (want.empty()) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  // A single line without a chain: the check itself reports, and no reader failed before it.
  expectLines(lines, {{"Level_1_Product", "5.2__490", want}});
  EXPECT_EQ(product->SPH1.InputDataReference, nullptr) << "nothing after the FSR1 is read";
}

INSTANTIATE_TEST_SUITE_P(Pairs, FileStructurePair, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- record sizes

// A region with records needs a record size of at least its record (737
// bytes for the earthshine region, 512 for sun and moon, 8 + 2 x the pixels
// of a band), and the earthshine region, where every later region starts
// from, may not begin inside the header or the fixed calibration data as
// read. Larger sizes and larger regions are padding.
struct RecordSizeCase {
  const char* name;
  // Changes the file structure of the finished product; the records stay where the builder put
  // them.
  std::function<void(BuiltProduct&)> damage;
  std::function<std::string(const ProductPositions&)> description;  // empty: the read succeeds
};

// Stands for cases that must succeed: an empty description is what the test takes as success.
std::string accepted(const ProductPositions&) { return ""; }

// Two earthshine, one sun and one moon record, and records in band 0
// (pixels 5 to 399) and band 6 (pixels 0 to 4), each of its exact length.
ProductDesc withRecords(ProductDesc d) {
  d.pcd.records.assign(2, Bytes(737, 0));
  d.scd.records.assign(1, Bytes(512, 0));
  d.mcd.records.assign(1, Bytes(512, 0));
  // Pixels 5 to 399 are 395 pixels of 2 bytes, with 8 bytes before them: 798. Band 6 with 5 pixels
  // needs 18. The description comes in by value, so the fixture's own copy stays without these
  // records.
  d.bands[0].records.assign(2, Bytes(8 + 2 * 395, 0));
  d.bands[6].records.assign(1, Bytes(8 + 2 * 5, 0));
  return d;
}

// The pair is the number of the pair inside the FSR1; the bands follow each other, so band 6 is
// FSR1_BAND0 + 6.
void setSize(BuiltProduct& b, size_t pair, int32_t size) { b.setI32(L::fsr1SizePos(pair), size); }
void setCount(BuiltProduct& b, size_t pair, int16_t count) {
  b.setI16(L::fsr1CountPos(pair), count);
}

// Each kind of region is tried at or just below its smallest size: 736 fails where 737 passes, 511
// where 512 passes, 797 where 798 passes. A size of 0 is refused only while the count says that
// there are records. Sizes above the minimum succeed even though they move the computed start of
// later regions, because the static read does not look at the records.
const RecordSizeCase kRecordSizes[] = {
    {"ExactLengths", [](BuiltProduct&) {}, accepted},
    {"Earthshine512", [](BuiltProduct& b) { setSize(b, L::FSR1_PCD, 512); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, PCD_Size: 512 (record 737 bytes)");
     }},
    {"EarthshineZero", [](BuiltProduct& b) { setSize(b, L::FSR1_PCD, 0); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, PCD_Size: 0 (record 737 bytes)");
     }},
    {"EarthshineOneShort", [](BuiltProduct& b) { setSize(b, L::FSR1_PCD, 736); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, PCD_Size: 736 (record 737 bytes)");
     }},
    {"EarthshinePadded", [](BuiltProduct& b) { setSize(b, L::FSR1_PCD, 1000); }, accepted},
    {"EarthshineZeroWithoutRecords",
     [](BuiltProduct& b) {
       setCount(b, L::FSR1_PCD, 0);
       setSize(b, L::FSR1_PCD, 0);
     },
     accepted},
    {"SunOneShort", [](BuiltProduct& b) { setSize(b, L::FSR1_SCD, 511); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, SCD_Size: 511 (record 512 bytes)");
     }},
    {"MoonZero", [](BuiltProduct& b) { setSize(b, L::FSR1_MCD, 0); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, MCD_Size: 0 (record 512 bytes)");
     }},
    {"MoonPadded", [](BuiltProduct& b) { setSize(b, L::FSR1_MCD, 513); }, accepted},
    {"Band0OneShort", [](BuiltProduct& b) { setSize(b, L::FSR1_BAND0, 797); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, BDR_Rec_Size[0]: 797 (record 798 bytes)");
     }},
    {"Band6Zero", [](BuiltProduct& b) { setSize(b, L::FSR1_BAND0 + 6, 0); },
     [](const ProductPositions&) {
       return std::string("Invalid FSR1, BDR_Rec_Size[6]: 0 (record 18 bytes)");
     }},
    {"Band6Padded", [](BuiltProduct& b) { setSize(b, L::FSR1_BAND0 + 6, 20); }, accepted},
    {"Band9ZeroWithoutRecords", [](BuiltProduct& b) { setSize(b, L::FSR1_BAND0 + 9, 0); },
     accepted},
    // The header region one byte smaller than the header read: the
    // earthshine region would start one byte before the end of the FCD.
    {"HeaderRegionShort", [](BuiltProduct& b) { setSize(b, L::FSR1_HEADER, 216 + 2 * 38 - 1); },
     [](const ProductPositions& a) {
       // The positions come from the undamaged build, so the expected start is given relative to
       // them: a header size of 291 instead of 292 puts it one byte lower.
       return "Invalid FSR1, start of PCD: " + std::to_string(a.pcd - 1) + " (FCD ends at " +
              std::to_string(a.fcd + a.fcdSize) + ")";
     }},
    {"FcdRegionShort",
     [](BuiltProduct& b) {
       // The true size of the FCD, 148820 bytes, less 8. The start computed for the earthshine
       // region moves down by the same 8 bytes and falls inside the FCD.
       setSize(b, L::FSR1_FCD, 82828 + 16404 * 3 + 6 * 2 + 192 * 2 + 8192 * 2 - 8);
     },
     [](const ProductPositions& a) {
       return "Invalid FSR1, start of PCD: " + std::to_string(a.pcd - 8) + " (FCD ends at " +
              std::to_string(a.pcd) + ")";
     }},
    {"NoFcdRegion", [](BuiltProduct& b) { setCount(b, L::FSR1_FCD, 0); },
     [](const ProductPositions& a) {
       // With a count of 0 the FCD takes no room in the positions, so the earthshine region would
       // begin exactly where the FCD begins.
       return "Invalid FSR1, start of PCD: " + std::to_string(a.fcd) + " (FCD ends at " +
              std::to_string(a.pcd) + ")";
     }},
    {"HeaderRegionPadded", [](BuiltProduct& b) { setSize(b, L::FSR1_HEADER, 1000); }, accepted},
};

class RecordSize : public StaticRead, public ::testing::WithParamInterface<RecordSizeCase> {};

TEST_P(RecordSize, MustHoldTheRecord) {
  BuiltProduct built = buildProduct(withRecords(desc));
  // The expected texts use the start of the earthshine region as the end of the FCD, which holds
  // only when the builder leaves no gap between the two.
  ASSERT_EQ(built.at.pcd, built.at.fcd + built.at.fcdSize) << "the regions follow each other";
  GetParam().damage(built);
  const std::string want = GetParam().description(built.at);
  EXPECT_EQ(readStatic(built, product.get()), want.empty() ? SUCCESS : FATAL);
  if (want.empty()) {
    EXPECT_TRUE(log.lines().empty());
  } else {
    expectLines(log.lines(), {{"Level_1_Product", "5.2__490", want}});
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, RecordSize, ::testing::ValuesIn(kRecordSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ entry points

struct EntryCase {
  // One entry point set to one value; the other entry points keep what the small product gives
  // them.
  const char* name;
  size_t offset;  // inside the SPH1, for Nref = 0
  int16_t value;
  const char* description;  // empty: accepted
};

// The upper limit depends on the entry point: 135 for the PMD entry, 194 for the Peltier entry,
// 197 for the other three. Where a limit is tested from both sides, the last allowed value and the
// next one stand side by side. Negative values fail, and 0 is a valid entry.
const EntryCase kEntries[] = {
    {"PmdLast", L::SPH1_PMD_ENTRY, 135, ""},
    {"PmdPastBlock", L::SPH1_PMD_ENTRY, 136,
     "Invalid SPH1, auxiliary data entry point PMD entry: 136 (allowed 0 to 135)"},
    {"PmdNegative", L::SPH1_PMD_ENTRY, -1,
     "Invalid SPH1, auxiliary data entry point PMD entry: -1 (allowed 0 to 135)"},
    {"SubsetLast", L::SPH1_SUBSET_COUNTER_ENTRY, 197, ""},
    {"SubsetPastBlock", L::SPH1_SUBSET_COUNTER_ENTRY, 198,
     "Invalid SPH1, auxiliary data entry point SubsetCounterEntryPoint: 198 (allowed 0 to 197)"},
    {"IntegrationPastBlock", L::SPH1_INTEGRATION_STATUS_ENTRY, 198,
     "Invalid SPH1, auxiliary data entry point IntegrationStatus entry: 198 (allowed 0 to 197)"},
    {"PeltierLast", L::SPH1_PELTIER_ENTRY, 194, ""},
    {"PeltierPastBlock", L::SPH1_PELTIER_ENTRY, 195,
     "Invalid SPH1, auxiliary data entry point PeltierEntryPoint: 195 (allowed 0 to 194)"},
    {"InstrStatusZero", L::SPH1_INSTR_STATUS_2_ENTRY, 0, ""},
    {"InstrStatusNegative", L::SPH1_INSTR_STATUS_2_ENTRY, -32768,
     "Invalid SPH1, auxiliary data entry point InstrStatus_2_EntryPoint: -32768 (allowed 0 to "
     "197)"},
};

class EntryPoint : public StaticRead, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryPoint, MustLieInsideTheAuxiliaryWords) {
  BuiltProduct built = buildProduct(desc);
  // The references lie between the count and the entry points, so the two of this product move
  // every offset by 76 bytes. A product with another number of references would need another
  // shift.
  built.setI16(built.at.sph1 + GetParam().offset + 38 * 2, GetParam().value);
  std::string want = GetParam().description;
  EXPECT_EQ(readStatic(built, product.get()), want.empty() ? SUCCESS : FATAL);
  if (want.empty()) {
    EXPECT_TRUE(log.lines().empty());
  } else {
    expectLines(log.lines(), {{"Level_1_Product", "5.2__517", want}});
    // The check comes between the header and the FCD, so a bad entry point ends the read before
    // any calibration data is taken.
    EXPECT_EQ(product->FCD.Nleak, 0) << "the FCD is not read";
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryPoint, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------- band configuration

struct BandCase {
  const char* name;
  // Index into the ten band records, from 0; the message shows the band's name instead, so 3
  // appears as BAND_2B and 6 as BLIND_1A.
  int band;
  int16_t start, end;
  const char* description;  // empty: accepted
};

// Both ends belong to the range. Start 1023 with End 1023 is one pixel and allowed, while Start
// 500 with End 499 holds none and fails. The largest End is 1023, so 1024 is the first beyond the
// channel.
const BandCase kBands[] = {
    {"WholeChannel", 0, 0, 1023, ""},
    {"SinglePixel", 9, 1023, 1023, ""},
    {"StartAfterEnd", 3, 500, 499,
     "Invalid FCD, band configuration of BAND_2B: Start 500, End 499 (allowed 0 <= Start <= End <= "
     "1023)"},
    {"NegativeStart", 6, -1, 4,
     "Invalid FCD, band configuration of BLIND_1A: Start -1, End 4 (allowed 0 <= Start <= End <= "
     "1023)"},
    {"EndPastChannel", 5, 0, 1024,
     "Invalid FCD, band configuration of BAND_4: Start 0, End 1024 (allowed 0 <= Start <= End <= "
     "1023)"},
};

class BandConfiguration : public StaticRead, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandConfiguration, RangeMustLieInsideTheChannel) {
  // Set in the description before building, so the builder writes the range itself and no byte has
  // to be changed afterwards.
  desc.fcd.bcr[GetParam().band].start = GetParam().start;
  desc.fcd.bcr[GetParam().band].end = GetParam().end;
  std::string want = GetParam().description;
  EXPECT_EQ(readStatic(buildProduct(desc), product.get()), want.empty() ? SUCCESS : FATAL);
  if (want.empty()) {
    EXPECT_TRUE(log.lines().empty());
  } else {
    expectLines(log.lines(), {{"Level_1_Product", "5.2__562", want}});
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, BandConfiguration, ::testing::ValuesIn(kBands),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- damaged products

// Reads the damaged bytes. A read that succeeds has written no log line and
// goes on through the grids and, when asked, the dumps, which index with
// what was read; any other read is FATAL and ends with the FATAL line of the
// static read (or of the product version check, which has no line of its
// own there) after those of the failing reader.
bool readDamaged(const BuiltProduct& built, bool dump, const LogCapture& log) {
  // The capture is shared by all reads of the test, so the number of lines before this one marks
  // where its own begin.
  const size_t before = log.lines().size();
  Level_1_ProductPtr p = newProduct();
  const FunctionStatus status = readStatic(built, p.get());
  const std::vector<LogLine> all = log.lines();
  const std::vector<LogLine> written(all.begin() + static_cast<long>(before), all.end());
  if (status != SUCCESS) {
    EXPECT_EQ(status, FATAL);
    for (const LogLine& l : written) EXPECT_EQ(l.status, "FATAL") << l;
    // A failure without any line is an error in itself, and the branch also keeps back() from
    // being called on an empty vector.
    if (written.empty()) {
      ADD_FAILURE() << "a failed read wrote no log line";
    } else if (written.back().messageId != "5.3__659") {
      EXPECT_EQ(written.back().module, "Level_1_Product") << written.back();
    }
    return false;
  }
  // The text after the check is evaluated only when the check fails, and then there is a first
  // line to show; with no lines, front() is not called.
  EXPECT_TRUE(written.empty()) << written.front();
  // Every set, as if measurements named each of them.
  Grids grids;
  EXPECT_EQ(Grids__init(&grids, &p->FCD), SUCCESS);
  // Goes through all sets, not only the one the index names, so that damaged coefficients in any
  // set are used as well.
  for (int set = 0; set < grids.count; ++set)
    EXPECT_EQ(Grids__ensure(&grids, &p->FCD, set), SUCCESS);
  if (dump) {
    FILE* out = fopen("/dev/null", "w");
    // Without the output device the dumps are skipped, but the read itself did succeed and is
    // counted so.
    if (out == nullptr) return true;
    SPH1__show(&p->SPH1, out);
    FCD__show(&p->FCD, out, 0);
    fclose(out);
  }
  return true;
}

// Random byte changes, biased to the head and the counts, and random
// truncations of a built product: every read ends with SUCCESS and no log
// line or with FATAL and its chain of lines, never a crash, an overrun or a
// huge allocation (the sanitizer build watches the memory).
TEST_F(StaticRead, DamagedProductsEndInSuccessOrFatal) {
  const BuiltProduct good = buildProduct(desc);
  // A fixed seed gives the same damage in every run, so a failure can be repeated.
  Dice dice{20261221};
  int succeeded = 0, failed = 0;
  ::testing::internal::CaptureStdout();  // the version frames of changed versions
  for (int i = 0; i < 300; ++i) {
    // Every round starts again from the whole product; otherwise the damage would pile up and soon
    // no read would succeed.
    BuiltProduct built = good;
    // The dice are created once outside the loop, so each round continues their sequence. The
    // dumps are asked for in every twentieth round only, 15 of the 300, and run only if that read
    // succeeds.
    damageStaticPart(built, dice);
    (readDamaged(built, i % 20 == 0, log) ? succeeded : failed)++;
  }
  ::testing::internal::GetCapturedStdout();
  // Both results must occur. If all rounds failed, the grids and dumps would never have run, and
  // if none did, the damage would not have reached anything that is checked.
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace skarv_test
