// Level 0 product records: the headers read and written unchanged, the
// fields taken out of them, the file record and the internal package header.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "level0/level_0_records.h"
#include "tests/level0/level0_test_util.h"

namespace skarv_test {
namespace {

namespace L0 = layout0;

// ---------------------------------------------- headers and record number

struct WholeRecordCase {
  // Serves as the expected log module, as the end of the message and as the name of the test
  // instance.
  const char* name;
  std::function<Bytes()> bytes;
  std::function<FunctionStatus(char*, FILE*)> read;
  std::function<FunctionStatus(const char*, FILE*)> write;
  const char* readId;
  const char* writeId;
};

// DSR_REC_NO__write takes the stream first, unlike the other two writers, so a lambda swaps its
// arguments to fit the common signature.
const WholeRecordCase kWholeRecords[] = {
    {"MPH", [] { return encodeMph(MphDesc{.fill = 0xA5}); }, MPH__read, MPH__write, "4.1__102",
     "4.1__62"},
    {"SPH", [] { return encodeSph(SphDesc{.fill = 0xC3}); }, SPH__read, SPH__write, "4.1__304",
     "4.1__264"},
    {"DSR_REC_NO", [] { return encodeDsrRecNo(-123456789); }, DSR_REC_NO__read,
     [](const char* n, FILE* s) { return DSR_REC_NO__write(s, n); }, "4.1__417", "4.1__377"},
};

class WholeRecord : public ::testing::TestWithParam<WholeRecordCase> {};

// No conversion takes place on this path: even the negative record number stays four raw bytes in
// the buffer, and only DSR_REC_NO__extract turns them into a number.
TEST_P(WholeRecord, ReadsAndWritesTheBytesUnchanged) {
  const WholeRecordCase& c = GetParam();
  Bytes bytes = c.bytes();
  std::vector<char> buffer(bytes.size());
  StreamOf in(bytes);
  ASSERT_EQ(c.read(buffer.data(), in), SUCCESS);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), textOfBytes(bytes));
  EXPECT_EQ(textOf([&](FILE* out) { EXPECT_EQ(c.write(buffer.data(), out), SUCCESS); }),
            textOfBytes(bytes));
}

TEST_P(WholeRecord, ShortReadAndRefusedWriteNameTheRecord) {
  const WholeRecordCase& c = GetParam();
  Bytes bytes = c.bytes();
  std::vector<char> buffer(bytes.size());
  LogCapture log;
  // One missing byte must be enough to fail the read; a partly filled record is not accepted.
  Bytes cut(bytes.begin(), bytes.end() - 1);
  StreamOf in(cut);
  EXPECT_EQ(c.read(buffer.data(), in), FATAL);
  RefusingStream full(0);
  EXPECT_EQ(c.write(buffer.data(), full), FATAL);
  // Stops the test here if the count is wrong, since the first line is indexed next. The read's
  // line comes before the write's because the calls ran in that order.
  ASSERT_EQ(log.lines().size(), 2u);
  const std::string name = c.name;
  EXPECT_EQ(log.lines()[0].module, name);
  EXPECT_EQ(log.lines()[0].action, "");
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{std::string(c.readId) + " Can't read " + name,
                                      std::string(c.writeId) + " Can't write " + name}));
}

// The record name becomes the suffix of the test name, so it may hold only letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Level0, WholeRecord, ::testing::ValuesIn(kWholeRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------- MPH__extract

MphDesc workedMph() {
  MphDesc d;
  d.productTime = "01-JAN-2000 12:00:00.000";
  d.correlationTime = "02-FEB-2001 01:02:03.500";
  d.stateVectorTime = "03-MAR-2002 23:59:59.250";
  // Above 2147483647, the largest signed 32-bit value, so the field must be taken as unsigned.
  d.sbt = 3000000000u;
  d.sbtPeriod = 3906250;
  // Positions are stored in units of 1e-5 and velocities in units of 1e-8 of the extracted value:
  // 700000000 gives 7000.0 as a position, and 750000000 gives 7.5 as a velocity.
  d.position[0] = 700000000;
  d.position[1] = -120025000;
  d.position[2] = 375;
  d.velocity[0] = 750000000;
  d.velocity[1] = -150000000;
  d.velocity[2] = 1;
  d.fill = 0xEE;
  return d;
}

struct Extracted {
  UTC productTime{};
  TimeCor timeCor{};
  StateVectorC stateVector{};
  // Holds 2 + 24 + 8 characters with no room for a terminating zero, so a string made from it
  // needs the length 34.
  char identification[34];
  FunctionStatus status;
};

Extracted extract(const MphDesc& d) {
  Bytes bytes = encodeMph(d);
  Extracted e;
  // Preset to a value other than 0, so the later check for 0 proves that MPH__extract sets both
  // orbit numbers itself.
  e.timeCor.OrbitNumber = 99;
  e.stateVector.OrbitNumber = 99;
  e.status = MPH__extract(reinterpret_cast<const char*>(bytes.data()), &e.productTime, &e.timeCor,
                          &e.stateVector, e.identification);
  return e;
}

// Days since 1950-01-01: 2000-01-01 is day 18262; 2000 has 366 days, 2001 365.
constexpr uint32_t DAY_2000_01_01 = 18262;
// 18262 + 366 is 2001-01-01; 31 days of January and one more give day 18660.
constexpr uint32_t DAY_2001_02_02 = DAY_2000_01_01 + 366 + 31 + 1;
// 18262 + 366 + 365 is 2002-01-01; January, February and two more days give day 19054.
constexpr uint32_t DAY_2002_03_03 = DAY_2000_01_01 + 366 + 365 + 31 + 28 + 2;

// Used after good and illegal times alike, because a time that can't be decoded must not keep the
// other fields from being filled.
void expectTheFieldsBesideTheTimes(const Extracted& e) {
  EXPECT_EQ(e.timeCor.SBT, 3000000000u);
  EXPECT_EQ(e.timeCor.SBT_Period, 3906250u);
  EXPECT_EQ(e.timeCor.OrbitNumber, 0u);
  EXPECT_EQ(e.stateVector.Position[0], 7000.0f);
  EXPECT_EQ(e.stateVector.Position[1], -1200.25f);
  // 0.00375 has no exact binary form, so this compares within a few units of the last place. 7000
  // and -1200.25 are exact and can be compared for equality.
  EXPECT_FLOAT_EQ(e.stateVector.Position[2], 0.00375f);
  EXPECT_EQ(e.stateVector.Velocity[0], 7.5f);
  EXPECT_EQ(e.stateVector.Velocity[1], -1.5f);
  EXPECT_FLOAT_EQ(e.stateVector.Velocity[2], 1.0e-8f);
  EXPECT_EQ(e.stateVector.OrbitNumber, 0u);
  EXPECT_EQ(std::string(e.identification, 34),
            "M6"
            "FIELD-7-IDENTIFICATION-X"
            "FIELD-16");
}

TEST(MphExtract, WorkedHeader) {
  LogCapture log;
  Extracted e = extract(workedMph());
  EXPECT_EQ(e.status, SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(e.productTime.days, DAY_2000_01_01);
  EXPECT_EQ(e.productTime.milliseconds, 43200000u);
  EXPECT_EQ(e.timeCor.UTC.days, DAY_2001_02_02);
  // 01:02:03.500 is 3600000 + 120000 + 3500 = 3723500 ms.
  EXPECT_EQ(e.timeCor.UTC.milliseconds, 3600000u + 2 * 60000u + 3500u);
  EXPECT_EQ(e.stateVector.UTC.days, DAY_2002_03_03);
  // 23:59:59.250 is 86399250 ms, 750 ms before the day ends.
  EXPECT_EQ(e.stateVector.UTC.milliseconds, 23 * 3600000u + 59 * 60000u + 59250u);
  expectTheFieldsBesideTheTimes(e);
}

struct IllegalTimeCase {
  const char* name;
  // Pointer to the member that gets the illegal time, so one loop can spoil each of the three
  // times in turn.
  std::string MphDesc::*time;
  std::vector<std::string> lines;
};

// Well formed apart from its year, so the range check on the year is what rejects it.
const char* const kIllegal = "01-JAN-1960 00:00:00.000";

// Each illegal time gives two lines: the time conversion's own reason, then the line of
// MPH__extract that says which time it was. The call ends FATAL but still fills the remaining
// fields.
TEST(MphExtract, GoesOnAfterAnIllegalTime) {
  const IllegalTimeCase cases[] = {
      {"product time",
       &MphDesc::productTime,
       {"4.7__496 year out of range (time: 01-JAN-1960 00:00:00.000)",
        "4.1__156 illegal time specification in Product time of MPH, 01-JAN-1960 00:00:00.000"}},
      {"time correlation",
       &MphDesc::correlationTime,
       {"4.7__496 year out of range (time: 01-JAN-1960 00:00:00.000)",
        "4.1__172 illegal time specification in time correlation of MPH, 01-JAN-1960 "
        "00:00:00.000"}},
      {"state vector",
       &MphDesc::stateVectorTime,
       {"4.7__496 year out of range (time: 01-JAN-1960 00:00:00.000)",
        "4.1__197 illegal time specification of State Vector of MPH, 01-JAN-1960 00:00:00.000"}},
  };
  for (const IllegalTimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    MphDesc d = workedMph();
    d.*c.time = kIllegal;
    Extracted e = extract(d);
    EXPECT_EQ(e.status, FATAL);
    EXPECT_EQ(linesOf(log), c.lines);
    EXPECT_EQ(log.lines().back().module, "MPH");
    EXPECT_EQ(log.lines().back().action, "No further action needed ");
    expectTheFieldsBesideTheTimes(e);
  }
}

TEST(MphExtract, EveryIllegalTimeIsReported) {
  LogCapture log;
  MphDesc d = workedMph();
  // With all three times spoiled, the ids must come in pairs in the order product time,
  // correlation, state vector; an early return would leave pairs out.
  d.productTime = d.correlationTime = d.stateVectorTime = kIllegal;
  Extracted e = extract(d);
  EXPECT_EQ(e.status, FATAL);
  std::vector<std::string> ids;
  for (const LogLine& l : log.lines()) ids.push_back(l.messageId);
  EXPECT_EQ(ids, (std::vector<std::string>{"4.7__496", "4.1__156", "4.7__496", "4.1__172",
                                           "4.7__496", "4.1__197"}));
  expectTheFieldsBesideTheTimes(e);
}

// ------------------------------------------------ SPH and record number

TEST(SphExtract, FieldsFiveAndSix) {
  Bytes bytes = encodeSph(SphDesc{.field5 = 'Q', .field6 = "ABCDEFGHIJKLMNOPQRST", .fill = 0x11});
  // One character of field 5 followed by twenty of field 6, without a terminating zero.
  char part[21];
  SPH__extract(reinterpret_cast<const char*>(bytes.data()), part);
  EXPECT_EQ(std::string(part, 21), "QABCDEFGHIJKLMNOPQRST");
}

// The lowest byte comes first: 00 01 00 00 is 1 * 256. The sign must survive where long is wider
// than four bytes, or FF FF FF FF would come out as 4294967295 instead of -1.
TEST(DsrRecNoExtract, LittleEndianSigned) {
  struct Case {
    unsigned char bytes[4];
    long number;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x00, 0x01, 0x00, 0x00}, 256},
      {{0x15, 0xCD, 0x5B, 0x07}, 123456789},
      {{0x00, 0x00, 0x00, 0x80}, -2147483648L},
  };
  for (const Case& c : cases) {
    long number = 0;
    DSR_REC_NO__extract(reinterpret_cast<const char*>(c.bytes), &number);
    EXPECT_EQ(number, c.number);
  }
  // Checks the builder against the decoder, as the tests of the file record rely on both agreeing.
  Bytes encoded = encodeDsrRecNo(123456789);
  long number = 0;
  DSR_REC_NO__extract(reinterpret_cast<const char*>(encoded.data()), &number);
  EXPECT_EQ(number, 123456789);
}

// --------------------------------------------------------- file record

struct FileRecBuffers {
  // The parts follow each other in the file without gaps: 176 + 304 + 4 + 8000 = 8484 bytes.
  char mph[176], sph[304], number[4], data[8000];
};

Bytes scienceData() {
  Bytes b(8000);
  // The value is cut to one byte, so 255 at index 36 is followed by 6 at index 37. Since 7 is odd,
  // the pattern repeats only after 256 bytes, and data shifted by less than that can't compare
  // equal.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

Bytes fileRec() { return encodeFileRec(workedMph(), SphDesc{.fill = 0x22}, 4711, scienceData()); }

TEST(Level0FileRec, RoundTrip) {
  Bytes bytes = fileRec();
  FileRecBuffers r;
  StreamOf in(bytes);
  ASSERT_EQ(Level_0_FileRec__read(r.mph, r.sph, r.number, r.data, in), SUCCESS);
  const std::string all = textOfBytes(bytes);
  EXPECT_EQ(std::string(r.mph, 176), all.substr(0, 176));
  EXPECT_EQ(std::string(r.sph, 304), all.substr(176, 304));
  // The data starts at 484, after 176 + 304 + 4 bytes of headers and record number.
  EXPECT_EQ(std::string(r.data, 8000), all.substr(484, 8000));
  long number = 0;
  DSR_REC_NO__extract(r.number, &number);
  EXPECT_EQ(number, 4711);
  EXPECT_EQ(textOf([&](FILE* out) {
              EXPECT_EQ(Level_0_FileRec__write(r.mph, r.sph, r.number, r.data, out), SUCCESS);
            }),
            all);
}

// A part that fails ends the read, so no line about a later part may appear. For the headers and
// the record number the part's own reader reports first and the file record adds its line; the
// science data gives the file record's line alone.
TEST(Level0FileRec, ShortFileStopsAtThePartThatFails) {
  struct Case {
    // Bytes left in the file. 176 + 304 + 2 = 482, for example, leaves two of the four bytes of
    // the record number.
    size_t length;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {100, {"4.1__102 Can't read MPH", "4.1__573 Can't read  MPH"}},
      {176 + 100, {"4.1__304 Can't read SPH", "4.1__585 Can't read  SPH"}},
      {176 + 304 + 2, {"4.1__417 Can't read DSR_REC_NO", "4.1__597 Can't read  DSR_REC_NO"}},
      {176 + 304 + 4 + 100, {"4.1__610 Can't read  Science Data Record"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LogCapture log;
    Bytes bytes = fileRec();
    bytes.resize(c.length);
    FileRecBuffers r;
    StreamOf in(bytes);
    EXPECT_EQ(Level_0_FileRec__read(r.mph, r.sph, r.number, r.data, in), FATAL);
    EXPECT_EQ(linesOf(log), c.lines);
    EXPECT_EQ(log.lines().back().module, "Level_0_FileRec");
  }
}

TEST(Level0FileRec, RefusedWriteStopsAtThePartThatFails) {
  struct Case {
    // Room for the parts before the failing one and for some of its bytes. The last case holds
    // 8483 bytes, one less than the whole record.
    size_t capacity;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, {"4.1__62 Can't write MPH", "4.1__488 Can't write  MPH"}},
      {176 + 10, {"4.1__264 Can't write SPH", "4.1__499 Can't write  SPH"}},
      {176 + 304 + 3, {"4.1__377 Can't write DSR_REC_NO", "4.1__510 Can't write  DSR_REC_NO"}},
      {176 + 304 + 4 + 7999, {"4.1__523 Can't write  Science Data Record (DSR)"}},
  };
  Bytes bytes = fileRec();
  FileRecBuffers r;
  {
    // The record is read once, before any log capture, and then serves all the cases; the inner
    // scope closes the input stream before the writes begin.
    StreamOf in(bytes);
    ASSERT_EQ(Level_0_FileRec__read(r.mph, r.sph, r.number, r.data, in), SUCCESS);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    LogCapture log;
    RefusingStream out(c.capacity);
    EXPECT_EQ(Level_0_FileRec__write(r.mph, r.sph, r.number, r.data, out), FATAL);
    EXPECT_EQ(linesOf(log), c.lines);
  }
}

// ----------------------------------------------- internal package header

PckHeaderDesc workedPckHeader() {
  PckHeaderDesc d;
  d.mphPart =
      "M6"
      "FIELD-7-IDENTIFICATION-X"
      "FIELD-16";
  d.sphPart = "QABCDEFGHIJKLMNOPQRST";
  // Not a blank, so the blank that the writer puts in its place can be seen.
  d.spare = 'x';
  d.days = DAY_2000_01_01;
  d.milliseconds = 43200000;
  return d;
}

TEST(InternalPckHeader, ReadDecodesTheTimeAndWriteBlanksTheSpare) {
  Bytes bytes = encodePckHeader(workedPckHeader());
  InternalPckHeader h;
  StreamOf in(bytes);
  ASSERT_EQ(ReadInternalPckHeader(in, &h), SUCCESS);
  EXPECT_EQ(std::string(h.MPH_6_7_16, 34), "M6FIELD-7-IDENTIFICATION-XFIELD-16");
  EXPECT_EQ(std::string(h.SPH_5_6, 21), "QABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(h.PackageTime.days, DAY_2000_01_01);
  EXPECT_EQ(h.PackageTime.milliseconds, 43200000u);
  std::string expected = textOfBytes(bytes);
  // The one byte that differs after a round trip: the writer sets the spare to a blank whatever
  // was read.
  expected[L0::PCK_SPARE] = ' ';
  EXPECT_EQ(textOf([&](FILE* out) { EXPECT_EQ(WriteInternalPckHeader(out, &h), SUCCESS); }),
            expected);
}

TEST(InternalPckHeader, WriteLaysDayOneLittleEndianAfterABlank) {
  InternalPckHeader h;
  // Fills the whole header with one letter, so the 55 text bytes (34 + 21) are defined and the
  // blank and the time stand out behind them.
  std::memset(&h, 'Z', sizeof h);
  // Four different bytes in the milliseconds make the order visible: 0x01020304 is written as 04
  // 03 02 01.
  h.PackageTime = {1, 0x01020304};
  std::string written =
      textOf([&](FILE* out) { EXPECT_EQ(WriteInternalPckHeader(out, &h), SUCCESS); });
  ASSERT_EQ(written.size(), 64u);
  EXPECT_EQ(written.substr(0, 55), std::string(55, 'Z'));
  // The length 9 (blank, four bytes of days, four of milliseconds) is needed because the text
  // holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(written.substr(55), std::string(" \x01\x00\x00\x00\x04\x03\x02\x01", 9));
}

TEST(InternalPckHeader, ShortReadAndRefusedWriteGiveTheirByteCounts) {
  struct Case {
    size_t length;
    std::string line;
  };
  const Case cases[] = {
      {63, "5.1__213 Can't read Internal package header, #read bytes: 63"},
      {40, "5.1__213 Can't read Internal package header, #read bytes: 40"},
      {0, "5.1__213 Can't read Internal package header, #read bytes: 0"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Bytes bytes = encodePckHeader(workedPckHeader());
    bytes.resize(c.length);
    InternalPckHeader h;
    StreamOf in(bytes);
    EXPECT_EQ(ReadInternalPckHeader(in, &h), FATAL);
    EXPECT_EQ(linesOf(log), std::vector<std::string>{c.line});
    EXPECT_EQ(log.lines()[0].module, "InternalPackageHeader");
  }
  // Zeroed, so the writes take defined bytes although their content does not matter here.
  const InternalPckHeader h{};
  // 60 = 34 + 21 + 1 + 4 is where the milliseconds begin, so the stream takes everything before
  // them and refuses the last four bytes.
  for (size_t capacity : {0, 60}) {
    LogCapture log;
    RefusingStream out(capacity);
    EXPECT_EQ(WriteInternalPckHeader(out, &h), FATAL);
    EXPECT_EQ(linesOf(log), std::vector<std::string>{
                                "5.1__151 Can't write Internal package header, #written bytes: " +
                                std::to_string(capacity)});
  }
}

TEST(InternalPckHeader, ConversionsFromAndToTheStoredOrder) {
  PckHeaderDesc d = workedPckHeader();
  d.days = 0x01020304;
  d.milliseconds = 256;
  Bytes bytes = encodePckHeader(d);
  InternalPckHeader h;
  // Preset to show that the conversion from the stored form leaves the spare alone, while the
  // opposite direction below sets it to a blank.
  h.Spare = 'q';
  InternalPckHeaderFromDecFormat(reinterpret_cast<const char*>(bytes.data()), &h);
  EXPECT_EQ(h.PackageTime.days, 0x01020304u);
  EXPECT_EQ(h.PackageTime.milliseconds, 256u);
  EXPECT_EQ(std::string(h.MPH_6_7_16, 34), d.mphPart);
  EXPECT_EQ(std::string(h.SPH_5_6, 21), d.sphPart);
  EXPECT_EQ(h.Spare, 'q');  // not the header's byte to take

  InternalPckHeader stored;
  std::memset(&stored, 'Z', sizeof stored);
  h.PackageTime = {1, 0x0A0B0C0D};
  InternalPckHeader2DecFormat(&h, &stored);
  EXPECT_EQ(std::string(stored.MPH_6_7_16, 34), d.mphPart);
  EXPECT_EQ(std::string(stored.SPH_5_6, 21), d.sphPart);
  EXPECT_EQ(stored.Spare, ' ');
  unsigned char days[4], ms[4];
  // The time in the stored header is in file order, not host order, so its bytes are compared
  // instead of its numbers. That holds on a host of either byte order.
  std::memcpy(days, &stored.PackageTime.days, 4);
  std::memcpy(ms, &stored.PackageTime.milliseconds, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(days), 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ms), 4), std::string("\x0D\x0C\x0B\x0A", 4));
}

TEST(InternalPckHeader, ShowPrintsBytesAsSignedCharactersWidened) {
  InternalPckHeader h;
  std::memset(h.MPH_6_7_16, '0', 34);
  // As a signed character 128 is -128, which widened to 32 unsigned bits prints as 4294967168; 255
  // is -1 and prints as 4294967295.
  h.MPH_6_7_16[0] = static_cast<char>(128);
  h.MPH_6_7_16[1] = static_cast<char>(255);
  h.MPH_6_7_16[33] = 127;
  std::memset(h.SPH_5_6, 'S', 21);
  h.Spare = ' ';
  h.PackageTime = {DAY_2000_01_01, 43200000};
  auto repeat = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Values are printed at least three wide and ten to a row. The two ten-digit numbers therefore
  // run together, as do 48 and 127 at the end, while two-digit values keep a blank before them.
  const std::string expected =
      "package time UTC Days : 18262, Msecs: 43200000, ASCII: 01-JAN-2000 12:00:00.000\n"
      "MPH_6_7_16:\n"
      "\n i =    0 : 42949671684294967295" +
      repeat(" 48", 8) + "\n i =   10 : " + repeat(" 48", 10) +
      "\n i =   20 : " + repeat(" 48", 10) + "\n i =   30 : " + repeat(" 48", 3) + "127" +
      "\nSPH_5_6:\n"
      "\n i =    0 : " +
      repeat(" 83", 10) + "\n i =   10 : " + repeat(" 83", 10) + "\n i =   20 :  83\n";
  EXPECT_EQ(textOf([&](FILE* out) { ShowInternalPckHeader(out, h); }), expected);
}

}  // namespace
}  // namespace skarv_test
