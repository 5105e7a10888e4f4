// The operations of the polarisation module that the extraction does not
// call: PMD wavelengths and bands, interpolated geometry, the theoretical
// seventh point and the transfer of the geometry to another height.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/polarization.h"
#include "tests/common/log_capture.h"

namespace {

const char* const DATE = "05-JAN-2004 13:45:10.500";

}  // namespace

// ---- PMD wavelength and bands ------------------------------------------------

TEST(PmdWavelength, CentroidOfSignalTimesWeightAsADetectorIndex) {
  DetectorRows signal{}, wavelengths{}, weights{};
  for (int c = 0; c < NUMBER_OF_CHANNELS; ++c)
    for (int p = 0; p < PIXELS_PER_CHANNEL; ++p) wavelengths[c][p] = 1000.0f * c + 0.5f * p;
  const std::array<BandView, PMD_WAVELENGTH_BANDS> bands = {
      BandView{BAND_1A, 0, 0, 199}, BandView{BAND_1B, 0, 200, 1023},
      BandView{BAND_2A, 1, 0, 99},  BandView{BAND_2B, 1, 100, 1023},
      BandView{BAND_3, 2, 0, 1023}, BandView{BAND_4, 3, 0, 1023}};
  FunctionStatus status = INFO;

  // Two equal pixels at indices 1024 + 10 and 2048 + 30: centroid 1556, the
  // wavelength of channel 1, pixel 532.
  signal[1][10] = 2.0f;
  weights[1][10] = 0.5f;
  signal[2][30] = 4.0f;
  weights[2][30] = 0.25f;
  EXPECT_EQ(PolarizationC__CalculatePMD_Wavelength(bands, signal, wavelengths, weights, status),
            wavelengths[1][532]);
  EXPECT_EQ(status, SUCCESS);

  // Weights 1 : 3 at indices 100 and 104: W/S = 103, truncated.
  signal = {};
  weights = {};
  signal[0][100] = weights[0][100] = 1.0f;
  signal[0][104] = 1.0f;
  weights[0][104] = 3.0f;
  EXPECT_EQ(PolarizationC__CalculatePMD_Wavelength(bands, signal, wavelengths, weights, status),
            wavelengths[0][103]);
  EXPECT_EQ(status, SUCCESS);

  // A negative product pushes the centroid off the detector: kept on its
  // last pixel. S = 0.5, W = 1.5 * 3082.
  signal = {};
  weights = {};
  signal[0][0] = -1.0f;
  weights[0][0] = 1.0f;
  signal[3][10] = 1.5f;
  weights[3][10] = 1.0f;
  EXPECT_EQ(PolarizationC__CalculatePMD_Wavelength(bands, signal, wavelengths, weights, status),
            wavelengths[3][1023]);
  EXPECT_EQ(status, SUCCESS);

  // Below 0 it is kept on the first: S = 0.5 with W = -1 * 2048 + 1.5 * 0.
  signal = {};
  weights = {};
  signal[2][0] = -1.0f;
  weights[2][0] = 1.0f;
  signal[0][0] = 1.5f;
  weights[0][0] = 1.0f;
  EXPECT_EQ(PolarizationC__CalculatePMD_Wavelength(bands, signal, wavelengths, weights, status),
            wavelengths[0][0]);
  EXPECT_EQ(status, SUCCESS);

  // No signal: ERROR and 0. Pixels outside the six ranges do not count.
  signal = {};
  weights = {};
  const std::array<BandView, PMD_WAVELENGTH_BANDS> narrow = {
      BandView{BAND_1A, 0, 0, 9},   BandView{BAND_1B, 0, 10, 19}, BandView{BAND_2A, 1, 0, 9},
      BandView{BAND_2B, 1, 10, 19}, BandView{BAND_3, 2, 0, 9},    BandView{BAND_4, 3, 0, 9}};
  signal[3][500] = weights[3][500] = 1.0f;
  EXPECT_EQ(PolarizationC__CalculatePMD_Wavelength(narrow, signal, wavelengths, weights, status),
            0.0f);
  EXPECT_EQ(status, ERROR);
}

TEST(PmdBands, BandsOfEachPmd) {
  const struct {
    int pmd;
    std::array<int16_t, 6> bands;
  } cases[] = {
      {0, {BAND_1B, BAND_2A, BAND_2B, -1, -1, -1}},
      {1, {BAND_2B, BAND_3, BAND_4, -1, -1, -1}},
      {2, {BAND_3, BAND_4, -1, -1, -1, -1}},
      {3, {-1, -1, -1, -1, -1, -1}},
      {-1, {-1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    std::array<int16_t, 6> bands;
    bands.fill(99);
    PolarizationC__SetBands_for_PMD(c.pmd, bands);
    EXPECT_EQ(bands, c.bands) << "PMD index " << c.pmd;
  }
  // The numbers are those of the band enumeration.
  EXPECT_EQ(BAND_1B, 1);
  EXPECT_EQ(BAND_4, 5);
}

// ---- Interpolated geometry ------------------------------------------------------

namespace {

using Angles = std::array<ZenithAzimuth, 3>;

void expectAngles(const Angles& actual, const Angles& expected, const char* what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(actual[i].Zenith, expected[i].Zenith) << what << " [" << i << "] zenith";
    EXPECT_FLOAT_EQ(actual[i].Azimuth, expected[i].Azimuth) << what << " [" << i << "] azimuth";
  }
}

}  // namespace

TEST(InterpolGeometry, IntegrationsOfTheWholePixelOrNoneAreCopies) {
  const Angles a = {{{10, 100}, {12, 104}, {14, 108}}};
  const Angles b = {{{20, 10}, {22, 200}, {24, 202}}};
  for (float t : {1.5f, 3.0f, 0.0f, -1.0f}) {
    Angles aOut{}, bOut{};
    PolarizationC__InterpolGeometry(t, a, b, aOut, bOut);
    expectAngles(aOut, a, "A");
    expectAngles(bOut, b, "B");
  }
}

TEST(InterpolGeometry, ShorterIntegrationsEndAtTheLastInstant) {
  const Angles a = {{{10, 100}, {12, 104}, {14, 108}}};
  struct Case {
    const char* what;
    float t;
    Angles b, aExpected, bExpected;
  };
  const Case cases[] = {
      // t = 0.75: starts at 0.75 s (entry [1]), middle at 1.125 s.
      {"t 0.75, no jump",
       0.75f,
       {{{20, 50}, {22, 54}, {24, 58}}},
       {{{12, 104}, {13, 106}, {14, 108}}},
       {{{22, 54}, {23, 56}, {24, 58}}}},
      // B[2] - B[1] > 170: B[1] is taken 180 up.
      {"t 0.75, jump up to [2]",
       0.75f,
       {{{20, 10}, {22, 12}, {24, 194}}},
       {{{12, 104}, {13, 106}, {14, 108}}},
       {{{22, 192}, {23, 193}, {24, 194}}}},
      // B[1] - B[2] > 170: B[1] is taken 180 down.
      {"t 0.5, jump down to [2]",
       0.5f,
       {{{20, 10}, {22, 200}, {24, 22}}},
       // start 1.0 s: a third of [1]..[2]; middle 1.25 s: two thirds.
       {{{12 + 2.0f / 3, 104 + 4.0f / 3}, {12 + 4.0f / 3, 104 + 8.0f / 3}, {14, 108}}},
       {{{22 + 2.0f / 3, 20 + 2.0f / 3}, {22 + 4.0f / 3, 20 + 4.0f / 3}, {24, 22}}}},
      // t = 1: start at 0.5 s between [0] and [1]; middle at 1.0 s.
      {"t 1, no jump",
       1.0f,
       {{{20, 50}, {22, 56}, {24, 59}}},
       {{{10 + 4.0f / 3, 100 + 8.0f / 3}, {12 + 2.0f / 3, 104 + 4.0f / 3}, {14, 108}}},
       {{{20 + 4.0f / 3, 54}, {22 + 2.0f / 3, 57}, {24, 59}}}},
      // B[1] - B[0] > 170: B[1] taken 180 down, on both sides of it.
      {"t 1, jump up from [0]",
       1.0f,
       {{{20, 10}, {22, 193}, {24, 16}}},
       {{{10 + 4.0f / 3, 100 + 8.0f / 3}, {12 + 2.0f / 3, 104 + 4.0f / 3}, {14, 108}}},
       {{{20 + 4.0f / 3, 12}, {22 + 2.0f / 3, 14}, {24, 16}}}},
      // B[0] - B[1] > 170: B[1] taken 180 up.
      {"t 1, jump down from [0]",
       1.0f,
       {{{20, 350}, {22, 176}, {24, 362}}},
       {{{10 + 4.0f / 3, 100 + 8.0f / 3}, {12 + 2.0f / 3, 104 + 4.0f / 3}, {14, 108}}},
       {{{20 + 4.0f / 3, 354}, {22 + 2.0f / 3, 358}, {24, 362}}}},
  };
  for (const Case& c : cases) {
    Angles aOut{}, bOut{};
    PolarizationC__InterpolGeometry(c.t, a, c.b, aOut, bOut);
    expectAngles(aOut, c.aExpected, c.what);
    expectAngles(bOut, c.bExpected, c.what);
  }
  // The outputs may be the inputs.
  Angles aInOut = a, bInOut = cases[1].b;
  PolarizationC__InterpolGeometry(0.75f, aInOut, bInOut, aInOut, bInOut);
  expectAngles(aInOut, cases[1].aExpected, "A in place");
  expectAngles(bInOut, cases[1].bExpected, "B in place");
}

// ---- Seventh point -------------------------------------------------------------

namespace {

struct SeventhPointResult {
  FunctionStatus status;
  float p7, error, angle, P;
};

SeventhPointResult seventhPoint(float theta, float theta0, float phi, float delta,
                                float tolerance = 1e-10f) {
  SeventhPointResult r{INFO, -5.0f, -5.0f, -5.0f, -5.0f};
  r.status = PolarizationC__SeventhPoint(theta, theta0, phi, delta, r.p7, r.error, r.angle, r.P,
                                         tolerance, DATE);
  return r;
}

}  // namespace

TEST(SeventhPoint, RayleighPolarisationOfTheGeometry) {
  // Worked in double from the definitions: cos Theta, R, w, cos 2beta = 1 - 2w^2.
  const struct {
    float theta, theta0, phi, delta;
    double p7, P, angle;
  } cases[] = {
      {30, 40, 60, 0.032f, 0.5483423661050901, -0.09668473221018034, 2.2704572184334424},
      {45, 60, 120, 0.032f, 0.3134185498999842, 0.37316290020003157, 3.078520193489909},
      {20, 50, 170, 0.032f, 0.5612104907608625, -0.12242098152172493, 1.305227349228175},
      {20, 50, -170, 0.032f, 0.5612104907608625, -0.12242098152172493, 1.305227349228175},
      {10, 30, 90, 0.05f, 0.43796278768413255, 0.12407442463173499, 2.8494319103440366},
      {60, 20, 30, 0.032f, 0.9030136857729074, -0.8060273715458149, 1.7467422058118665},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.theta << " " << c.theta0 << " " << c.phi);
    const SeventhPointResult r = seventhPoint(c.theta, c.theta0, c.phi, c.delta);
    EXPECT_EQ(r.status, SUCCESS);
    EXPECT_NEAR(r.p7, c.p7, 1e-7);
    EXPECT_NEAR(r.P, c.P, 1e-7);
    EXPECT_NEAR(r.angle, c.angle, 1e-6);
    EXPECT_GT(r.error, 0.0f);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(SeventhPoint, ErrorAgreesWithCentralDifferences) {
  // sigma = sqrt(sum (dp7/dx * sigmax)^2) over th0, th, phi (0.1 deg each) and delta (5 %, which
  // is the error of gamma through gamma = 2delta / (1 - delta)), the derivatives taken as
  // central differences of the seventh point itself.
  const struct {
    float theta, theta0, phi, delta;
  } cases[] = {{30, 40, 60, 0.032f}, {45, 60, 120, 0.032f}, {20, 50, 170, 0.032f},
               {10, 30, 90, 0.05f},  {60, 20, 30, 0.032f},  {70, 75, 45, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.theta << " " << c.theta0 << " " << c.phi);
    const float h = 0.5f;  // degrees
    auto p7 = [](float theta, float theta0, float phi, float delta) {
      return static_cast<double>(seventhPoint(theta, theta0, phi, delta).p7);
    };
    const double dTheta0 =
        (p7(c.theta, c.theta0 + h, c.phi, c.delta) - p7(c.theta, c.theta0 - h, c.phi, c.delta)) /
        (2 * h);
    const double dTheta =
        (p7(c.theta + h, c.theta0, c.phi, c.delta) - p7(c.theta - h, c.theta0, c.phi, c.delta)) /
        (2 * h);
    const double dPhi =
        (p7(c.theta, c.theta0, c.phi + h, c.delta) - p7(c.theta, c.theta0, c.phi - h, c.delta)) /
        (2 * h);
    const float deltaUp = c.delta * 1.25f, deltaDown = c.delta * 0.75f;
    const double dDelta =
        (p7(c.theta, c.theta0, c.phi, deltaUp) - p7(c.theta, c.theta0, c.phi, deltaDown)) /
        (static_cast<double>(deltaUp) - deltaDown);
    const double sigmaAngle = 0.1;  // degrees, as the differences are per degree
    const double sigmaDelta = 0.05 * c.delta;
    const double expected =
        std::sqrt(std::pow(dTheta0 * sigmaAngle, 2) + std::pow(dTheta * sigmaAngle, 2) +
                  std::pow(dPhi * sigmaAngle, 2) + std::pow(dDelta * sigmaDelta, 2));
    const SeventhPointResult r = seventhPoint(c.theta, c.theta0, c.phi, c.delta);
    ASSERT_EQ(r.status, SUCCESS);
    EXPECT_NEAR(r.error, expected, 2e-3 * expected);
  }
}

TEST(SeventhPoint, InvalidGeometryIsAnError) {
  const struct {
    const char* what;
    float theta, theta0, phi;
    const char* messageId;
    std::string description;
  } cases[] = {
      {"theta 0", 0, 40, 60, "4.1_1431",
       "- Invalid p7 angles : phi_phi_0 : 1.047198 theta : 0.000000 theta_0 : 40.000000 - Date : "},
      {"theta 90", 90, 40, 60, "4.1_1431",
       "- Invalid p7 angles : phi_phi_0 : 1.047198 theta : 90.000000 theta_0 : 40.000000 - Date "
       ": "},
      {"theta0 0", 30, 0, 60, "4.1_1431",
       "- Invalid p7 angles : phi_phi_0 : 1.047198 theta : 30.000000 theta_0 : 0.000000 - Date : "},
      {"phi beyond 180", 30, 40, 200, "4.1_1431",
       "- Invalid p7 angles : phi_phi_0 : 3.490659 theta : 30.000000 theta_0 : 40.000000 - Date "
       ": "},
      // Scattering angle 0: the plane of polarisation is undefined.
      {"nadir-like, sin Theta = 0", 30, 150, 0, "4.1_1419",
       "sin_beta_prime for seventh point calculation (Nadir view) - Date : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const SeventhPointResult r = seventhPoint(c.theta, c.theta0, c.phi, 0.032f);
    EXPECT_EQ(r.status, ERROR);
    EXPECT_EQ(r.error, 0.0f);
    const std::vector<skarv_test::LogLine> expected = {
        {"LEVEL_0_TO_1", "Polarization", c.messageId, "ERROR",
         "Can't calculate " + c.description + DATE, ""}};
    EXPECT_EQ(log.lines(), expected);
  }
}

TEST(SeventhPoint, ThreeInstantsWeightedOneTwoOne) {
  SeventhPointGeometry geometry{};
  geometry.Leading = 12345;
  const float theta[3] = {30, 45, 20}, theta0[3] = {40, 60, 50}, phi[3] = {60, 120, 170};
  for (int k = 0; k < 3; ++k) {
    geometry.LoS_Zenith[k] = theta[k];
    geometry.SunZenith[k] = theta0[k];
    geometry.RelativeAzimuth[k] = phi[k];
  }
  // P of the three instants (worked above): x = (P0/2 + P1 + P2/2) / 2.
  const double P[3] = {-0.09668473221018034, 0.37316290020003157, -0.12242098152172493};
  const double x = (0.5 * P[0] + P[1] + 0.5 * P[2]) / 2;
  float error = -1, angle = -1;
  FunctionStatus status = INFO;
  LogCapture log;
  const float p7 = PolarizationC__Calculate_p7(geometry, error, angle, status, DATE);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(p7, 1 - (x + 1) / 2, 2e-7);
  EXPECT_NEAR(angle, 3.078520193489909, 1e-6);                // of the middle instant
  EXPECT_EQ(error, seventhPoint(20, 50, 170, 0.032f).error);  // of the last call
  EXPECT_TRUE(log.lines().empty());

  // Too dark at the middle instant: no seventh point; the error is that of
  // the first call.
  geometry.DarknessFlag[1] = 1;
  const float dark = PolarizationC__Calculate_p7(geometry, error, angle, status, DATE);
  EXPECT_EQ(status, ERROR);
  EXPECT_EQ(dark, POLARIZATION_INVALID);
  EXPECT_EQ(error, seventhPoint(30, 40, 60, 0.032f).error);

  // A failing instant stops the loop with its ERROR line.
  geometry.DarknessFlag[1] = 0;
  geometry.LoS_Zenith[0] = 0.0f;
  const float failed = PolarizationC__Calculate_p7(geometry, error, angle, status, DATE);
  EXPECT_EQ(status, ERROR);
  EXPECT_EQ(failed, POLARIZATION_INVALID);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].messageId, "4.1_1431");
}

// ---- Geometry at another height ---------------------------------------------------

TEST(AdjustGeometry, EachCase) {
  // Worked in double from the definitions; r = 6371, h1 = 800, h2 = 0 make
  // dA = asin(7171/6371 * sin 30 deg) - 30 deg = 4.2485835 deg.
  struct Case {
    const char* what;
    float a, b, c, h1, h2;
    float adjusted, zenith, azimuth;
    int flag, below;
  };
  const Case cases[] = {
      {"C = 0, dA within tolerance of B: zenith dA", 30, 4.25f, 0, 800, 0, 34.248585f, 4.2485833f,
       0, 0, 0},
      {"C = 0, dA < B: azimuth 0", 30, 20, 0, 800, 0, 34.248585f, 15.751416f, 0, 0, 0},
      {"C = 0, dA > B: azimuth 180", 30, 2, 0, 800, 0, 34.248585f, 2.2485836f, 180, 0, 0},
      {"C = 180", 30, 20, 180, 800, 0, 34.248585f, 24.248583f, 180, 0, 0},
      {"C = 190 wraps to -170", 30, 20, 190, 800, 0, 34.248585f, 24.194824f, -171.66777f, 0, 0},
      {"C = -200 wraps to 160", 30, 20, -200, 800, 0, 34.248585f, 24.034515f, 163.30887f, 0, 0},
      {"C = 60", 30, 20, 60, 800, 0, 34.248585f, 18.2353f, 71.184395f, 0, 0},
      {"C = -60", 30, 20, -60, 800, 0, 34.248585f, 18.2353f, -71.184395f, 0, 0},
      {"C = 150: atan turned by 180", 30, 20, 150, 800, 0, 34.248585f, 23.770565f, 154.89595f, 0,
       0},
      {"denominator 0, C > 0", 30, 60, 87.5f, 800, 0, 34.248585f, 59.905708f, 90, 0, 0},
      {"denominator 0, C < 0", 30, 60, -87.5f, 800, 0, 34.248585f, 59.905708f, -90, 0, 0},
      {"A = 0: zenith B, flag", 0.001f, 40, 30, 800, 0, 0, 40, 0, 1, 0},
      {"A = 0, B below the horizon", 0, 100, 30, 800, 0, 0, 100, 0, 1, 1},
      {"B = 0 and dA > tolerance: azimuth 180", -30, 0.005f, 30, 800, 0, 34.248585f, 4.2485833f,
       180, 0, 0},
      {"B = 0 and dA = 0: zenith dA", 30, 0, 30, 0, 0, 30, 0, 0, 0, 0},
      {"A = B = 0", 0, 0, 30, 800, 0, 0, 0, 0, 1, 0},
      // Horizon at 90 + acos(1 / (50/6371 + 1)) = 97.1549 deg.
      {"above the horizon at 50 km", 30, 100, 0, 850, 50, 34.214703f, 95.7853f, 0, 0, 0},
      {"below the horizon at 50 km", 30, 105, 0, 850, 50, 34.214703f, 100.7853f, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float adjusted = -1, zenith = -1, azimuth = -1;
    int flag = -1, below = -1;
    EXPECT_EQ(PolarizationC__AdjustGeometry(c.a, c.b, c.c, 6371.0f, c.h1, 0.01f, c.h2, adjusted,
                                            zenith, azimuth, flag, below),
              SUCCESS);
    EXPECT_NEAR(adjusted, c.adjusted, 2e-5);
    EXPECT_NEAR(zenith, c.zenith, 2e-5);
    EXPECT_NEAR(azimuth, c.azimuth, 2e-5);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(below, c.below);
  }
}
