// The calibrated solar spectrum: irradiance and wavelengths from the fixed
// calibration data, photon units, the cross-correlation's correction of each
// channel and its result block in the fixed-calibration dump.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/sdr.h"
#include "tests/common/log_capture.h"
#include "tests/common/written_text.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/calibration_preset.h"
#include "tests/testsupport/measurement_builder.h"
#include "tests/testsupport/reference_sun.h"
#include "tests/testsupport/sample_product.h"
#include "tests/testsupport/spectral_sets.h"

using namespace skarv_test;

namespace {

constexpr int SOLAR_BANDS[] = {BAND_1A, BAND_1B, BAND_2A, BAND_2B, BAND_3, BAND_4};

// The run configuration as the driver leaves it for an earthshine run: bands
// 1a to 4, every calibration switch on, the cross-correlation on.
Config solarConfig() {
  Config config{};
  config.SDR_StartBand = BAND_1A;
  config.SDR_EndBand = BAND_4;
  for (int& s : config.calibrationFilter) s = 1;
  config.xCorrelationFlag = 1;
  for (int& b : config.bandself) b = 1;
  return config;
}

// Wavelength of pixel p of channel c in a spectral set, evaluated here on
// its own as a power sum in double, stored as float.
float wavelengthOf(const double coefficient[4][5], int c, int p) {
  double sum = 0.0, power = 1.0;
  for (int k = 0; k < 5; ++k) {
    sum += coefficient[c][k] * power;
    power *= p;
  }
  return static_cast<float>(sum);
}

// A product read into memory, with the solar spectrum's rows beside it.
struct Solar {
  Level_1_ProductPtr product = newProduct();
  SDR sdr{};
  DetectorRows wavelengths{};
  DegradationParameter parameters{};

  explicit Solar(const ProductDesc& d) {
    EXPECT_EQ(readStatic(buildProduct(d), product.get()), SUCCESS);
  }
  FCD* fcd() { return &product->FCD; }
  FunctionStatus init(const Config& config) {
    return SDR__init(&sdr, &wavelengths, &config, fcd(), &parameters);
  }
};

std::vector<std::string> lines(const LogCapture& log) {
  return joinedFields(log.lines(), {LogField::module, LogField::messageId, LogField::status,
                                    LogField::description});
}

// The numbers of the result block of a fixed-calibration dump.
WavelengthCalibrationResults parseBlock(const std::string& text) {
  WavelengthCalibrationResults r{};
  std::istringstream in(text);
  std::string line;
  auto skipTo = [&](const std::string& caption) {
    while (std::getline(in, line) && line != caption) {
    }
  };
  auto rows = [&](double(*values)[MAX_SHIFT_COEFFICIENTS]) {
    for (int k = 0; k < MAX_SHIFT_COEFFICIENTS && std::getline(in, line); ++k) {
      std::istringstream row(line);
      for (int c = 0; c < 4; ++c) row >> values[c][k];
    }
  };
  skipTo("X-Correlation coefficients");
  rows(r.coefficient);
  skipTo("X-Correlation coefficient errors");
  rows(r.coefficientError);
  skipTo("Spectral Error (standard deviation) ");
  std::getline(in, line);
  std::istringstream errors(line);
  for (double& e : r.spectralError) errors >> e;
  return r;
}

}  // namespace

TEST(SolarSpectrum, IrradianceIsTheReferenceOverTheResponsePixelForPixel) {
  // The preset: reference 1000, response 4, so 250 mW/(m2 nm) at every pixel;
  // in photon units 250 * (wavelength * 5.034036e8).
  struct Case {
    const char* name;
    std::vector<int> off;  // switches cleared
    bool photons;
  } cases[] = {
      {"all on", {}, true},
      {"U off", {CAL_UNIT_CONVERSION}, false},
      {"U on, N off", {CAL_NORMALIZE}, false},
      {"L off", {CAL_LEAKAGE}, false},
      {"F off", {CAL_FIXED}, false},
      {"S off", {CAL_STRAYLIGHT}, false},
      {"I off", {CAL_INTENSITY}, false},
      {"P, A and B off", {CAL_POLARIZATION, CAL_FPA, CAL_BSDF}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    Solar s(calibrationProduct());
    s.sdr.Error1[0][100] = 5;  // cleared over the bands
    s.sdr.PixelFlag[3][7] = 3;
    s.sdr.Irradiance[0][5] = -1;  // pixel 5 of channel 0 lies in no solar band
    s.wavelengths[0][1023] = -2;
    Config config = solarConfig();
    config.xCorrelationFlag = 0;
    for (int sw : k.off) config.calibrationFilter[sw] = 0;
    ASSERT_EQ(s.init(config), SUCCESS);
    for (int b : SOLAR_BANDS) {
      const BandConfDesc& v = preset::BANDS[b];
      for (int p = v.start; p <= v.end; ++p) {
        const float lambda = wavelengthOf(TABLE_SPECTRAL_SET, v.channel, p);
        const float expected =
            k.photons ? static_cast<float>(250.0f * (static_cast<double>(lambda) * 5.034036e8))
                      : 250.0f;
        ASSERT_EQ(s.wavelengths[v.channel][p], lambda) << b << " " << p;
        ASSERT_EQ(s.sdr.Irradiance[v.channel][p], expected) << b << " " << p;
        ASSERT_EQ(s.sdr.Error1[v.channel][p], 0.0f);
        ASSERT_EQ(s.sdr.Error2[v.channel][p], 0.0f);
        ASSERT_EQ(s.sdr.PixelFlag[v.channel][p], 0);
      }
    }
    EXPECT_EQ(s.sdr.Irradiance[0][5], -1.0f);
    EXPECT_EQ(s.wavelengths[0][1023], -2.0f);
    EXPECT_TRUE(log.lines().empty());
  }
}

namespace {

// The sample product read in: its fixed wavelengths and the solar spectrum
// built with the given configuration.
struct SampleSolar : Solar {
  ProductDesc desc;
  explicit SampleSolar(ProductDesc d) : Solar(d), desc(std::move(d)) {}
  float fixedWavelength(int c, int p) const {
    return wavelengthOf(
        desc.fcd.spectral[static_cast<size_t>(desc.fcd.spectralCalibrationIndex)].coefficient, c,
        p);
  }
};

}  // namespace

TEST(SolarSpectrum, CrossCorrelationFindsAndCorrectsTheSamplesShifts) {
  LogCapture log;
  SampleSolar s(sampleProduct(0, 0, 0));
  const Config config = solarConfig();
  ASSERT_EQ(s.init(config), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  // Over the pixels the channel's windows cover (the polynomial of a
  // channel is fitted there; beyond, a cubic extrapolates).
  for (int b : SOLAR_BANDS) {
    const BandConfDesc& v = s.desc.fcd.bcr[b];
    const int c = v.channel;
    const int spanStart = s.desc.fcd.bcr[c == 0 ? BAND_1A : c == 1 ? BAND_2A : b].start;
    const int first = spanStart + START_PIXEL[c][0];
    const int last = spanStart + START_PIXEL[c][NUMBER_OF_WINDOWS[c] - 1] + WINDOW_SIZE[c] - 1;
    for (int p = std::max<int>(v.start, first); p <= std::min<int>(v.end, last); p += 7) {
      const float lambda = s.fixedWavelength(c, p);
      const double pixel = s.fixedWavelength(c, p + 1) - lambda;
      // The sample's features lie SAMPLE_SUN_SHIFT_NM towards longer
      // wavelengths than the fixed calibration says: the corrected
      // wavelengths are lambda - shift, within a tenth of a pixel.
      EXPECT_NEAR(lambda - s.wavelengths[c][p], SAMPLE_SUN_SHIFT_NM[c], 0.1 * pixel)
          << b << " " << p;
    }
    // Irradiance: the reference spectrum as the detector saw it, in photons.
    for (int p = v.start; p <= v.end; p += 7) {
      const float lambda = s.fixedWavelength(c, p);
      const double expected =
          smoothedReferenceSun(lambda - SAMPLE_SUN_SHIFT_NM[c], DETECTOR_FWHM_NM[c]);
      EXPECT_NEAR(s.sdr.Irradiance[c][p] / expected, 1.0, 1e-5) << b << " " << p;
    }
  }
}

TEST(SolarSpectrum, DumpGetsTheResultBlockOnlyWithTheCrossCorrelation) {
  // -w without -k: the block follows what the dump holds; with -k or without
  // -w nothing is written.
  for (auto [calFile, xCorrelation] : {std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}}) {
    SampleSolar s(sampleProduct(0, 0, 0));
    Config config = solarConfig();
    config.calFileFlag = calFile;
    config.xCorrelationFlag = xCorrelation;
    const std::string text = textOf([&](FILE* dump) {
      fputs("earlier dump\n", dump);
      config.FCD_DumpStream = dump;
      ASSERT_EQ(s.init(config), SUCCESS);
    });
    if (!(calFile && xCorrelation)) {
      EXPECT_EQ(text, "earlier dump\n");
      continue;
    }
    // Captions and layout, line by line.
    std::vector<std::string> got;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 23u);
    EXPECT_EQ(got[0], "earlier dump");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "X-Correlation coefficients");
    EXPECT_EQ(got[9], "");
    EXPECT_EQ(got[10], "X-Correlation coefficient errors");
    EXPECT_EQ(got[17], "");
    EXPECT_EQ(got[18], "Spectral Error (standard deviation) ");
    EXPECT_EQ(got[20], "");
    EXPECT_EQ(got[21], "Maximum spectral Error (standard deviation)");
    EXPECT_EQ(got[22], "\t999.000000");
    // The constant terms of the shift polynomials: each channel's shift at
    // its windows, about the sample's shift.
    const WavelengthCalibrationResults r = parseBlock(text);
    for (int c = 0; c < 4; ++c) {
      const float centre = s.fixedWavelength(c, 500);
      EXPECT_NEAR(Spectrum__EvalPolynom_d(centre, r.coefficient[c], 6), SAMPLE_SUN_SHIFT_NM[c],
                  0.01)
          << c;
      EXPECT_GT(r.spectralError[c], 0.0);
      EXPECT_LT(r.spectralError[c], 0.01);
    }
  }
}

TEST(SolarSpectrum, ResultBlockText) {
  WavelengthCalibrationResults r{};
  r.coefficient[0][0] = 0.02;
  r.coefficient[3][1] = -1.5;
  r.coefficientError[1][0] = 0.125;
  r.spectralError[0] = 0.003;
  r.spectralError[2] = 1000;
  const std::string zeros = "\t0.000000e+00";
  std::string expected = "\nX-Correlation coefficients\n";
  expected += "\t2.000000e-02" + zeros + zeros + zeros + "\n";
  expected += zeros + zeros + zeros + "\t-1.500000e+00\n";
  for (int k = 2; k < 6; ++k) expected += zeros + zeros + zeros + zeros + "\n";
  expected += "\nX-Correlation coefficient errors\n";
  expected += zeros + "\t1.250000e-01" + zeros + zeros + "\n";
  for (int k = 1; k < 6; ++k) expected += zeros + zeros + zeros + zeros + "\n";
  expected +=
      "\nSpectral Error (standard deviation) \n\t0.003000\t0.000000\t1000.000000\t0.000000\n";
  expected += "\nMaximum spectral Error (standard deviation)\n\t999.000000\n";
  EXPECT_EQ(textOf([&](FILE* f) { EXPECT_EQ(SDR__Show_XCorr(f, &r), SUCCESS); }), expected);
}

TEST(SolarSpectrum, BandSelectionPlaysNoPart) {
  SampleSolar all(sampleProduct(0, 0, 0)), one(sampleProduct(0, 0, 0));
  Config config = solarConfig();
  ASSERT_EQ(all.init(config), SUCCESS);
  for (int& b : config.bandself) b = 0;
  config.bandself[BAND_3] = 1;
  ASSERT_EQ(one.init(config), SUCCESS);
  EXPECT_EQ(std::memcmp(&all.sdr, &one.sdr, sizeof(SDR)), 0);
  EXPECT_EQ(all.wavelengths, one.wavelengths);
}

TEST(SolarSpectrum, WithoutCrossCorrelationTheWavelengthsAreTheFixedOnes) {
  LogCapture log;
  SampleSolar s(sampleProduct(0, 0, 0));
  Config config = solarConfig();
  config.xCorrelationFlag = 0;
  ASSERT_EQ(s.init(config), SUCCESS);
  for (int b : SOLAR_BANDS) {
    const BandConfDesc& v = s.desc.fcd.bcr[b];
    for (int p = v.start; p <= v.end; ++p)
      ASSERT_EQ(s.wavelengths[v.channel][p], s.fixedWavelength(v.channel, p));
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(SolarSpectrum, Band1bIsShiftedAtItsOwnWavelengths) {
  // On channel 0 a shift that grows with the wavelength, from -0.03 nm at
  // 250 nm to +0.02 nm at 300 nm: every pixel of both bands moves by the
  // channel's polynomial at its own wavelength.
  ProductDesc d = sampleProduct(0, 0, 0);
  setRealisticSunReference(d, [](int c, double lambda) {
    return c == 0 ? -0.03 + 0.05 * (lambda - 250.0) / 50.0 : SAMPLE_SUN_SHIFT_NM[c];
  });
  SampleSolar s(d);
  Config config = solarConfig();
  config.calFileFlag = 1;
  const std::string text = textOf([&](FILE* dump) {
    config.FCD_DumpStream = dump;
    ASSERT_EQ(s.init(config), SUCCESS);
  });
  const WavelengthCalibrationResults r = parseBlock(text);
  EXPECT_NEAR(r.coefficient[0][1], 0.05 / 50.0 * 5000.0, 3 * r.coefficientError[0][1]);
  for (int b : {BAND_1A, BAND_1B}) {
    const BandConfDesc& v = d.fcd.bcr[b];
    for (int p = v.start; p <= v.end; ++p) {
      const float w = s.fixedWavelength(0, p);
      const float expected =
          static_cast<float>(w - Spectrum__EvalPolynom_d(w, r.coefficient[0], 6));
      // The printed coefficients carry seven digits: within two float steps.
      ASSERT_NEAR(s.wavelengths[0][p], expected, 2 * (std::nextafter(w, 1e9f) - w))
          << b << " " << p;
    }
  }
}

TEST(SolarSpectrum, FailedChannelsKeepTheirWavelengthsAndTheRunGoesOn) {
  // Channel 3 without solar features: no window finds a plausible shift.
  // Channel 0 shifted by two pixels except around its first two windows:
  // two windows for two coefficients leave no degrees of freedom, a spectral
  // error of 1000, above the limit. Channels 1 and 2 are corrected.
  ProductDesc d = sampleProduct(0, 0, 0);
  SampleSolar fixed(d);
  const float twoPixels = 2 * (fixed.fixedWavelength(0, 101) - fixed.fixedWavelength(0, 100));
  const float edge = fixed.fixedWavelength(0, d.fcd.bcr[BAND_1A].start + 130);
  setRealisticSunReference(d, [&](int c, double lambda) {
    return c == 0 ? (lambda < edge ? SAMPLE_SUN_SHIFT_NM[0] : twoPixels) : SAMPLE_SUN_SHIFT_NM[c];
  });
  for (int p = 0; p < 1024; ++p)
    d.fcd.sunMeanReference[static_cast<size_t>(3 * 1024 + p)] = 1000.0f;
  LogCapture log;
  SampleSolar s(d);
  Config config = solarConfig();
  config.calFileFlag = 1;
  const std::string text = textOf([&](FILE* dump) {
    config.FCD_DumpStream = dump;
    ASSERT_EQ(s.init(config), SUCCESS);
  });
  // Channel 3: every window rejected, one line; channel 0 fits and adds none.
  EXPECT_EQ(lines(log), std::vector<std::string>{"skarv 1.4__1658 ERROR Cannot calculate Polynom"});
  const WavelengthCalibrationResults r = parseBlock(text);
  EXPECT_EQ(r.spectralError[0], SPECTRAL_ERROR_UNDETERMINED);
  for (int b : SOLAR_BANDS) {
    const BandConfDesc& v = d.fcd.bcr[b];
    const bool kept = v.channel == 0 || v.channel == 3;
    for (int p = v.start; p <= v.end; p += 11) {
      if (kept)
        ASSERT_EQ(s.wavelengths[v.channel][p], s.fixedWavelength(v.channel, p)) << b << " " << p;
      else
        ASSERT_NE(s.wavelengths[v.channel][p], s.fixedWavelength(v.channel, p)) << b << " " << p;
    }
  }
}

TEST(SolarSpectrum, GapBetweenTwoBandsOfAChannelIsFilledForTheCorrelation) {
  // Band 1a ends at pixel 299 and band 1b starts at 320: the measured
  // spectrum of channel 0 runs through the gap, which gets wavelengths and
  // irradiance like the bands, so the cross-correlation finds the shift.
  ProductDesc d = sampleProduct(0, 0, 0);
  d.fcd.bcr[BAND_1A].end = 299;
  d.fcd.bcr[BAND_1B].start = 320;
  LogCapture log;
  SampleSolar s(d);
  ASSERT_EQ(s.init(solarConfig()), SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  for (int p = 300; p < 320; ++p) {
    EXPECT_EQ(s.wavelengths[0][p], s.fixedWavelength(0, p));
    EXPECT_GT(s.sdr.Irradiance[0][p], 0.0f);
  }
  const int p = 600;
  EXPECT_NEAR(s.fixedWavelength(0, p) - s.wavelengths[0][p], SAMPLE_SUN_SHIFT_NM[0], 0.005);
}

namespace {

// Parameters of one time range around the preset's reference date with a
// constant degradation factor on every channel, and an asymmetric azimuth
// correction whose a1 is the same at every wavelength.
DegradationParameter constantParameters(double factor, float a1) {
  DegradationParameter p{};
  DegradationTimeRange r{};
  r.start = UTC{10000, 0};
  r.end = UTC{30000, 0};
  for (int c = 0; c < 4; ++c) {
    r.Lambda_0[c] = 500.0;
    r.columns[c] = 1;
    r.rows[c] = 1;
    r.matrix[c][0][0] = factor;
  }
  r.dimRead = true;
  p.time_range.push_back(r);
  p.JULY_3_1995 = UTC{16619, 0};
  p.file_read = 1;
  p.bsdf_file_read = 1;
  p.azimuth_corr.n = 3;
  const float wavelengths[3] = {200.0f, 500.0f, 900.0f};
  for (int i = 0; i < 3; ++i) {
    p.azimuth_corr.wavelength[i] = wavelengths[i];
    p.azimuth_corr.a1[i] = a1;
  }
  return p;
}

}  // namespace

TEST(SolarSpectrum, DegradationAndAzimuthCorrectTheReferenceInPlace) {
  // The preset dated 03-JUL-1995 00:00:00.000 (day 16619): the mean sun
  // azimuth offset there is 5.5777702. Degradation factor 2 and a1 = 0.1
  // (a0 = c = 0): the reference becomes 1000 / 2 / (1 + 0.1 * 5.5777702).
  ProductDesc d = calibrationProduct();
  d.fcd.sunMeanDateDays = 16619;
  d.fcd.sunMeanDateMilliseconds = 0;
  const float factor = 1.0f + 0.1f * 5.5777702f;
  struct Case {
    int degradation, bsdf;
    float reference;
  } cases[] = {{1, 0, 500.0f}, {0, 1, 1000.0f / factor}, {1, 1, 500.0f / factor}, {0, 0, 1000.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.degradation) + " " + std::to_string(k.bsdf));
    LogCapture log;
    Solar s(d);
    s.parameters = constantParameters(2.0, 0.1f);
    Config config = solarConfig();
    config.xCorrelationFlag = 0;
    config.calibrationFilter[CAL_UNIT_CONVERSION] = 0;
    config.correctDegradationFlag = k.degradation;
    config.correct_BSDF_Flag = k.bsdf;
    ASSERT_EQ(s.init(config), SUCCESS);
    for (int b : SOLAR_BANDS) {
      const BandConfDesc& v = preset::BANDS[b];
      for (int p = v.start; p <= v.end; p += 13) {
        ASSERT_NEAR(s.fcd()->IntensityC.SunMeanReference[v.channel][p], k.reference, 1e-3)
            << b << " " << p;
        ASSERT_NEAR(s.sdr.Irradiance[v.channel][p], k.reference / 4.0f, 1e-3) << b << " " << p;
      }
    }
    // Pixels outside the solar bands keep the reference as it was read.
    EXPECT_EQ(s.fcd()->IntensityC.SunMeanReference[0][0], 1000.0f);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(SolarSpectrum, DegradationThatFailsEndsTheSolarSpectrum) {
  // No time range holds the reference date.
  LogCapture log;
  Solar s(calibrationProduct());
  s.parameters = constantParameters(2.0, 0.0f);
  s.parameters.time_range[0].end = UTC{10001, 0};
  Config config = solarConfig();
  config.correctDegradationFlag = 1;
  EXPECT_EQ(s.init(config), FATAL);
  const std::vector<std::string> got = lines(log);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "SDR 5.3__430 FATAL Error while correcting mean sun degradation");
  EXPECT_EQ(joinedFields(log.lines(), {LogField::system}).back(), "EXTRACT_DATA");
}

TEST(SolarSpectrum, CorrectionOnlyAfterASuccessfulFitWithinTheMaximumError) {
  struct Case {
    FunctionStatus status;
    double spectralError;
    bool applies;
  } cases[] = {{SUCCESS, 999.0, true},   {SUCCESS, 999.5, false}, {SUCCESS, 0.001, true},
               {SUCCESS, 1000.0, false}, {SUCCESS, NAN, false},   {ERROR, 0.001, false},
               {FATAL, 0.001, false},    {WARNING, 0.001, false}};
  for (const Case& c : cases)
    EXPECT_EQ(SDR__appliesWavelengthCorrection(c.status, c.spectralError), c.applies)
        << c.status << " " << c.spectralError;
}
