// The test builder itself: its bytes checked against hand-encoded values, the
// file structure it computes, and its damage tools.
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/testsupport/product_builder.h"

namespace skarv_test {
namespace {

namespace L = layout;

// Builds products in memory and compares chosen byte ranges with big-endian values worked out by
// hand. The offsets in `at` say where a region starts, so the tests check both that those offsets
// add up and that the right bytes lie there. The helper copies n bytes from an offset without a
// range check, so at + n must not pass the end of the product. The last test overwrites and
// truncates a product, then reads it back through a stream.
Bytes slice(const BuiltProduct& p, size_t at, size_t n) {
  return Bytes(p.bytes.begin() + at, p.bytes.begin() + at + n);
}

TEST(ProductBuilder, WritesBigEndianFieldsAtTheirOffsets) {
  BuiltProduct p = buildProduct(smallProduct());
  // SPH1 of two references: 216 + 76 = 292 bytes; FCD of 3 leakage sets, 2 hot
  // pixels, 2 spectral sets, 2 key-data sets: 82828 + 49212 + 12 + 384 + 16384.
  EXPECT_EQ(p.at.sph1, 134u);
  EXPECT_EQ(p.at.fcd, 134u + 292u);
  EXPECT_EQ(p.at.fcdSize, 148820u);
  EXPECT_EQ(p.bytes.size(), 134u + 292u + 148820u);
  EXPECT_EQ(p.at.end, p.bytes.size());
  EXPECT_EQ(slice(p, 0, 5), (Bytes{'T', 'Y', 'S', 'K', 'V'}));
  // An entry is a 2-byte count followed by a 4-byte size: one header region of 0x124 = 292 bytes.
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_HEADER), 6),
            (Bytes{0x00, 0x01, 0x00, 0x00, 0x01, 0x24}));
  // 0x00024554 is 148820, the size computed above, so the written entry and `at` agree.
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_FCD), 6), (Bytes{0x00, 0x01, 0x00, 0x02, 0x45, 0x54}));
  // The small product has no records here, which leaves both count and size at zero.
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_PCD), 6), (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slice(p, 134, 2), (Bytes{0x00, 0x02}));
  EXPECT_EQ(slice(p, p.at.versions, 5), (Bytes{'2', '.', '2', '1', ' '}));
  // Orbit number 12345 = 0x3039; SBT period 3906250 = 0x003B9ACA.
  EXPECT_EQ(slice(p, p.at.timeCor, 4), (Bytes{0x00, 0x00, 0x30, 0x39}));
  EXPECT_EQ(slice(p, p.at.timeCor + 16, 4), (Bytes{0x00, 0x3B, 0x9A, 0xCA}));
  // First conversion factor 1.5f = 0x3FC00000; ATT[0] = 0.125 = 0x3FC0000000000000.
  EXPECT_EQ(slice(p, p.at.engConversion, 4), (Bytes{0x3F, 0xC0, 0x00, 0x00}));
  EXPECT_EQ(slice(p, p.at.propagator + L::PROPAGATOR_ATT, 8),
            (Bytes{0x3F, 0xC0, 0, 0, 0, 0, 0, 0}));
  // IATT -7 = 0xFFFFFFF9.
  EXPECT_EQ(slice(p, p.at.propagator + 84, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xF9}));
  EXPECT_EQ(slice(p, p.at.fcd, 2), (Bytes{0x01, 0x06}));
  EXPECT_EQ(p.at.bsdf, p.at.fcd + L::FCD_BSDF);
  EXPECT_EQ(slice(p, p.at.bsdf, 4), (Bytes{0x3F, 0x00, 0x00, 0x00}));
  EXPECT_EQ(p.at.nleak, p.at.fcd + L::FCD_NLEAK);
  EXPECT_EQ(slice(p, p.at.nleak, 2), (Bytes{0x00, 0x03}));
  // The fixed part follows the 2-byte leakage count and its three records, so it moves when their
  // number changes.
  EXPECT_EQ(p.at.fixedC, p.at.nleak + 2 + 3 * L::LEAKAGE_SIZE);
  // Hot pixel 1: record -4 = 0xFFFC.
  EXPECT_EQ(slice(p, p.at.hotPixels[1], 2), (Bytes{0xFF, 0xFC}));
  EXPECT_EQ(p.at.intensity, p.at.spectralIndex + 2);
  // Date 18262 days = 0x00004756.
  EXPECT_EQ(slice(p, p.at.intensity + L::INTENSITY_DATE, 4), (Bytes{0x00, 0x00, 0x47, 0x56}));
}

TEST(ProductBuilder, CountsAndSizesTheRegionsItWrites) {
  ProductDesc d = smallProduct();
  d.pcd.records = {Bytes(10, 1), Bytes(10, 2)};
  d.mcd.recordSize = 7;  // no records: the size is written, the count is 0
  // Three records of 5 bytes in one band, with the bands before it left empty.
  d.bands[3].records = {Bytes(5, 3), Bytes(5, 4), Bytes(5, 5)};
  BuiltProduct p = buildProduct(d);
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_PCD), 6), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x0A}));
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_MCD), 6), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x07}));
  EXPECT_EQ(slice(p, L::fsr1CountPos(L::FSR1_BAND0 + 3), 6),
            (Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x05}));
  EXPECT_EQ(p.at.pcd, p.at.fcd + p.at.fcdSize);
  // Two records of 10 bytes lie between the two offsets.
  EXPECT_EQ(p.at.scd, p.at.pcd + 20);
  // A record size alone takes up no space: with nothing in SCD or MCD, both offsets and that of
  // band 3 coincide.
  EXPECT_EQ(p.at.mcd, p.at.scd);
  EXPECT_EQ(p.at.bands[3], p.at.mcd);
  EXPECT_EQ(p.at.bands[4], p.at.bands[3] + 15);
  // The second record is filled with 2, so its first byte shows that the records lie back to back.
  EXPECT_EQ(p.bytes[p.at.pcd + 10], 2);
  EXPECT_EQ(p.at.end, p.bytes.size());
}

TEST(ProductBuilder, DamagesAProduct) {
  BuiltProduct p = buildProduct(smallProduct());
  // The five writes join without a gap: 2 bytes at 100, 4 at 102, 4 at 106, 8 at 110 and 2 at 118.
  // One slice of 20 bytes therefore covers them all, and a setter of the wrong width would disturb
  // its neighbour.
  p.setI16(100, -2);
  p.setI32(102, -2);
  p.setF32(106, -2.0f);
  p.setF64(110, 1.0);
  p.setText(118, "AB");
  EXPECT_EQ(slice(p, 100, 20), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xC0, 0x00, 0x00, 0x00,
                                      0x3F, 0xF0, 0,    0,    0,    0,    0,    0,    'A',  'B'}));
  p.truncate(135);
  EXPECT_EQ(p.bytes.size(), 135u);
  // After the cut the last valid index is 134. A 2-byte write there also needs 135, so it must
  // throw rather than grow the product.
  EXPECT_THROW(p.setI16(134, 1), std::out_of_range);
  FILE* stream = p.openStream();
  ASSERT_NE(stream, nullptr);
  // Larger than the product, so that the short count of 135 shows where the stream ends.
  unsigned char buffer[200];
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, stream), 135u);
  fclose(stream);
}

}  // namespace
}  // namespace skarv_test
