// The reading cursor of the record readers: fields read in order with their
// bytes counted, a short field or a failed sub-record failing the cursor for
// good, the fields kept as the file holds them, and the reader's line when a
// record is not complete.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "product/read_cursor.h"
#include "tests/common/log_capture.h"

using namespace skarv_test;
using product_io::ReadCursor;

namespace {

// A stream holding the given bytes, positioned at its start.
struct ByteStream {
  FILE* stream = std::tmpfile();
  explicit ByteStream(const std::vector<uint8_t>& bytes) {
    if (stream == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
  }
  ~ByteStream() {
    if (stream) std::fclose(stream);
  }
};

std::vector<uint8_t> countingBytes(int n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 + i);
  return bytes;
}

// Sub-record readers for the tests: one that takes four bytes and succeeds,
// one that fails without reading; both note the convert flag they were given.
int convertSeen = -1;
struct Four {
  uint8_t bytes[4];
};
FunctionStatus readFour(Four* r, FILE* stream, int convert) {
  convertSeen = convert;
  return std::fread(r->bytes, 1, 4, stream) == 4 ? SUCCESS : FATAL;
}
FunctionStatus failWithoutReading(Four*, FILE*, int convert) {
  convertSeen = convert;
  return ERROR;
}

}  // namespace

// Fields of 2, 4 and 3 bytes (9 in all) from a stream cut after k bytes: the
// count is what arrived, the position is where the reads stopped, the bytes
// beyond the cut stay as they were, and only the whole record is complete.
TEST(ReadCursor, ShortStreamCountsWhatArrived) {
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    ByteStream in(countingBytes(k));
    ASSERT_NE(in.stream, nullptr);
    uint8_t a[2], b[4], c[3];
    std::memset(a, 0xEE, sizeof a);
    std::memset(b, 0xEE, sizeof b);
    std::memset(c, 0xEE, sizeof c);
    ReadCursor cursor(in.stream, 1);
    cursor.read(a).read(b).read(c);
    const int arrived = k < 9 ? k : 9;
    EXPECT_EQ(cursor.bytesRead(), arrived);
    EXPECT_EQ(cursor.ok(), k >= 9);
    EXPECT_EQ(cursor.complete(9), k >= 9);
    EXPECT_FALSE(cursor.complete(8));
    EXPECT_EQ(std::ftell(in.stream), arrived);
    // Byte i of the file, or the fill where the file ended before it.
    auto expected = [&](int i) { return i < k ? static_cast<uint8_t>(0x10 + i) : uint8_t{0xEE}; };
    for (int i = 0; i < 2; ++i) EXPECT_EQ(a[i], expected(i));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], expected(2 + i));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c[i], expected(6 + i));
  }
}

TEST(ReadCursor, FieldsKeepTheFileBytesAndTheCursorCarriesTheFlag) {
  ByteStream in({0x12, 0x34, 0x00, 0x00, 0x00, 0x07});
  ASSERT_NE(in.stream, nullptr);
  int16_t small = 0;
  int32_t large = 0;
  ReadCursor cursor(in.stream, 1);
  cursor.read(small).read(large);
  ASSERT_TRUE(cursor.complete(6));
  const uint8_t smallBytes[2] = {0x12, 0x34}, largeBytes[4] = {0, 0, 0, 0x07};
  EXPECT_EQ(std::memcmp(&small, smallBytes, 2), 0);
  EXPECT_EQ(std::memcmp(&large, largeBytes, 4), 0);
  EXPECT_EQ(cursor.convert(), 1);
  EXPECT_EQ(cursor.stream(), in.stream);
  EXPECT_EQ(ReadCursor(in.stream).convert(), 0);
}

// A sub-record counts its size when its reader succeeds and gets the
// cursor's flag; a failed one adds nothing and fails the cursor, which stays
// failed while later fields arrive whole.
TEST(ReadCursor, SubRecordsCountTheirSizeAndAFailureSticks) {
  ByteStream in(countingBytes(12));
  ASSERT_NE(in.stream, nullptr);
  Four four{};
  uint8_t field[2];
  ReadCursor cursor(in.stream, 1);
  convertSeen = -1;
  EXPECT_EQ(cursor.record(readFour, &four, 8), SUCCESS);
  EXPECT_EQ(convertSeen, 1);
  EXPECT_EQ(four.bytes[3], 0x13);
  EXPECT_TRUE(cursor.complete(8));  // counted with the size given, not the bytes it took

  convertSeen = -1;
  ReadCursor plain(in.stream, 0);
  EXPECT_EQ(plain.record(failWithoutReading, &four, 8), ERROR);
  EXPECT_EQ(convertSeen, 0);
  EXPECT_FALSE(plain.ok());
  EXPECT_EQ(plain.bytesRead(), 0);
  plain.read(field).read(field);
  EXPECT_EQ(plain.bytesRead(), 4);
  EXPECT_FALSE(plain.ok());
  EXPECT_FALSE(plain.complete(4));
}

// A failed short field also sticks: the stream is given room again, the next
// field arrives whole, and the cursor stays failed.
TEST(ReadCursor, AShortFieldSticksWhenLaterFieldsArriveWhole) {
  ByteStream in(countingBytes(3));
  ASSERT_NE(in.stream, nullptr);
  uint8_t field[4];
  ReadCursor cursor(in.stream, 1);
  cursor.read(field);
  EXPECT_EQ(cursor.bytesRead(), 3);
  std::clearerr(in.stream);
  std::rewind(in.stream);
  uint8_t two[2];
  cursor.read(two);
  EXPECT_EQ(cursor.bytesRead(), 5);
  EXPECT_FALSE(cursor.ok());
  EXPECT_FALSE(cursor.complete(5));
}

TEST(ReadCursor, IncompleteRecordWritesTheReadersLineWithTheCount) {
  LogCapture log;
  ByteStream in(countingBytes(5));
  ASSERT_NE(in.stream, nullptr);
  uint8_t head[4], tail[4];
  ReadCursor cursor(in.stream, 1);
  const LogSite site{LOG_LEVEL_0_TO_1, "Rec"};
  cursor.read(head);
  EXPECT_TRUE(cursor.complete(4, site, "1.2__3", "Record head"));
  EXPECT_TRUE(log.lines().empty());
  cursor.read(tail);
  EXPECT_FALSE(cursor.complete(8, site, "1.2__4", "Record, whole"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], (LogLine{"LEVEL_0_TO_1", "Rec", "1.2__4", "FATAL",
                                     "Can't read Record, whole, #read bytes: 5", ""}));
}
