// Band data records: the converting readers, the host-order reader and the
// dumps.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "product/band_data.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/be_encoder.h"
#include "tests/testsupport/measurement_builder.h"

using namespace skarv_test;

namespace {

// Runs the record readers and the dumps on short byte lists put into temporary files, so that the
// expected fields can be read straight off the bytes. A record is eight header bytes (quality
// flag, key-data index, calibration index and integration time, two bytes apiece) followed by two
// bytes per pixel. The readers fill a pixel buffer that the caller supplies, and the stream
// position and captured log lines show how far a read got. Streams returned by the helper are
// closed by the caller.
FILE* streamOf(const Bytes& bytes) { return tempStream(bytes.data(), bytes.size()); }

}  // namespace

TEST(BandData, HeaderIndicesSwapPlaces) {
  const Bytes bytes = {0x00, 0x02, 0x00, 0x07, 0x00, 0x05, 0x00, 0x40, 0x12, 0x34, 0xFF, 0xFF};
  FILE* f = streamOf(bytes);
  uint16_t counts[2] = {0, 0};
  BDR bdr{};
  // Record size 12 is the 8-byte header plus two counts of 2 bytes. The final 1 asks for
  // conversion from big-endian, so 0x12 0x34 becomes 0x1234 on any host.
  ASSERT_EQ(BDR__read(&bdr, f, 12, counts, 2, 1), SUCCESS);
  EXPECT_EQ(bdr.QualityFlag, 2);
  EXPECT_EQ(bdr.CalibrationIndex, 5);
  EXPECT_EQ(bdr.KeyDataCalibrationIndex, 7);
  EXPECT_EQ(bdr.IntegrationTime, 64);  // 6 s
  EXPECT_EQ(counts[0], 0x1234);
  EXPECT_EQ(counts[1], 65535);
  EXPECT_EQ(ftello(f), 12);
  fclose(f);
}

TEST(BandData, OnePixelBandReadsTenBytes) {
  // Two bytes longer than the record: one pixel needs 8 + 2 = 10, so 0xAA 0xBB must stay unread.
  const Bytes bytes = {0, 1, 0, 2, 0, 3, 0, 16, 0x01, 0x00, 0xAA, 0xBB};
  FILE* f = streamOf(bytes);
  uint16_t count = 0;
  Science science{};
  // Counts are stored through Data, which must point to room for the requested pixels before the
  // call.
  science.Data = &count;
  ASSERT_EQ(Science__read(&science, f, 1, 1), SUCCESS);
  EXPECT_EQ(ftello(f), 10);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(science.QualityFlag, 1);
  EXPECT_EQ(science.KeyDataCalibrationIndex, 2);
  EXPECT_EQ(science.CalibrationIndex, 3);
  EXPECT_EQ(science.IntegrationTime, 16);
  fclose(f);
}

TEST(BandData, CutAfterHeaderFailsAndKeepsTheRecord) {
  const Bytes bytes = {0, 1, 0, 2, 0, 3, 0, 16, 0x00, 0x05, 0x00};  // 3 of 6 count bytes
  FILE* f = streamOf(bytes);
  LogCapture log;
  uint16_t counts[3] = {0, 0, 0};
  // The nines occur nowhere in the file's header, so a header copied out before the counts were
  // complete would show below.
  BDR bdr{9, 9, 9, 9};
  EXPECT_EQ(BDR__read(&bdr, f, 14, counts, 3, 1), FATAL);
  // The inner reader reports first, with the 8 + 3 = 11 bytes it got, and BDR__read adds its own
  // line after it.
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{"5.1__139 Can't read Science Data record, #read bytes: 11",
                                      "5.1__85 Can't read Science record from Level 1 Product"}));
  EXPECT_EQ(bdr.QualityFlag, 9);
  EXPECT_EQ(bdr.CalibrationIndex, 9);
  EXPECT_EQ(bdr.KeyDataCalibrationIndex, 9);
  EXPECT_EQ(bdr.IntegrationTime, 9);
  fclose(f);
}

TEST(BandData, NullBufferIsAnAllocationFailure) {
  FILE* f = streamOf({0, 1, 0, 2, 0, 3, 0, 16, 0, 1});
  LogCapture log;
  BDR bdr{};
  EXPECT_EQ(BDR__read(&bdr, f, 10, nullptr, 1, 1), FATAL);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"5.1__77 Can't allocate memory Band Data"});
  // The missing buffer is noticed before anything is read, although a complete record is waiting.
  EXPECT_EQ(ftello(f), 0);
  fclose(f);
}

TEST(BandData, BuilderBlocksWithLargerRecordSize) {
  // Records of Blind 1a (5 pixels) padded to 20 bytes: the padding only moves
  // the start of the next record.
  ProductDesc desc = smallProduct();
  MeasurementSet set = sampleMeasurements(desc, 3, 0, 0);
  set.bandRecordSize[6] = 20;
  addMeasurements(desc, set);
  const BuiltProduct product = buildProduct(desc);
  FILE* f = product.openStream();
  for (int r = 0; r < 3; ++r) {
    // A read ends after 8 + 5 * 2 = 18 bytes, not 20. Without this seek the next read would take
    // the two padding bytes for the start of a header.
    ASSERT_EQ(fseeko(f, static_cast<off_t>(product.at.bands[6] + 20 * r), SEEK_SET), 0);
    uint16_t counts[5];
    BDR bdr{};
    ASSERT_EQ(BDR__read(&bdr, f, 20, counts, 5, 1), SUCCESS);
    EXPECT_EQ(ftello(f), static_cast<off_t>(product.at.bands[6] + 20 * r + 18));
    EXPECT_EQ(bdr.IntegrationTime, 16);
    // Record and pixel both shift the value: pixel 4 of record 2 holds 7000 + 4 + 6 = 7010.
    for (int p = 0; p < 5; ++p) EXPECT_EQ(counts[p], 7000 + p + 3 * r);
  }
  fclose(f);
}

TEST(BandData, WithoutConversionCountsStayInFileOrder) {
  FILE* f = streamOf({0, 1, 0, 2, 0, 3, 0, 16, 0x12, 0x34});
  uint16_t count = 0;
  Science science{};
  science.Data = &count;
  ASSERT_EQ(Science__read(&science, f, 1, 0), SUCCESS);
  // Compared byte by byte because the value of the unconverted uint16_t depends on the host.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&count);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  fclose(f);
}

TEST(BandData, BandReadTakesHostOrder) {
  // The fields as they lie in memory on this host, written out unchanged.
  const uint16_t host[6] = {2, 7, 5, 64, 0xFFFF, 300};
  Bytes bytes(sizeof host);
  memcpy(bytes.data(), host, sizeof host);
  FILE* f = streamOf(bytes);
  float values[2] = {0, 0};
  Band band{};
  band.Data = values;
  ASSERT_EQ(Band__read(&band, f, 2), SUCCESS);
  EXPECT_EQ(band.QualityFlag, 2);
  EXPECT_EQ(band.KeyDataCalibrationIndex, 7);
  EXPECT_EQ(band.CalibrationIndex, 5);
  EXPECT_EQ(band.IntegrationTime, 64.0f);  // raw, not scaled
  // Counts are widened to float as unsigned numbers, so 0xFFFF gives 65535 and not -1.
  EXPECT_EQ(values[0], 65535.0f);
  EXPECT_EQ(values[1], 300.0f);
  fclose(f);

  LogCapture log;
  // Nine bytes are the whole header and one of the four count bytes.
  f = streamOf(Bytes(bytes.begin(), bytes.begin() + 9));
  EXPECT_EQ(Band__read(&band, f, 2), FATAL);
  EXPECT_EQ(linesOf(log),
            std::vector<std::string>{"4.2__2495 Can't read Band data record, #read bytes: 9"});
  fclose(f);
}

TEST(BandData, Dumps) {
  uint16_t counts[3] = {0xFFFF, 10, 0};
  const Science science{2, 5, 7, 64, counts};
  // Counts appear in hexadecimal without padding, so 10 prints as a. The return value is the
  // number of pixels.
  EXPECT_EQ(textOf([&](FILE* f) { EXPECT_EQ(Science__show(&science, f, 3), 3); }),
            "\n*** Science Data\n\n"
            "Quality Flag               : 2\n"
            "KeyDataCalibration Index : 7\n"
            "Calibration Index          : 5\n"
            "IntegrationTime            : 64\n"
            "\nIndex Data\n"
            "  0 ffff\n  1 a\n  2 0\n");
  float values[2] = {65535.0f, 1.5f};
  const Band band{2, 5, 7, 6.0f, values};
  // Here the calibration index comes before the key-data index, the reverse of the Science dump,
  // and values print as decimals.
  EXPECT_EQ(textOf([&](FILE* f) { EXPECT_EQ(Band__Show(&band, f, 2), 2); }),
            "\n*** Band Data\n\n"
            "Quality Flag               : 2\n"
            "Calibration Index          : 5\n"
            "KeyDataCalibration Index : 7\n"
            "IntegrationTime            : 6.000000\n"
            "\nIndex data:\n"
            "   0 65535.000000\n   1 1.500000\n");
}
