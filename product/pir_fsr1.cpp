/*
 * Reads, writes, builds and prints the identification text and the table of record counts and
 * sizes that open a product, and turns that table into file positions. One template walks the
 * table's sixteen pairs for reading, writing and byte-order conversion, so their file order is set
 * in a single place. The position functions multiply counts by sizes and so need a table already
 * in host order.
 */
#include "product/pir_fsr1.h"

#include <cstring>

#include "product/read_cursor.h"
#include "product/record_io.h"
#include "support/codec.h"
#include "support/log.h"
#include "support/text.h"

using namespace product_io;

namespace {

constexpr LogSite PIR_LOG{LOG_LEVEL_0_TO_1, "PIR"};
constexpr LogSite FSR1_LOG{LOG_LEVEL_0_TO_1, "FSR1"};

// Fixed codes of the identification generator.
constexpr char SATELLITE_CODE[] = "TY";
constexpr char INSTRUMENT_CODE[] = "SKV";
constexpr char PRODUCT_CODE[] = "L1";
}  // namespace

FunctionStatus PIR__read(char* pir, FILE* stream) {
  // Opaque text: nothing to convert.
  if (!ReadCursor(stream).read(pir, PIR_SIZE).complete(PIR_SIZE, PIR_LOG, "5.1__182", "PIR"))
    return FATAL;
  return SUCCESS;
}

FunctionStatus PIR__write(const char* pir, FILE* stream) {
  int n = writeBytes(pir, PIR_SIZE, stream);
  if (n != PIR_SIZE) {
    PIR_LOG.fatal("5.1__224", KIND_WRITE, strfmt("PIR, #written bytes: %d", n));
    return FATAL;
  }
  return SUCCESS;
}

void PIR__show(const char* pir, FILE* stream) {
  for (int i = 0; i < PIR_SIZE; ++i) {
    if (i % 10 == 0) fprintf(stream, "\ni: %3d = ", i);
    fprintf(stream, "%c ", pir[i]);
  }
  fprintf(stream, "\n");
}

// With number 42 the record is TYSKV, 00042, 0001, two characters of the second text, five of the
// first, a blank, L1, then characters 2 to 9 and 10 to 15 of the second text, 38 in all. A number
// above 99999 has too many digits: 123456 is stored as 12345 and the result is FATAL, yet the rest
// of the record is still filled. A negative number turns into a huge unsigned one and ends the
// same way.
FunctionStatus PIR__generate(char* pir, int number, const char* firstText, const char* secondText) {
  FunctionStatus status = SUCCESS;
  memcpy(pir, SATELLITE_CODE, 2);
  memcpy(pir + 2, INSTRUMENT_CODE, 3);
  std::string digits = strfmt("%-.*u", 5, static_cast<unsigned>(number));
  if (digits.size() != 5) status = FATAL;
  memcpy(pir + 5, digits.data(), 5);  // at least five digits are always there
  std::string counter = strfmt("%-.*u", 4, 1u);
  memcpy(pir + 10, counter.data(), 4);
  // The texts are the caller's: a shorter one leaves blanks instead of
  // whatever lies behind its end.
  copyBlankPadded(pir + 14, 2, secondText);
  copyBlankPadded(pir + 16, 5, firstText);
  pir[21] = ' ';
  memcpy(pir + 22, PRODUCT_CODE, 2);
  copyBlankPadded(pir + 24, 8, secondText, 2);
  copyBlankPadded(pir + 32, 6, secondText, 10);
  return status;
}

namespace {
// The sixteen pairs in file order: count field, size field (const for a
// const record).
template <typename Record, typename F>
void forEachPair(Record* fsr, F f) {
  f(fsr->NoOfHeaderRec, fsr->HeaderRecLeng);
  f(fsr->NoOf_FCD_Rec, fsr->FCD_Size);
  f(fsr->NoOf_PCD_Rec, fsr->PCD_Size);
  f(fsr->NoOf_SCD_Rec, fsr->SCD_Size);
  f(fsr->NoOf_MCD_Rec, fsr->MCD_Size);
  f(fsr->NoOf_Spare_Rec, fsr->Spare_Size);
  // In the file a band's count and size lie side by side, while the struct keeps them in two
  // arrays. Six fixed and ten band pairs of 2 + 4 bytes make up the 96 bytes.
  for (int b = 0; b < 10; ++b) f(fsr->NoOfBDR_Rec[b], fsr->BDR_Rec_Size[b]);
}
}  // namespace

FunctionStatus FSR1__read(FSR1* fsr, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  forEachPair(fsr, [&](int16_t& count, int32_t& size) { in.read(count).read(size); });
  if (!in.complete(FSR1_SIZE, FSR1_LOG, "5.1__166", "FSR1")) return FATAL;
  // A short record has already returned above, with its fields still in file order.
  if (in.convert()) FSR1__Sun2Host(fsr);
  return SUCCESS;
}

void FSR1__Sun2Host(FSR1* fsr) {
  forEachPair(fsr, [](int16_t& count, int32_t& size) {
    Sun2Host(count);
    Sun2Host(size);
  });
}

FunctionStatus FSR1__write(const FSR1* fsr, FILE* stream) {
  int total = 0;
  forEachPair(fsr, [&](const int16_t& count, const int32_t& size) {
    // The members go out one by one because the struct's order and padding differ from the file.
    // Bytes are written as they stand in memory, without conversion.
    total += writeBytes(&count, sizeof count, stream);
    total += writeBytes(&size, sizeof size, stream);
  });
  if (total != FSR1_SIZE) {
    FSR1_LOG.fatal("5.1__264", KIND_WRITE, strfmt("FSR1, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

void FSR1__show(const FSR1* fsr, FILE* stream) {
  fprintf(stream, "NoOfHeaderRec  : %5d\n", fsr->NoOfHeaderRec);
  fprintf(stream, "HeaderRecLeng  : %5d\n", fsr->HeaderRecLeng);
  fprintf(stream, "NoOf_FCD_Rec   : %5d\n", fsr->NoOf_FCD_Rec);
  fprintf(stream, "FCD_Size       : %5d\n", fsr->FCD_Size);
  fprintf(stream, "NoOf_PCD_Rec   : %5d\n", fsr->NoOf_PCD_Rec);
  fprintf(stream, "PCD_Size       : %5d\n", fsr->PCD_Size);
  fprintf(stream, "NoOf_SCD_Rec   : %5d\n", fsr->NoOf_SCD_Rec);
  fprintf(stream, "SCD_Size       : %5d\n", fsr->SCD_Size);
  fprintf(stream, "NoOf_MCD_Rec   : %5d\n", fsr->NoOf_MCD_Rec);
  fprintf(stream, "MCD_Size       : %5d\n", fsr->MCD_Size);
  fprintf(stream, "NoOf_Spare_Rec : %5d\n", fsr->NoOf_Spare_Rec);
  fprintf(stream, "Spare_Size     : %5d\n", fsr->Spare_Size);
  for (int b = 0; b < 10; ++b) {
    if (b <= 5)
      fprintf(stream, "Band: %3d, NoOfBDR_Rec: %5d, BDR_Rec_Size: %5d\n", b, fsr->NoOfBDR_Rec[b],
              fsr->BDR_Rec_Size[b]);
    else if (b == 6)
      fprintf(stream, "Blind: %3d, NoOfBlindRec: %5d, BDR_Rec_Size: %5d\n", b, fsr->NoOfBDR_Rec[b],
              fsr->BDR_Rec_Size[b]);
    else
      fprintf(stream, "Stray.: %3d, NoOfStraylightRec: %5d, BDR_Rec_Size: %5d\n", b,
              fsr->NoOfBDR_Rec[b], fsr->BDR_Rec_Size[b]);
  }
}

namespace {
off_t regionLength(int16_t count, int32_t size) {
  return static_cast<off_t>(count) * static_cast<off_t>(size);
}
}  // namespace

// Each region begins where the one before it ends. With one header record of 500 bytes and two FCD
// records of 100, the PCD region starts at 134 + 500 + 200 = 834, and ten PCD records of 737 bytes
// put the next start at 8204.
void FSR1__GetFilePos(const FSR1* fsr, off_t* startPCD, off_t* startSCD, off_t* startMCD,
                      off_t* startBandData) {
  *startPCD = HEADER_FILE_POS + regionLength(fsr->NoOfHeaderRec, fsr->HeaderRecLeng) +
              regionLength(fsr->NoOf_FCD_Rec, fsr->FCD_Size);
  *startSCD = *startPCD + regionLength(fsr->NoOf_PCD_Rec, fsr->PCD_Size);
  *startMCD = *startSCD + regionLength(fsr->NoOf_SCD_Rec, fsr->SCD_Size);
  *startBandData = *startMCD + regionLength(fsr->NoOf_MCD_Rec, fsr->MCD_Size);
}

void FSR1__GetBandFilePos(const FSR1* fsr, off_t startBandData, off_t filePos[10]) {
  filePos[0] = startBandData;
  // A block with count 0 has no length, so the block after it gets the same position.
  for (int b = 1; b < 10; ++b)
    filePos[b] = filePos[b - 1] + regionLength(fsr->NoOfBDR_Rec[b - 1], fsr->BDR_Rec_Size[b - 1]);
}
