// Test builder of Level 1 product files: an in-memory description turned into
// a complete big-endian product, with the file structure computed from what is
// written, and tools to damage the result.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/text.h"
#include "support/version.h"
#include "tests/testsupport/be_encoder.h"
#include "tests/testsupport/product_layout.h"

namespace skarv_test {

// The program's version as a product stores it (five bytes, blank-padded):
// what builder products carry unless a test sets another version.
inline std::string programVersionField() { return strfmt("%-5.5s", SKARV_VERSION); }

struct TimeCorDesc {
  uint32_t orbitNumber = 0, days = 0, milliseconds = 0, sbt = 0, sbtPeriod = 0;
};

struct StateVectorDesc {
  uint32_t days = 0, milliseconds = 0, orbitNumber = 0;
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
};

// The two sub-records that other records (the data-set header) hold too.
void writeTimeCor(BeWriter& w, const TimeCorDesc& tc);
void writeStateVector(BeWriter& w, const StateVectorDesc& sv);

struct PropagatorStateDesc {
  StateVectorDesc stateVector;
  double att[3] = {0, 0, 0};
  double datt[3] = {0, 0, 0};
  int32_t iatt = 0, statusInit = 0;
  double rtime = 0;
  double xm[6] = {0, 0, 0, 0, 0, 0};
};

struct SpecificHeaderDesc {
  std::vector<std::string> references;                  // each written as 38 characters
  std::string softwareVersion = programVersionField();  // written as 5 bytes (zero-padded)
  std::string keyDataVersion = "00000";
  int16_t productFormatVersion = 1;
  TimeCorDesc timeCor;
  int16_t pmdEntry = 0, subsetCounterEntry = 0, integrationStatusEntry = 0, peltierEntry = 0,
          instrStatus2Entry = 0;
  float engConversion[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  PropagatorStateDesc propagator;
};

struct BandConfDesc {
  int16_t channel = 0, start = 0, end = 0;
};
struct GhostDesc {
  int16_t symmetry = 0, centre = 0;
  float defocusing = 0, energy = 0;
};
struct LeakageDesc {
  float arrayNoise = 0;
  float pmdOffset[3] = {0, 0, 0};
  float pmdNoise = 0;
  std::vector<float> darkCurrent = std::vector<float>(4096);  // channel * 1024 + pixel
};
struct HotPixelDesc {
  int16_t record = 0, array = 0, pixel = 0;
};
struct SpectralDesc {
  double coefficient[4][5] = {};  // per channel, lowest power first
  double spectralError[4] = {};
};
struct KeyDataL1Desc {
  std::vector<float> etaOmega = std::vector<float>(1024);
  std::vector<float> radianceResponse = std::vector<float>(1024);
};

// Per-pixel arrays are 4096 floats, channel * 1024 + pixel.
struct FixedCalibrationDesc {
  uint16_t detectorConfFlags = 0;
  BandConfDesc bcr[10];
  std::vector<float> keyDataBudget = std::vector<float>(56);  // kind * 8 + channel * 2 + half
  std::vector<float> responseF2SMDep = std::vector<float>(4096);
  float bsdfCoefficient[3] = {0, 0, 0};
  float bsdfPolynomial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float uniformLevel[4] = {0, 0, 0, 0};
  GhostDesc ghost[4][2];
  int16_t triangleConvolutionWidth = 0;
  float fpaScaleFactor[5] = {0, 0, 0, 0, 0};
  int16_t coefficientsUsed = 0;
  std::vector<float> filterCoefficient = std::vector<float>(100);
  std::vector<LeakageDesc> leakage;
  std::vector<float> pixelGain = std::vector<float>(4096);
  std::vector<HotPixelDesc> hotPixels;
  std::vector<SpectralDesc> spectral;
  int16_t spectralCalibrationIndex = 0;
  std::vector<float> instrumentResponse = std::vector<float>(4096);
  std::vector<float> sunMeanReference = std::vector<float>(4096);
  std::vector<float> sunMeanReferenceError = std::vector<float>(4096);
  float sunMeanPmdValue[3] = {0, 0, 0};
  float sunMeanPmdWavelength[3] = {0, 0, 0};
  uint32_t sunMeanDateDays = 0, sunMeanDateMilliseconds = 0;
  std::vector<KeyDataL1Desc> keyData;
};

// A region of equal-sized records (the measurement regions and the band data
// blocks): its count is records.size(); its record size is recordSize, or the
// size of the first record when recordSize is 0. Records are encoded by the
// caller (or by the region encoders that extend this builder).
struct RegionDesc {
  int32_t recordSize = 0;
  std::vector<Bytes> records;
};

struct ProductDesc {
  std::string pir = std::string(38, ' ');  // written as 38 characters
  SpecificHeaderDesc sph;
  FixedCalibrationDesc fcd;
  RegionDesc pcd, scd, mcd;
  std::array<RegionDesc, 10> bands;  // ScienceData_e order
  int16_t spareCount = 0;
  int32_t spareSize = 0;
};

// Where each record of a built product starts (absolute file offsets).
struct ProductPositions {
  size_t sph1 = 0, references = 0, versions = 0, timeCor = 0, entryPoints = 0, engConversion = 0,
         propagator = 0;
  size_t fcd = 0, bcr = 0, keyDataError = 0, bsdf = 0, straylight = 0, fpa = 0, nleak = 0;
  std::vector<size_t> leakage;
  size_t fixedC = 0, nhot = 0;
  std::vector<size_t> hotPixels;
  size_t nspec = 0;
  std::vector<size_t> spectral;
  size_t spectralIndex = 0, intensity = 0, nang = 0;
  std::vector<size_t> keyData;
  size_t pcd = 0, scd = 0, mcd = 0;
  std::array<size_t, 10> bands{};
  size_t end = 0;
  size_t sph1Size = 0, fcdSize = 0;
};

struct BuiltProduct {
  Bytes bytes;
  ProductPositions at;

  // Damage: cut the file at `length` bytes; overwrite a field at a file offset.
  void truncate(size_t length);
  void setI16(size_t offset, int16_t v);
  void setU16(size_t offset, uint16_t v);
  void setI32(size_t offset, int32_t v);
  void setU32(size_t offset, uint32_t v);
  void setF32(size_t offset, float v);
  void setF64(size_t offset, double v);
  void setText(size_t offset, const std::string& text);  // raw characters, no terminator

  // A temporary file holding the bytes, positioned at offset 0 (fclose it).
  FILE* openStream() const;
  // Writes the bytes to `path`; false when the file cannot be written.
  bool writeFile(const std::string& path) const;
};

BuiltProduct buildProduct(const ProductDesc& desc);

// The small product of the tests: every field set to a distinct, exactly
// representable value (see the definition for the patterns), two references,
// three leakage sets, two hot pixels, two spectral sets, two key-data sets,
// no measurement records.
ProductDesc smallProduct();

}  // namespace skarv_test
