// Test builder of the Level 0 records: the product headers, the record
// number, the file record and the internal package header little-endian, the
// data-set header and the sun reference record big-endian, each described
// field by field and encoded at the offsets of the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/testsupport/be_encoder.h"
#include "tests/testsupport/le_encoder.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test {

namespace layout0 {
constexpr size_t MPH_SIZE = 176;
constexpr size_t MPH_PRODUCT_TIME = 19;
constexpr size_t MPH_FIELD_6 = 44;
constexpr size_t MPH_FIELD_7 = 46;
constexpr size_t MPH_CORRELATION_TIME = 84;
constexpr size_t MPH_SBT = 108;
constexpr size_t MPH_SBT_PERIOD = 112;
constexpr size_t MPH_FIELD_16 = 116;
constexpr size_t MPH_STATE_VECTOR_TIME = 128;
constexpr size_t MPH_POSITION = 152;
constexpr size_t MPH_VELOCITY = 164;
constexpr size_t TIME_TEXT_SIZE = 24;
constexpr size_t SPH_SIZE = 304;
constexpr size_t SPH_FIELD_5 = 282;
constexpr size_t SPH_FIELD_6 = 283;
constexpr size_t DSR_REC_NO_SIZE = 4;
constexpr size_t SCIENCE_DATA_SIZE = 8000;
constexpr size_t FILE_REC_SIZE = MPH_SIZE + SPH_SIZE + DSR_REC_NO_SIZE + SCIENCE_DATA_SIZE;
constexpr size_t PCK_HEADER_SIZE = 64;
constexpr size_t PCK_MPH_PART = 0;
constexpr size_t PCK_SPH_PART = 34;
constexpr size_t PCK_SPARE = 55;
constexpr size_t PCK_DAYS = 56;
constexpr size_t PCK_MILLISECONDS = 60;
constexpr size_t SDH_FIXED_SIZE = 70;
constexpr size_t SDH_NREF = 5;
constexpr size_t SDH_REFERENCES = 7;
constexpr size_t SUN_REFERENCE_SIZE = 16384;
}  // namespace layout0

// Bytes the header carries without interpreting them hold `fill`.
struct MphDesc {
  std::string productTime = "01-JAN-2000 12:00:00.000";  // 24 characters each
  std::string field6 = "M6";                             // 2
  std::string field7 = "FIELD-7-IDENTIFICATION-X";       // 24
  std::string correlationTime = "02-FEB-2001 01:02:03.004";
  uint32_t sbt = 0, sbtPeriod = 0;
  std::string field16 = "FIELD-16";  // 8
  std::string stateVectorTime = "03-MAR-2002 23:59:59.999";
  int32_t position[3] = {0, 0, 0};  // units of 0.00001
  int32_t velocity[3] = {0, 0, 0};  // units of 0.00000001
  uint8_t fill = 0;
};
Bytes encodeMph(const MphDesc& d);

struct SphDesc {
  char field5 = '5';
  std::string field6 = "SPH-FIELD-6-TWENTY-C";  // 20 characters
  uint8_t fill = 0;
};
Bytes encodeSph(const SphDesc& d);

Bytes encodeDsrRecNo(int32_t number);

// The science data record is 8000 bytes.
Bytes encodeFileRec(const MphDesc& mph, const SphDesc& sph, int32_t number,
                    const Bytes& scienceData);

struct PckHeaderDesc {
  std::string mphPart = std::string(34, 'M');  // 34 characters
  std::string sphPart = std::string(21, 'S');  // 21
  char spare = ' ';
  uint32_t days = 0, milliseconds = 0;
};
Bytes encodePckHeader(const PckHeaderDesc& d);

struct SdhDesc {
  std::string dataSetType = "DSTYP";      // 5 characters
  std::vector<std::string> references;    // each 38 characters
  std::string softwareVersion = "2.21 ";  // 5
  TimeCorDesc timeCor;
  StateVectorDesc stateVector;
  int16_t nraw = 0;
};
Bytes encodeSdh(const SdhDesc& d);

// 4096 values, channel * 1024 + pixel.
Bytes encodeSunReference(const std::vector<float>& values);

}  // namespace skarv_test
