// Identification and file-structure operations, region positions, the
// key-data error accessor and the binary writers.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/log_capture.h"
#include "tests/product/product_test_util.h"

namespace skarv_test {
namespace {

namespace L = layout;

// The last text is cut into three pieces: characters 0 to 1 go to offset 14, 2 to 9 to offset 24
// and 10 to 15 to offset 32. Only 16 characters are taken, so the "XYZ" behind them appears
// nowhere. The buffer is exactly 38 characters with no room for a terminating zero, which is why
// the comparison builds its string with an explicit length.
TEST(PirGenerate, FillsThePositions) {
  char pir[38];
  EXPECT_EQ(PIR__generate(pir, 42, "ABCDE", "0123456789abcdefXYZ"), SUCCESS);
  EXPECT_EQ(std::string(pir, 38),
            "TYSKV"
            "00042"
            "0001"
            "01"
            "ABCDE"
            " "
            "L1"
            "23456789"
            "abcdef");
}

// The buffer is filled even though the call reports FATAL. Of the six digits of 100000 the first
// five, "10000", stay in the field at offset 5, and the "0001" at offset 10 is untouched. A sixth
// digit written through would give "100000" there and shift or overwrite the next field.
TEST(PirGenerate, NumberTooWideIsFatalAndKeepsFiveDigits) {
  char pir[38];
  EXPECT_EQ(PIR__generate(pir, 100000, "ABCDE", "0123456789abcdef"), FATAL);
  EXPECT_EQ(std::string(pir + 5, 9), "100000001");
}

// Every field has a fixed width, so a text that ends early must be filled up with blanks: "0123"
// gives "01", then "23" with six blanks, then six blanks.
TEST(PirGenerate, ShortTextsLeaveBlanks) {
  char pir[38];
  EXPECT_EQ(PIR__generate(pir, 7, "AB", "0123"), SUCCESS);
  EXPECT_EQ(std::string(pir, 38),
            "TYSKV"
            "00007"
            "0001"
            "01"
            "AB   "
            " "
            "L1"
            "23      "
            "      ");
  // The same buffer is used again on purpose. The "AB" and "23" of the first call are still in it,
  // so this call passes only if it writes blanks over the whole width of each field and does not
  // merely skip the missing characters.
  EXPECT_EQ(PIR__generate(pir, 7, "", "0"), SUCCESS);
  EXPECT_EQ(std::string(pir, 38),
            "TYSKV"
            "00007"
            "0001"
            "0 "
            "     "
            " "
            "L1"
            "        "
            "      ");
}

// The 38 characters make three full rows of ten and a last one of eight. Each row opens with its
// own line break and each character is followed by a blank, so the final line break comes after
// the last blank.
TEST(PirShow, TenCharactersToALine) {
  const char pir[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ab";
  EXPECT_EQ(textOf([&](FILE* out) { PIR__show(pir, out); }),
            "\ni:   0 = A B C D E F G H I J "
            "\ni:  10 = K L M N O P Q R S T "
            "\ni:  20 = U V W X Y Z 0 1 2 3 "
            "\ni:  30 = 4 5 6 7 8 9 a b \n");
}

TEST(FileStructure, ShortFileGivesTheSumOfThePartialReads) {
  LogCapture log;
  BuiltProduct built = buildProduct(smallProduct());
  built.truncate(38 + 9);
  // The PIR has to be read first because the FSR1 reader takes its bytes from where the stream
  // stands. The file ends nine bytes after the PIR, which is more than any single field of the
  // FSR1 holds, so the 9 in the log line is a sum over several reads.
  FILE* in = built.openStream();
  char pir[38];
  ASSERT_EQ(PIR__read(pir, in), SUCCESS);
  FSR1 fsr;
  EXPECT_EQ(FSR1__read(&fsr, in, 1), FATAL);
  fclose(in);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].description, "Can't read FSR1, #read bytes: 9");
}

// A file structure whose numbers make mistakes visible. The earthshine region alone is 30000 x
// 100000 = 3000000000 bytes, more than a signed 32-bit integer holds, and the spare pair would add
// over 32 billion bytes if it were counted. The bands get different counts and sizes, so a
// mixed-up index changes the result.
FSR1 handMadeFileStructure() {
  FSR1 f{};
  f.NoOfHeaderRec = 1;
  f.HeaderRecLeng = 300;
  f.NoOf_FCD_Rec = 1;
  f.FCD_Size = 100000;
  f.NoOf_PCD_Rec = 30000;
  f.PCD_Size = 100000;
  f.NoOf_SCD_Rec = 2;
  f.SCD_Size = 50;
  f.NoOf_MCD_Rec = 3;
  f.MCD_Size = 10;
  f.NoOf_Spare_Rec = 32767;
  f.Spare_Size = 1000000;
  for (int b = 0; b < 10; ++b) {
    f.NoOfBDR_Rec[b] = static_cast<int16_t>(b);
    f.BDR_Rec_Size[b] = 100 + b;
  }
  // Only the count is emptied; the size stays 104. Together with band 0, whose count is 0 from the
  // loop, this gives an empty band at the start and one in the middle.
  f.NoOfBDR_Rec[4] = 0;
  return f;
}

TEST(FileStructure, RegionStartsBeyondTwoGibibytes) {
  FSR1 f = handMadeFileStructure();
  off_t pcd, scd, mcd, band;
  FSR1__GetFilePos(&f, &pcd, &scd, &mcd, &band);
  // The 134 is the 38 bytes of the PIR plus the 96 of the FSR1. From there each start is the
  // previous start plus count times size: 100434, then 3000100434, then 2 x 50 further, then 3 x
  // 10 further. The multiplication has to be done in 64 bits, and so the expected values are built
  // from off_t as well.
  EXPECT_EQ(pcd, 134 + 300 + 100000);
  EXPECT_EQ(scd, off_t{100434} + off_t{3000000000});
  EXPECT_EQ(mcd, off_t{3000100434} + 100);
  EXPECT_EQ(band, off_t{3000100534} + 30);  // the spare pair moves nothing
  off_t blocks[10];
  FSR1__GetBandFilePos(&f, band, blocks);
  EXPECT_EQ(blocks[0], off_t{3000100564});
  EXPECT_EQ(blocks[1], blocks[0]);        // band 0 has no records
  EXPECT_EQ(blocks[2], blocks[1] + 101);  // one record of 101 bytes
  EXPECT_EQ(blocks[3], blocks[2] + 2 * 102);
  EXPECT_EQ(blocks[4], blocks[3] + 3 * 103);
  EXPECT_EQ(blocks[5], blocks[4]);  // band 4 emptied
  // Bands 5 to 8 add 525 + 636 + 749 + 864 = 2774 bytes. The start of band 9 depends on all bands
  // before it but not on its own pair.
  EXPECT_EQ(blocks[9], blocks[5] + 5 * 105 + 6 * 106 + 7 * 107 + 8 * 108);
  // Record numbers count from 0, so record 1 lies one record size after the start of the region.
  EXPECT_EQ(FSR1__RecordPos(scd, f.SCD_Size, 1), scd + 50);
}

// The three measurement regions by product type, with the reader of their
// records; the listings have no region.
TEST(FileStructure, RegionOfEachProductType) {
  const FSR1 f = handMadeFileStructure();
  struct Case {
    int type;
    off_t start;
    int16_t count;
    int32_t size;
    ReadTimeCallback readTime;
  };
  const Case cases[] = {
      {0, 100434, 30000, 100000, PCD__ReadTime},
      {1, off_t{3000100434}, 2, 50, SMCD__ReadTime},
      {2, off_t{3000100534}, 3, 10, SMCD__ReadTime},
  };
  // Sun and moon share one time reader and differ only in region, while the earthshine type has
  // its own. The type number is streamed into each check because the loop would otherwise not tell
  // which case failed.
  for (const Case& c : cases) {
    const ProductRegion r = Level_1_Product__region(&f, c.type);
    EXPECT_EQ(r.start, c.start) << c.type;
    EXPECT_EQ(r.count, c.count) << c.type;
    EXPECT_EQ(r.recordSize, c.size) << c.type;
    EXPECT_EQ(r.readTime, c.readTime) << c.type;
    EXPECT_EQ(Level_1_Product__timeReader(c.type), c.readTime) << c.type;
  }
  // For a type without a region the count is 0 and the reader is null, so code that loops over the
  // count does nothing; the start is not checked here. The values include the neighbours of the
  // valid range 0 to 2 on both sides.
  for (int type : {-1, 3, 4, 6}) {
    const ProductRegion r = Level_1_Product__region(&f, type);
    EXPECT_EQ(r.count, 0) << type;
    EXPECT_EQ(r.readTime, nullptr) << type;
    EXPECT_EQ(Level_1_Product__timeReader(type), nullptr) << type;
  }
  EXPECT_EQ(Level_1_Product__bandDataStart(&f), off_t{3000100564});
}

TEST(FileStructure, PositionsOfABuiltProductMatchWhereTheBuilderWroteTheRegions) {
  LogCapture log;
  ProductDesc d = smallProduct();
  // Records at least as long as their formats (737, 512, 8 + 2 x 395 and
  // 8 + 2 x 5 bytes), some padded.
  d.pcd.records = {Bytes(740, 1), Bytes(740, 2)};
  d.scd.records = {Bytes(512, 3)};
  d.bands[0].records = {Bytes(798, 4)};
  d.bands[6].records = {Bytes(20, 5), Bytes(20, 6)};
  BuiltProduct built = buildProduct(d);
  Level_1_ProductPtr p = newProduct();
  ASSERT_EQ(readStatic(built, p.get()), SUCCESS);
  off_t pcd, scd, mcd, band, blocks[10];
  FSR1__GetFilePos(&p->FSR1, &pcd, &scd, &mcd, &band);
  FSR1__GetBandFilePos(&p->FSR1, band, blocks);
  EXPECT_EQ(pcd, static_cast<off_t>(built.at.pcd));
  EXPECT_EQ(scd, static_cast<off_t>(built.at.scd));
  EXPECT_EQ(mcd, static_cast<off_t>(built.at.mcd));
  for (int b = 0; b < 10; ++b) EXPECT_EQ(blocks[b], static_cast<off_t>(built.at.bands[b])) << b;
  // The distance to the second record is the padded 740 bytes of the file structure and not the
  // 737 of the record format.
  EXPECT_EQ(FSR1__RecordPos(pcd, p->FSR1.PCD_Size, 1), static_cast<off_t>(built.at.pcd + 740));
}

TEST(FileStructure, ShowListsEveryPair) {
  FSR1 f = handMadeFileStructure();
  std::string text = textOf([&](FILE* out) { FSR1__show(&f, out); });
  EXPECT_EQ(text.substr(0, 48), "NoOfHeaderRec  :     1\nHeaderRecLeng  :   300\nNo");
  EXPECT_NE(text.find("Spare_Size     : 1000000\n"), std::string::npos);
  EXPECT_NE(text.find("Band:   5, NoOfBDR_Rec:     5, BDR_Rec_Size:   105\n"), std::string::npos);
  EXPECT_NE(text.find("Blind:   6, NoOfBlindRec:     6, BDR_Rec_Size:   106\n"), std::string::npos);
  EXPECT_NE(text.find("Stray.:   9, NoOfStraylightRec:     9, BDR_Rec_Size:   109\n"),
            std::string::npos);
}

TEST(KeyDataErrorGet, HalvesAndPerPixelKind) {
  KeyDataError k{};
  // Each budget value spells out its own index: 520 is kind 5, channel 2, first half, and 521 the
  // second half. The halves meet between pixel 511 and pixel 512. The last kind has one value per
  // pixel and is taken from Response_f2_SMDep instead, which the two negative numbers prove.
  for (int kind = 0; kind < 7; ++kind)
    for (int c = 0; c < 4; ++c)
      for (int h = 0; h < 2; ++h) k.budget[kind][c][h] = 100.0f * kind + 10.0f * c + h;
  k.Response_f2_SMDep[2][511] = -1.5f;
  k.Response_f2_SMDep[2][512] = -2.5f;
  EXPECT_EQ(KeyDataError__Get(&k, KDE_ETA, 2, 511), 520.0f);
  EXPECT_EQ(KeyDataError__Get(&k, KDE_ETA, 2, 512), 521.0f);
  EXPECT_EQ(KeyDataError__Get(&k, KDE_BSDF, 0, 0), 0.0f);
  EXPECT_EQ(KeyDataError__Get(&k, KDE_KSI, 3, 1023), 631.0f);
  EXPECT_EQ(KeyDataError__Get(&k, KDE_RESPONSE_F2_SMDEP, 2, 511), -1.5f);
  EXPECT_EQ(KeyDataError__Get(&k, KDE_RESPONSE_F2_SMDEP, 2, 512), -2.5f);
  EXPECT_STREQ(KeyDataError2Str(0), "KDE_BSDF");
  EXPECT_STREQ(KeyDataError2Str(7), "KDE_RESPONSE_F2_SMDEP");
}

// A record read without conversion and written back gives the bytes of the file.
struct WriterCase {
  const char* name;
  std::function<size_t(const ProductPositions&)> at;
  size_t size;
  std::function<bool(FILE* in, FILE* out)> copy;
};

// Builds the copy step for one record type. The type is named at each use because it can't be
// deduced from a lambda passed as std::function, and the lambdas are needed because some writers
// take the stream first and others the record.
template <typename R>
std::function<bool(FILE*, FILE*)> copyWith(FunctionStatus (*read)(R*, FILE*, int),
                                           std::function<FunctionStatus(const R*, FILE*)> write) {
  return [read, write](FILE* in, FILE* out) {
    // The 0 turns conversion off, so the record holds the bytes in file order and the writer can
    // be compared with the file directly.
    R r{};
    return read(&r, in, 0) == SUCCESS && write(&r, out) == SUCCESS;
  };
}

// Each entry gives where its record starts, how many bytes it has and how to copy it. The
// EngConversion entry skips 8 bytes to copy the second set and not the first. The size is part of
// the check: the 16608 of KeyDataError are 7 x 4 x 2 budget floats, 224 bytes, plus 4 x 1024
// floats, 16384 bytes.
const WriterCase kWriters[] = {
    {"PIR", [](const ProductPositions&) { return size_t{0}; }, 38,
     [](FILE* in, FILE* out) {
       char pir[38];
       return PIR__read(pir, in) == SUCCESS && PIR__write(pir, out) == SUCCESS;
     }},
    {"FSR1", [](const ProductPositions&) { return size_t{38}; }, 96,
     copyWith<FSR1>(FSR1__read, [](const FSR1* r, FILE* s) { return FSR1__write(r, s); })},
    {"TimeCor", [](const ProductPositions& a) { return a.timeCor; }, 20,
     copyWith<TimeCor>(TimeCor__read,
                       [](const TimeCor* r, FILE* s) { return TimeCor__write(r, s); })},
    {"EngConversion", [](const ProductPositions& a) { return a.engConversion + 8; }, 8,
     copyWith<EngConversion>(
         EngConversion__read,
         [](const EngConversion* r, FILE* s) { return EngConversion__Write(s, r); })},
    {"PropagatorState", [](const ProductPositions& a) { return a.propagator; }, 148,
     copyWith<TYR_PropagatorState>(
         TYR_PropagatorState__read,
         [](const TYR_PropagatorState* r, FILE* s) { return TYR_PropagatorState__Write(s, r); })},
    {"KeyDataError", [](const ProductPositions& a) { return a.keyDataError; }, 16608,
     copyWith<KeyDataError>(KeyDataError__read, [](const KeyDataError* r,
                                                   FILE* s) { return KeyDataError__Write(s, r); })},
    {"BSDF", [](const ProductPositions& a) { return a.bsdf; }, 44,
     copyWith<BSDF>(BSDF__read, [](const BSDF* r, FILE* s) { return BSDF__write(r, s); })},
    {"FPA", [](const ProductPositions& a) { return a.fpa; }, 422,
     copyWith<FPA>(FPA__read, [](const FPA* r, FILE* s) { return FPA__write(r, s); })},
};

class BinaryWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BinaryWriter, WritesTheFieldsAsHeld) {
  BuiltProduct built = buildProduct(smallProduct());
  size_t at = GetParam().at(built.at);
  FILE* in = built.openStream();
  // Jumps straight to the record, so no reader of an earlier record has a part in the result.
  fseeko(in, static_cast<off_t>(at), SEEK_SET);
  bool copied = false;
  std::string written = textOf([&](FILE* out) { copied = GetParam().copy(in, out); });
  fclose(in);
  ASSERT_TRUE(copied);
  std::string expected(built.bytes.begin() + at, built.bytes.begin() + at + GetParam().size);
  // Comparing whole strings also catches a writer that puts out too few or too many bytes, since
  // the lengths must agree.
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Records, BinaryWriter, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpecificHeaderShow, PrintsVersionsTimesAndEntryPoints) {
  LogCapture log;
  Level_1_ProductPtr p = newProduct();
  ASSERT_EQ(readStatic(buildProduct(smallProduct()), p.get()), SUCCESS);
  std::string text = textOf([&](FILE* out) { SPH1__show(&p->SPH1, out); });
  // Each piece is searched for on its own, so the order of the pieces and any text between them
  // are not checked. Day 18262 appears as 1 January 2000, which makes day 0 the first of January
  // 1950, and 43200000 milliseconds are the 12 hours shown.
  for (const std::string& line : std::vector<std::string>{
           "Nref:   2\n",
           "\n SoftwareVersion     : " + programVersionField() +
               "\n KeyDataDataVersion: KD-07\n ProductFormatVersion: 1\n",
           "TimeCor->OrbitNumber: 12345\n"
           "TimeCor->UTC   Days : 18262, Msecs: 43200000, ASCII: 01-JAN-2000 12:00:00.000\n"
           "TimeCor->SBT        : 987654321\nTimeCor->SBT_Period : 3906250\n",
           " PMD entry               : 10\n SubsetCounterEntryPoint : 2\n IntegrationStatus entry "
           ": 3\n"
           " PeltierEntryPoint       : 100\n InstrStatus_2_EntryPoint: 5\n",
           "PMD   2 Conversion Fak.:\n\nEngConversion 0 and 1\n-4.500000 6.750000\n",
           "TYR_PropagatorState\n\n*** StateVector\nUTC Days : 18262, Msecs: 1000, ASCII: "
           "01-JAN-2000 00:00:01.000\n"
           "Orbit Number: 12346\nPosition X: 7000.500000, Y: -1200.250000, Z: 3.750000\n"
           "Velocity X: -1.500000, Y: 7.250000, Z: 0.062500\n",
           "Index\tATT\tDATT\n    0\t0.125000\t-0.500000\n",
           "IATT\t-7\nStatusInit\t3\nRTIME\t12345.625000\nXM\t1.500000\t2.500000\t3.500000\t4."
           "500000\t5.500000\t6.500000\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace skarv_test
