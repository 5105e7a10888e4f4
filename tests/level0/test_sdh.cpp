// Data-set header: big-endian read with and without conversion, the failure
// line of every field, the writer as held in memory, the dump and the
// generation into a caller's reference block.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level0/sdh.h"
#include "tests/level0/level0_test_util.h"

namespace skarv_test {
namespace {

namespace L0 = layout0;

// Frees the block a read leaves with the record.
struct ReadSdh {
  // Zeroed, so the block pointer is null and not leftover memory if the read fails before it takes
  // a block.
  SDH sdh{};
  ~ReadSdh() { SDH__deleteArrays(&sdh); }
};

// 10 + 1 + 27 = 38 characters, the size of one reference in the record.
std::string reference(char tag) { return std::string("REFERENCE-") + tag + std::string(27, tag); }

SdhDesc workedSdh(int references) {
  SdhDesc d;
  d.dataSetType = "DSTYP";
  for (int i = 0; i < references; ++i)
    d.references.push_back(reference(static_cast<char>('A' + i)));
  d.softwareVersion = "2.21 ";
  d.timeCor = {12345, 18262, 43200000, 987654321, 3906250};
  d.stateVector.days = 18262;
  d.stateVector.milliseconds = 1000;
  d.stateVector.orbitNumber = 12346;
  // These fractions are exact in binary, so the tests can compare the floats for equality after
  // the read.
  d.stateVector.position[0] = 7000.5f;
  d.stateVector.position[1] = -1200.25f;
  d.stateVector.position[2] = 3.75f;
  d.stateVector.velocity[0] = -1.5f;
  d.stateVector.velocity[1] = 7.25f;
  d.stateVector.velocity[2] = 0.0625f;
  // 300 is 0x012C; its two bytes differ, so a count read in the wrong order would show.
  d.nraw = 300;
  return d;
}

TEST(SdhRead, TwoReferencesDecoded) {
  Bytes bytes = encodeSdh(workedSdh(2));
  // 5 type + 2 count + 2 * 38 references + 5 version + 20 time correlation + 36 state vector + 2
  // Nraw = 146.
  ASSERT_EQ(bytes.size(), 146u);
  LogCapture log;
  ReadSdh r;
  StreamOf in(bytes);
  // The last argument asks for conversion from the big-endian file to host order; 0 keeps the
  // bytes as they are.
  ASSERT_EQ(SDH__read(&r.sdh, in, 1), SUCCESS);
  // The read must stop exactly behind the record, or whatever follows it in a file would be read
  // from the wrong place.
  EXPECT_EQ(ftello(in), 146);
  EXPECT_TRUE(log.lines().empty());
  const SDH& s = r.sdh;
  EXPECT_EQ(std::string(s.DataSetType, 5), "DSTYP");
  ASSERT_EQ(s.Nref, 2);
  ASSERT_NE(s.InputDataReference, nullptr);
  // The references lie in one block, 38 characters each, with neither separators nor terminating
  // zeros.
  EXPECT_EQ(std::string(s.InputDataReference, 76), reference('A') + reference('B'));
  EXPECT_EQ(std::string(s.SoftwareVersion, 5), "2.21 ");
  EXPECT_EQ(s.TimeCor.OrbitNumber, 12345u);
  EXPECT_EQ(s.TimeCor.UTC.days, 18262u);
  EXPECT_EQ(s.TimeCor.UTC.milliseconds, 43200000u);
  EXPECT_EQ(s.TimeCor.SBT, 987654321u);
  EXPECT_EQ(s.TimeCor.SBT_Period, 3906250u);
  EXPECT_EQ(s.StateVector.UTC.days, 18262u);
  EXPECT_EQ(s.StateVector.UTC.milliseconds, 1000u);
  EXPECT_EQ(s.StateVector.OrbitNumber, 12346u);
  EXPECT_EQ(s.StateVector.Position[0], 7000.5f);
  EXPECT_EQ(s.StateVector.Position[1], -1200.25f);
  EXPECT_EQ(s.StateVector.Position[2], 3.75f);
  EXPECT_EQ(s.StateVector.Velocity[0], -1.5f);
  EXPECT_EQ(s.StateVector.Velocity[1], 7.25f);
  EXPECT_EQ(s.StateVector.Velocity[2], 0.0625f);
  EXPECT_EQ(s.Nraw, 300);
}

TEST(SdhRead, NoReferencesNoBlock) {
  Bytes bytes = encodeSdh(workedSdh(0));
  ASSERT_EQ(bytes.size(), 70u);
  ReadSdh r;
  // Must be replaced by null when the count is 0; otherwise the destructor would hand this
  // address, which was never allocated, to SDH__deleteArrays.
  r.sdh.InputDataReference = reinterpret_cast<char*>(&r);  // whatever the record held before
  StreamOf in(bytes);
  ASSERT_EQ(SDH__read(&r.sdh, in, 1), SUCCESS);
  EXPECT_EQ(ftello(in), 70);
  EXPECT_EQ(r.sdh.Nref, 0);
  EXPECT_EQ(r.sdh.InputDataReference, nullptr);
  EXPECT_EQ(std::string(r.sdh.SoftwareVersion, 5), "2.21 ");
  EXPECT_EQ(r.sdh.Nraw, 300);
}

// Read without conversion, the record holds the bytes of the file and the
// writer gives them back on any host. 257 references: a count whose two
// bytes are the same in either order.
TEST(SdhRead, UnconvertedRecordIsWrittenBackAsItWasRead) {
  // Without conversion, a count of 2 would be taken as 512 on a little-endian host and the read
  // would run past the record; 0 and 257 (0x0101) mean the same in both orders.
  for (int references : {0, 257}) {
    SCOPED_TRACE(references);
    Bytes bytes = encodeSdh(workedSdh(references));
    ReadSdh r;
    StreamOf in(bytes);
    ASSERT_EQ(SDH__read(&r.sdh, in, 0), SUCCESS);
    // Compares the last two bytes of the file with the field as it lies in memory, which proves
    // that Nraw was not swapped.
    EXPECT_EQ(std::memcmp(&r.sdh.Nraw, bytes.data() + bytes.size() - 2, 2), 0);
    EXPECT_EQ(textOf([&](FILE* out) { EXPECT_EQ(SDH__Write(out, &r.sdh), SUCCESS); }),
              textOfBytes(bytes));
  }
}

TEST(SdhRead, ShortRecordGivesTheLineOfTheFieldItEndsIn) {
  // Two references: Nref at 5, references at 7 and 45, SoftwareVersion at
  // 83, time correlation at 88, state vector at 108, Nraw at 144.
  struct Case {
    size_t length;
    std::vector<std::string> lines;
  };
  // References, time correlation and state vector have readers of their own, which report the
  // bytes they got; the line of the data-set header that follows then shows 0. The plain fields
  // give a single line with the real count, as for length 6, where one byte of Nref was left.
  const Case cases[] = {
      {3, {"5.2__181 Can't read SDH, Data Set Type, #read bytes: 3"}},
      {6, {"5.2__196 Can't read SDH, number of input data references (Nref), #read bytes: 1"}},
      {45 + 10,
       {"5.1__182 Can't read PIR, #read bytes: 10",
        "5.2__245 Can't read SDH, Input Data Reference [    1], #read bytes: 0"}},
      {83 + 3, {"5.2__262 Can't read SDH, SoftwareVersion, #read bytes: 3"}},
      {88 + 14,
       {"5.1__102 Can't read Time Correlation, #read bytes: 14",
        "5.2__275 Can't read SDH, Time Correlation, #read bytes: 0"}},
      {108 + 20,
       {"5.1__128 Can't read StateVector, #read bytes: 20",
        "5.2__289 Can't read SDH, StateVector, #read bytes: 0"}},
      {145, {"5.2__301 Can't read SDH, Nraw, #read bytes: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LogCapture log;
    Bytes bytes = encodeSdh(workedSdh(2));
    bytes.resize(c.length);
    ReadSdh r;
    StreamOf in(bytes);
    EXPECT_EQ(SDH__read(&r.sdh, in, 1), FATAL);
    EXPECT_EQ(linesOf(log), c.lines);
    EXPECT_EQ(log.lines().back().module, "SDH");
    EXPECT_EQ(log.lines().back().action, "");
    // The block stays with the record once it was taken.
    EXPECT_EQ(r.sdh.InputDataReference != nullptr, c.length > 7);
  }
}

TEST(SdhRead, NegativeCountNeverReachesTheAllocator) {
  struct Case {
    uint16_t nref;
    const char* line;
  };
  // The count is signed: 0xFFFF is -1 and asks for -38 bytes, 0x8000 is -32768 and asks for -32768
  // * 38 = -1245184. Such a size must be refused before it turns into a huge unsigned one.
  const Case cases[] = {
      {0xFFFF,
       "5.2__230 Can't allocate memory SDH, memory for input data reference, #bytes to allocate: "
       "-38"},
      {0x8000,
       "5.2__230 Can't allocate memory SDH, memory for input data reference, #bytes to allocate: "
       "-1245184"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Bytes bytes = encodeSdh(workedSdh(0));
    // Overwrites the count in an otherwise good record without references, so nothing but the
    // count can cause the failure.
    putU16(bytes.data() + L0::SDH_NREF, c.nref);
    ReadSdh r;
    StreamOf in(bytes);
    EXPECT_EQ(SDH__read(&r.sdh, in, 1), FATAL);
    EXPECT_EQ(linesOf(log), std::vector<std::string>{c.line});
    EXPECT_EQ(log.lines()[0].action, "Increment the swap space and start the system again");
    EXPECT_EQ(r.sdh.InputDataReference, nullptr);
  }
}

// The stream is full at the start of a field whose line shows a byte count
// (how much of a write cut in the middle lands is the C library's affair).
TEST(SdhWrite, RefusedWriteNamesTheField) {
  struct Case {
    size_t capacity;
    const char* line;
  };
  // The capacities inside a reference, the time correlation and the state vector may cut a write
  // in the middle, because the lines expected for these show no byte count. The other capacities
  // end exactly where the field begins: 0, 5, 83 and 144.
  const Case cases[] = {
      {0, "5.2__423 Can't write SDH, Data Set Type, #written bytes: 0"},
      {5, "5.2__439 Can't write SDH, number of input data references (Nref), #written bytes: 0"},
      {45 + 10, "5.2__454 Can't write SDH, Input Data Reference[    1]"},
      {83, "5.2__471 Can't write SDH, SoftwareVersion, #written bytes: 0"},
      {88 + 19, "5.2__484 Can't write SDH, Time correlation"},
      {108 + 35, "5.2__496 Can't write SDH, StateVector"},
      {144, "5.2__510 Can't write SDH, Nraw, #written bytes: 0"},
  };
  // Read with conversion, since the writer needs the count in host order to know how many
  // references to write. The same record serves all the cases.
  ReadSdh r;
  Bytes bytes = encodeSdh(workedSdh(2));
  {
    StreamOf in(bytes);
    ASSERT_EQ(SDH__read(&r.sdh, in, 1), SUCCESS);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    LogCapture log;
    RefusingStream out(c.capacity);
    EXPECT_EQ(SDH__Write(out, &r.sdh), FATAL);
    // The sub-writers' own lines come first.
    EXPECT_EQ(linesOf(log).back(), c.line);
    EXPECT_EQ(log.lines().back().module, "SDH");
  }
}

TEST(SdhWrite, NegativeCountFailsTheTotal) {
  SDH s{};
  std::memcpy(s.DataSetType, "DSTYP", 5);
  s.Nref = -1;
  LogCapture log;
  std::string written = textOf([&](FILE* out) { EXPECT_EQ(SDH__Write(out, &s), FATAL); });
  // No reference is written for the negative count, but all the other fields are: 5 + 2 + 5 + 20 +
  // 36 + 2 = 70. The failure is thus found only at the end, and the one line names no field.
  EXPECT_EQ(written.size(), 70u);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"5.2__522 Can't write SDH"});
}

TEST(SdhShow, PrintsEveryField) {
  Bytes bytes = encodeSdh(workedSdh(1));
  ReadSdh r;
  StreamOf in(bytes);
  ASSERT_EQ(SDH__read(&r.sdh, in, 1), SUCCESS);
  // The 38 characters of a reference are shown ten to a row, each followed by a blank, which
  // leaves eight for the last row. Every row begins with its own newline, hence the empty line
  // after Nref.
  EXPECT_EQ(textOf([&](FILE* out) { SDH__show(&r.sdh, out); }),
            "Data Set Type       : DSTYP\n"
            "Nref                :   1\n"
            "\ni:   0 = R E F E R E N C E - "
            "\ni:  10 = A A A A A A A A A A "
            "\ni:  20 = A A A A A A A A A A "
            "\ni:  30 = A A A A A A A A \n"
            "SoftwareVersion     : 2.21 \n"
            "TimeCor->OrbitNumber: 12345\n"
            "TimeCor->UTC   Days : 18262, Msecs: 43200000, ASCII: 01-JAN-2000 12:00:00.000\n"
            "TimeCor->SBT        : 987654321\n"
            "TimeCor->SBT_Period : 3906250\n"
            "State Vector:\n"
            "\n*** StateVector\n"
            "UTC Days : 18262, Msecs: 1000, ASCII: 01-JAN-2000 00:00:01.000\n"
            "Orbit Number: 12346\n"
            "Position X: 7000.500000, Y: -1200.250000, Z: 3.750000\n"
            "Velocity X: -1.500000, Y: 7.250000, Z: 0.062500\n"
            "Nraw: 300\n");
}

// ------------------------------------------------------------ generation

struct Generated {
  // The record points into the vector beside it, so it must not be given to SDH__deleteArrays as a
  // read record is.
  SDH sdh;
  // Returning the struct by move keeps the vector's buffer, so the pointer in the record stays
  // good; a copy would still point into the block of the original.
  std::vector<char> block;
  FunctionStatus status;
};

// The count, the number of texts and the room (in references, not bytes) are separate arguments,
// so that a test can set them at odds with each other.
Generated generate(int number, int16_t nref, std::vector<const char*> texts, size_t room,
                   const char* type = "DSTYP", const char* version = "2.21 ",
                   const char* code = "ABCDE") {
  Generated g;
  // No generated text holds this character, so a byte left unset in the block shows up in a
  // comparison.
  g.block.assign(room * 38, '?');
  std::memset(&g.sdh, 0x5A, sizeof g.sdh);  // whatever the record held before
  TimeCor tc{12345, {18262, 43200000}, 987654321, 3906250};
  StateVectorC sv{{18262, 1000}, 12346, {7000.5f, -1200.25f, 3.75f}, {-1.5f, 7.25f, 0.0625f}};
  g.status = SDH__generate(&g.sdh, type, number, nref, version, &tc, &sv, code, texts, g.block);
  return g;
}

TEST(SdhGenerate, FillsTheRecordAndTheCallersBlock) {
  LogCapture log;
  // Each text of 16 characters is split into 2 + 8 + 6: "01" goes before the code, "23456789" and
  // "abcdef" go to the end of the reference. The number 42 is padded with zeros to five digits.
  Generated g = generate(42, 2, {"0123456789abcdef", "fedcba9876543210"}, 2);
  EXPECT_EQ(g.status, SUCCESS);
  EXPECT_TRUE(log.lines().empty());
  const SDH& s = g.sdh;
  EXPECT_EQ(std::string(s.DataSetType, 5), "DSTYP");
  EXPECT_EQ(s.Nref, 2);
  // The record takes the caller's block itself and allocates none.
  EXPECT_EQ(s.InputDataReference, g.block.data());
  EXPECT_EQ(std::string(g.block.data(), 76),
            "TYSKV"
            "00042"
            "0001"
            "01"
            "ABCDE"
            " "
            "L1"
            "23456789"
            "abcdef"
            "TYSKV"
            "00042"
            "0001"
            "fe"
            "ABCDE"
            " "
            "L1"
            "dcba9876"
            "543210");
  EXPECT_EQ(std::string(s.SoftwareVersion, 5), "2.21 ");
  EXPECT_EQ(s.TimeCor.SBT, 987654321u);
  EXPECT_EQ(s.TimeCor.UTC.milliseconds, 43200000u);
  EXPECT_EQ(s.StateVector.OrbitNumber, 12346u);
  EXPECT_EQ(s.StateVector.Velocity[2], 0.0625f);
  // The record was filled with 0x5A beforehand, so this 0 was set by the generation.
  EXPECT_EQ(s.Nraw, 0);
}

// A text of two characters fills only the first of its three places; the other eight and six
// characters become blanks. No terminating zero from the short type, version or code may reach the
// record.
TEST(SdhGenerate, ShortTextsArePaddedWithBlanks) {
  Generated g = generate(7, 1, {"01"}, 1, "DS", "2", "AB");
  EXPECT_EQ(g.status, SUCCESS);
  EXPECT_EQ(std::string(g.sdh.DataSetType, 5), "DS   ");
  EXPECT_EQ(std::string(g.sdh.SoftwareVersion, 5), "2    ");
  EXPECT_EQ(std::string(g.block.data(), 38),
            "TYSKV"
            "00007"
            "0001"
            "01"
            "AB   "
            " "
            "L1"
            "        "
            "      ");
}

TEST(SdhGenerate, ReferencesThatCannotBeGeneratedAreEachReported) {
  struct Case {
    const char* name;
    int number;
    int16_t nref;
    std::vector<const char*> texts;
    size_t room;
    size_t lines;
    // Count expected in the record. It stays as asked when single references fail, but becomes 0
    // when the count itself is negative or exceeds the room.
    int16_t Nref;
  };
  // 100000 has six digits for a field of five and fails for each of the two references, hence two
  // lines. A null or absent text fails just its own reference. A count that is refused as a whole
  // gives one line, however many references it asked for.
  const Case cases[] = {
      {"number too wide, two references",
       100000,
       2,
       {"0123456789abcdef", "0123456789abcdef"},
       2,
       2,
       2},
      {"first of three has no text",
       42,
       3,
       {nullptr, "0123456789abcdef", "fedcba9876543210"},
       3,
       1,
       3},
      {"fewer texts than references", 42, 2, {"0123456789abcdef"}, 2, 1, 2},
      {"more references than room", 42, 3, {"a", "b", "c"}, 2, 1, 0},
      {"negative count", 42, -1, {}, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Generated g = generate(c.number, c.nref, c.texts, c.room);
    EXPECT_EQ(g.status, FATAL);
    // Builds as many copies of the one message as the case expects.
    EXPECT_EQ(linesOf(log), std::vector<std::string>(c.lines, "4.4_1544 error generating PIR"));
    EXPECT_EQ(log.lines()[0].module, "SDH");
    EXPECT_EQ(log.lines()[0].action, "No further action needed ");
    EXPECT_EQ(g.sdh.Nref, c.Nref);
    // With no reference left the pointer must be null, although the caller did supply a block.
    EXPECT_EQ(g.sdh.InputDataReference, c.Nref > 0 ? g.block.data() : nullptr);
    // The fields behind the references are filled in even after a failure, so the record has no
    // leftover bytes.
    EXPECT_EQ(std::string(g.sdh.SoftwareVersion, 5), "2.21 ");
    EXPECT_EQ(g.sdh.Nraw, 0);
  }
  // The later references of the second case are whole.
  Generated g = generate(42, 3, {nullptr, "0123456789abcdef", "fedcba9876543210"}, 3);
  // Skips the first reference, 38 characters long, to reach the second.
  EXPECT_EQ(std::string(g.block.data() + 38, 38),
            "TYSKV"
            "00042"
            "0001"
            "01"
            "ABCDE"
            " "
            "L1"
            "23456789"
            "abcdef");
  // The reference without a text still gets its fixed parts, number and code; the three places of
  // the text are blanks, and none of the '?' remain.
  EXPECT_EQ(std::string(g.block.data(), 38),
            "TYSKV"
            "00042"
            "0001"
            "  "
            "ABCDE"
            " "
            "L1"
            "        "
            "      ");
}

// Every byte the writer takes from a generated record was set: the numbers
// as held in memory, the rest as generated.
TEST(SdhGenerate, WrittenRecordHoldsOnlyWhatWasGenerated) {
  Generated g = generate(42, 1, {"0123456789abcdef"}, 1);
  ASSERT_EQ(g.status, SUCCESS);
  // Gives the bytes of a value as they lie in memory. The writer does not convert, so the expected
  // text is right on a host of either byte order.
  auto held = [](const auto& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  };
  const SDH& s = g.sdh;
  // Joined field by field and not from whole structs, so padding between members can't slip into
  // the expected bytes. The two zero bytes at the end are Nraw.
  const std::string expected = "DSTYP" + held(s.Nref) +
                               "TYSKV000420001"
                               "01"
                               "ABCDE"
                               " "
                               "L1"
                               "23456789"
                               "abcdef" +
                               "2.21 " + held(s.TimeCor.OrbitNumber) + held(s.TimeCor.UTC.days) +
                               held(s.TimeCor.UTC.milliseconds) + held(s.TimeCor.SBT) +
                               held(s.TimeCor.SBT_Period) + held(s.StateVector.UTC.days) +
                               held(s.StateVector.UTC.milliseconds) +
                               held(s.StateVector.OrbitNumber) + held(s.StateVector.Position) +
                               held(s.StateVector.Velocity) + std::string(2, '\0');
  EXPECT_EQ(textOf([&](FILE* out) { EXPECT_EQ(SDH__Write(out, &g.sdh), SUCCESS); }), expected);
}

}  // namespace
}  // namespace skarv_test
