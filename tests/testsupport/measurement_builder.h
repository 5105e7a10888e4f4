// Test builder of the measurement part of a Level 1 product: the earthshine,
// sun and moon records and the ten band data blocks, described field by field
// and encoded big-endian into the regions of a ProductDesc.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/testsupport/product_builder.h"

namespace skarv_test {

// Record sizes as the format fixes them.
constexpr size_t PCD_RECORD_SIZE = 737;
constexpr size_t SMCD_RECORD_SIZE = 512;
constexpr size_t BAND_RECORD_HEADER = 8;
// Offsets inside a record, for damaging built products.
constexpr size_t PCD_GEOLOCATION = 0;
constexpr size_t PCD_SUN_GLINT = 112;
constexpr size_t PCD_CORNER_COORD = 113;
constexpr size_t PCD_FACTORS = 153;
constexpr size_t PCD_POLARIZATION = 165;
constexpr size_t PCD_TAIL = 265;
constexpr size_t SMCD_TAIL = 40;
constexpr size_t TAIL_AUXILIARY = 56;
constexpr size_t TAIL_SCIENCE_INDEX = 452;

// The quantities that the auxiliary words carry; they are placed at the entry
// points of the specific product header when a record is encoded. Words not
// addressed by an entry point hold `fill`.
struct AuxiliaryDesc {
  uint16_t subsetCounter = 0;
  uint16_t pmd[3][16] = {};     // PMD k, readout i
  uint16_t pmdFourth[16] = {};  // the unused fourth word of each readout group (inside the block)
  uint16_t integrationStatus = 0;
  uint16_t peltier[4] = {0, 0, 0, 0};
  uint16_t instrStatus2 = 0;
  uint16_t fill = 0;
};

struct TailDesc {
  std::array<uint8_t, 34> mph{};
  std::array<uint8_t, 22> sph{};
  AuxiliaryDesc aux;
  std::array<int16_t, 10> scienceDataIndex{};  // -1: band absent
};

struct GeolocationDesc {
  uint32_t days = 0, milliseconds = 0;
  float northSun[3][2] = {};  // each point zenith, azimuth
  float northLoS[3][2] = {};
  float spacecraftSun[3][2] = {};
  float spacecraftLoS[3][2] = {};
  float satelliteHeight = 0, earthRadius = 0;
  uint8_t sunGlint = 0;
  float corner[5][2] = {};  // latitude, longitude; the fifth is the centre
};

struct PolarizationDesc {
  float coefficient[8] = {}, wavelength[8] = {}, error[8] = {};
  float chi = 0;
};

struct PcdDesc {
  GeolocationDesc geo;
  float factor[2] = {0, 0};
  int16_t spectralIndex = 0, leakageIndex = 0;
  PolarizationDesc pol;
  TailDesc tail;
};

struct SmcdDesc {
  uint32_t days = 0, milliseconds = 0;
  float sunZenith = 0, sunAzimuth = 0, secondZenith = 0, secondAzimuth = 0;
  float meanSunReference = 0;
  float factor[2] = {0, 0};
  int16_t spectralIndex = 0, leakageIndex = 0;
  TailDesc tail;
};

struct BandRecordDesc {
  int16_t qualityFlag = 0, keyDataIndex = 0, calibrationIndex = 0;
  uint16_t integrationTime = 0;  // units of 0.09375 s
  std::vector<uint16_t> counts;  // one per pixel of the band
};

struct MeasurementSet {
  std::vector<PcdDesc> pcd;
  std::vector<SmcdDesc> scd, mcd;
  std::array<std::vector<BandRecordDesc>, 10> bands;
  // Record sizes written to the file structure; 0 takes the format's size.
  int32_t bandRecordSize[10] = {};
};

Bytes encodePcd(const PcdDesc& d, const SpecificHeaderDesc& sph);
Bytes encodeSmcd(const SmcdDesc& d, const SpecificHeaderDesc& sph);
// `size` bytes (at least the record's own length), the rest zero.
Bytes encodeBandRecord(const BandRecordDesc& d, size_t size);

// Encodes the set into the product's PCD, SCD and MCD regions and its ten
// band blocks, with the auxiliary words placed at the header's entry points.
void addMeasurements(ProductDesc& product, const MeasurementSet& set);

// Pixel count of band b in the product's band configuration.
int bandPixels(const ProductDesc& product, int band);

// The known counts of the sample: count of pixel p (0-based within the band)
// in band data record r of band b.
inline uint16_t sampleCount(int band, int pixel, int record) {
  return static_cast<uint16_t>(1000 * (band + 1) + pixel + 3 * record);
}

// Days since 1950-01-01 of 15 January 2003, the sample's orbit day.
constexpr uint32_t SAMPLE_DAY = 19372;
// Earthshine ground pixels start at 10:00:00.000 and follow each other every
// 1.5 s; sun measurements start at 09:00:00.000 and moon measurements at
// 08:00:00.000, 60 s apart.
constexpr uint32_t SAMPLE_EARTH_START_MS = 36000000;
constexpr uint32_t SAMPLE_SUN_START_MS = 32400000;
constexpr uint32_t SAMPLE_MOON_START_MS = 28800000;

// Realistic measurements for a product description (its header's entry
// points and band configuration): nEarth ground pixels cycling through the
// four kinds (east, centre, west, back scan), nSun sun and nMoon moon
// measurements; every band present; band data records in the order earthshine,
// sun, moon, each measurement's index being its number in that order; counts
// from sampleCount. See the definition for the other patterns.
MeasurementSet sampleMeasurements(const ProductDesc& product, int nEarth, int nSun, int nMoon);

}  // namespace skarv_test
