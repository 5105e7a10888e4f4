/*
 * Moves the fixed-size records of a Level 0 file between a stream and buffers the caller owns, and
 * takes single fields out of them by byte offset. Numbers are decoded only in the extract
 * functions and in those for the internal package header; the plain read and write functions pass
 * bytes through. The file record functions chain the single-record ones in file order and stop at
 * the first failure, so a failed header gives two log lines, one from the record and one from the
 * file record. Apart from the stream position nothing is kept between calls.
 */
#include "level0/level_0_records.h"

#include <cstring>

#include "product/read_cursor.h"
#include "product/record_io.h"
#include "support/codec.h"
#include "support/log.h"
#include "support/single_precision.h"
#include "support/text.h"
#include "support/utc.h"

using namespace product_io;

namespace {

constexpr LogSite MPH_LOG{LOG_LEVEL_0_TO_1, "MPH"};

// Offsets of the interpreted fields of the main product header.
constexpr int MPH_PRODUCT_TIME = 19;
// Fields 6 and 7 fill bytes 44 to 69. With the 8 bytes of field 16 they make the 34 bytes of
// MPH_PART_SIZE, so the two sizes and that constant must change together.
constexpr int MPH_FIELDS_6_7 = 44;
constexpr int MPH_FIELDS_6_7_SIZE = 26;
// The 24-character text ends at byte 108, where the first of two 4-byte words begins. The state
// vector is laid out alike: text from 128, three position words from 152, three velocity words
// from 164, ending at 176, which is MPH_SIZE.
constexpr int MPH_CORRELATION_TIME = 84;
constexpr int MPH_SBT = 108;
constexpr int MPH_SBT_PERIOD = 112;
constexpr int MPH_FIELD_16 = 116;
constexpr int MPH_FIELD_16_SIZE = 8;
constexpr int MPH_STATE_VECTOR_TIME = 128;
constexpr int MPH_POSITION = 152;
constexpr int MPH_VELOCITY = 164;
constexpr int MPH_TIME_TEXT_SIZE = 24;
// Units of the stored position and velocity numbers.
constexpr double POSITION_UNIT = 0.00001;
// A stored velocity of 750000000 becomes 7.5, and a stored position of 700000000 becomes 7000 with
// the unit above.
constexpr double VELOCITY_UNIT = 0.00000001;
// SPH fields 5 and 6.
constexpr int SPH_FIELDS_5_6 = 282;

// A buffer read or written whole; a count other than its size is one FATAL
// line naming the record.
FunctionStatus readWhole(char* buffer, int size, FILE* stream, const char* name,
                         const char* messageId) {
  // The log site is built from the record's name, so one function serves the MPH, the SPH and the
  // record number. After FATAL the buffer's content must not be used.
  if (!ReadCursor(stream).read(buffer, static_cast<size_t>(size)).complete(size)) {
    LogSite{LOG_LEVEL_0_TO_1, name}.fatal(messageId, KIND_READ, name);
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus writeWhole(const char* buffer, int size, FILE* stream, const char* name,
                          const char* messageId) {
  // A failed write is not rolled back: the bytes already accepted stay in the stream.
  if (writeBytes(buffer, static_cast<size_t>(size), stream) != size) {
    LogSite{LOG_LEVEL_0_TO_1, name}.fatal(messageId, KIND_WRITE, name);
    return FATAL;
  }
  return SUCCESS;
}

// The time text at `offset`, terminated, into `utc`; an illegal text is
// logged with `message` after the time conversion's own line.
bool extractTime(const char* mph, int offset, UTC* utc, const char* messageId,
                 const char* message) {
  // The text in the header has no terminator and runs straight into the next field, so it is
  // copied into a buffer one byte longer before it is parsed.
  char text[MPH_TIME_TEXT_SIZE + 1];
  std::memcpy(text, mph + offset, MPH_TIME_TEXT_SIZE);
  text[MPH_TIME_TEXT_SIZE] = '\0';
  if (ASCII_2_UTC(text, utc) == SUCCESS) return true;
  // The message is itself the format and must hold exactly one %s, which takes the rejected text.
  MPH_LOG.fatal(messageId, KIND_NONE, strfmt(message, text));
  return false;
}

}  // namespace

// -------------------------------------------------------------------- MPH

FunctionStatus MPH__read(char* mph, FILE* stream) {
  return readWhole(mph, MPH_SIZE, stream, "MPH", "4.1__102");
}

FunctionStatus MPH__write(const char* mph, FILE* stream) {
  return writeWhole(mph, MPH_SIZE, stream, "MPH", "4.1__62");
}

// Needs a buffer of the full MPH_SIZE bytes, since the last velocity word ends at byte 176. The
// three time texts are checked independently, so one bad header can log up to three failures.
FunctionStatus MPH__extract(const char* mph, UTC* productTime, TimeCor* timeCorrelation,
                            StateVectorC* stateVector, char* identification) {
  bool ok = extractTime(mph, MPH_PRODUCT_TIME, productTime, "4.1__156",
                        "illegal time specification in Product time of MPH, %s");

  // With &= the call on the right runs even when ok is already false; a && here would skip the
  // conversion and leave this time unset.
  ok &= extractTime(mph, MPH_CORRELATION_TIME, &timeCorrelation->UTC, "4.1__172",
                    "illegal time specification in time correlation of MPH, %s");
  // The cast keeps the 32 bits as they are, so a word of four FF bytes gives 4294967295 and not a
  // negative count.
  timeCorrelation->SBT = static_cast<uint32_t>(DecLong2Long(mph + MPH_SBT));
  timeCorrelation->SBT_Period = static_cast<uint32_t>(DecLong2Long(mph + MPH_SBT_PERIOD));
  // No orbit number is taken from the header, so it is set to zero here and for the state vector
  // below, lest the caller see an old value.
  timeCorrelation->OrbitNumber = 0;

  ok &= extractTime(mph, MPH_STATE_VECTOR_TIME, &stateVector->UTC, "4.1__197",
                    "illegal time specification of State Vector of MPH, %s");
  for (int i = 0; i < 3; ++i) {
    // The product is formed in double and narrowed once at the end. For i = 2 the words read are
    // those at bytes 160 and 172.
    stateVector->Position[i] = to_single(DecLong2Long(mph + MPH_POSITION + 4 * i) * POSITION_UNIT);
    stateVector->Velocity[i] = to_single(DecLong2Long(mph + MPH_VELOCITY + 4 * i) * VELOCITY_UNIT);
  }
  stateVector->OrbitNumber = 0;

  // The two pieces are joined without a gap: bytes 0 to 25 hold fields 6 and 7, bytes 26 to 33
  // hold field 16. This is the size and order that MPH_6_7_16 in the internal package header has.
  std::memcpy(identification, mph + MPH_FIELDS_6_7, MPH_FIELDS_6_7_SIZE);
  std::memcpy(identification + MPH_FIELDS_6_7_SIZE, mph + MPH_FIELD_16, MPH_FIELD_16_SIZE);
  return ok ? SUCCESS : FATAL;
}

// -------------------------------------------------------------------- SPH

FunctionStatus SPH__read(char* sph, FILE* stream) {
  return readWhole(sph, SPH_SIZE, stream, "SPH", "4.1__304");
}

FunctionStatus SPH__write(const char* sph, FILE* stream) {
  return writeWhole(sph, SPH_SIZE, stream, "SPH", "4.1__264");
}

// Copies bytes 282 to 302 of the header. The part needs room for 21 characters and gets no
// terminator.
void SPH__extract(const char* sph, char* part) {
  std::memcpy(part, sph + SPH_FIELDS_5_6, SPH_PART_SIZE);
}

// ------------------------------------------------------------- DSR_REC_NO

FunctionStatus DSR_REC_NO__read(char* number, FILE* stream) {
  return readWhole(number, DSR_REC_NO_SIZE, stream, "DSR_REC_NO", "4.1__417");
}

// The stream comes first here, unlike in the other write functions of the record parts.
FunctionStatus DSR_REC_NO__write(FILE* stream, const char* number) {
  return writeWhole(number, DSR_REC_NO_SIZE, stream, "DSR_REC_NO", "4.1__377");
}

// The four bytes are least significant first: 2C 01 00 00 gives 300.
void DSR_REC_NO__extract(const char* bytes, long* number) { *number = DecLong2Long(bytes); }

// -------------------------------------------------------- Level_0_FileRec

namespace {
constexpr LogSite FILE_REC_LOG{LOG_LEVEL_0_TO_1, "Level_0_FileRec"};
}

// Reads 176 + 304 + 4 + 8000 = 8484 bytes from the current position into four separate buffers,
// each of at least its record's size. A file that ends exactly before the record also counts as a
// failure, reported for the MPH. Buffers after the failing one are not touched.
FunctionStatus Level_0_FileRec__read(char* mph, char* sph, char* number, char* data, FILE* stream) {
  // The descriptions begin with a blank, as the record's lines always had.
  if (MPH__read(mph, stream) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__573", KIND_READ, " MPH");
    return FATAL;
  }
  if (SPH__read(sph, stream) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__585", KIND_READ, " SPH");
    return FATAL;
  }
  if (DSR_REC_NO__read(number, stream) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__597", KIND_READ, " DSR_REC_NO");
    return FATAL;
  }
  // The science data has no reader of its own, so its size is checked here.
  if (!ReadCursor(stream).read(data, SCIENCE_DATA_RECORD_SIZE).complete(SCIENCE_DATA_RECORD_SIZE)) {
    FILE_REC_LOG.fatal("4.1__610", KIND_READ, " Science Data Record");
    return FATAL;
  }
  return SUCCESS;
}

// Must keep the order of the read function, or the file cannot be read back. After a failure the
// parts already written remain, so the stream then ends in an incomplete record.
FunctionStatus Level_0_FileRec__write(const char* mph, const char* sph, const char* number,
                                      const char* data, FILE* stream) {
  if (MPH__write(mph, stream) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__488", KIND_WRITE, " MPH");
    return FATAL;
  }
  if (SPH__write(sph, stream) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__499", KIND_WRITE, " SPH");
    return FATAL;
  }
  if (DSR_REC_NO__write(stream, number) != SUCCESS) {
    FILE_REC_LOG.fatal("4.1__510", KIND_WRITE, " DSR_REC_NO");
    return FATAL;
  }
  if (writeBytes(data, SCIENCE_DATA_RECORD_SIZE, stream) != SCIENCE_DATA_RECORD_SIZE) {
    FILE_REC_LOG.fatal("4.1__523", KIND_WRITE, " Science Data Record (DSR)");
    return FATAL;
  }
  return SUCCESS;
}

// ------------------------------------------------- internal package header

namespace {
constexpr LogSite PCK_HEADER_LOG{LOG_LEVEL_0_TO_1, "InternalPackageHeader"};
// The days follow 34 + 21 characters and the spare byte at 55; with the milliseconds at 60 the
// header ends at 64, its full size.
constexpr int PCK_DAYS = 56;
constexpr int PCK_MILLISECONDS = 60;
}  // namespace

// Decodes a header that is already in memory as its 64 file bytes. The spare byte at 55 is
// skipped, so header->Spare keeps whatever it held before.
void InternalPckHeaderFromDecFormat(const char* bytes, InternalPckHeader* header) {
  header->PackageTime.days = static_cast<uint32_t>(DecLong2Long(bytes + PCK_DAYS));
  header->PackageTime.milliseconds = static_cast<uint32_t>(DecLong2Long(bytes + PCK_MILLISECONDS));
  std::memcpy(header->MPH_6_7_16, bytes, MPH_PART_SIZE);
  std::memcpy(header->SPH_5_6, bytes + MPH_PART_SIZE, SPH_PART_SIZE);
}

// The casts to signed only suit the argument type of Long2DecLong; the 32 bits stay the same. The
// two pointers must name different objects, because memcpy does not allow overlap.
void InternalPckHeader2DecFormat(const InternalPckHeader* header, InternalPckHeader* stored) {
  stored->PackageTime.days =
      static_cast<uint32_t>(Long2DecLong(static_cast<int32_t>(header->PackageTime.days)));
  stored->PackageTime.milliseconds =
      static_cast<uint32_t>(Long2DecLong(static_cast<int32_t>(header->PackageTime.milliseconds)));
  std::memcpy(stored->MPH_6_7_16, header->MPH_6_7_16, MPH_PART_SIZE);
  std::memcpy(stored->SPH_5_6, header->SPH_5_6, SPH_PART_SIZE);
  // The spare byte is not the header's to give: it is a blank, as in the file.
  stored->Spare = ' ';
}

// Unlike the decoding from memory, this also fills Spare with the byte found in the file.
FunctionStatus ReadInternalPckHeader(FILE* stream, InternalPckHeader* header) {
  ReadCursor in(stream);
  in.read(header->MPH_6_7_16)
      .read(header->SPH_5_6)
      .read(header->Spare)
      .read(header->PackageTime.days)
      .read(header->PackageTime.milliseconds);
  // One check covers all five reads, 34 + 21 + 1 + 4 + 4 = 64 bytes. It has to come before the
  // conversion below, which makes sense only for words that arrived whole.
  if (!in.complete(INTERNAL_PCK_HEADER_SIZE, PCK_HEADER_LOG, "5.1__213", "Internal package header"))
    return FATAL;
  // Until these two calls the words are still in file order; after a FATAL return the time is
  // therefore not usable.
  Dec2Host(header->PackageTime.days);
  Dec2Host(header->PackageTime.milliseconds);
  return SUCCESS;
}

// The header stays in host form, as the converted words go into locals. Its Spare is ignored and a
// blank written instead, so reading and writing back a header does not preserve another spare
// byte.
FunctionStatus WriteInternalPckHeader(FILE* stream, const InternalPckHeader* header) {
  const char blank = ' ';
  const int32_t days = Long2DecLong(static_cast<int32_t>(header->PackageTime.days));
  const int32_t milliseconds = Long2DecLong(static_cast<int32_t>(header->PackageTime.milliseconds));
  // The counts are summed and judged once, so a failing write does not stop the later ones. If
  // only the last word is missing, the line logged says 60.
  int total = writeBytes(header->MPH_6_7_16, MPH_PART_SIZE, stream);
  total += writeBytes(header->SPH_5_6, SPH_PART_SIZE, stream);
  total += writeBytes(&blank, 1, stream);
  total += writeBytes(&days, 4, stream);
  total += writeBytes(&milliseconds, 4, stream);
  if (total != INTERNAL_PCK_HEADER_SIZE) {
    PCK_HEADER_LOG.fatal("5.1__151", KIND_WRITE,
                         strfmt("Internal package header, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

namespace {
// Ten bytes to a line; each byte as a signed character widened to unsigned,
// so a byte of 128 or more shows as 2^32 - 256 + byte.
void showBytes(FILE* stream, const char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    // The line break comes before each group, so the caller has to end the last line. For 34 bytes
    // there are four lines, labelled 0, 10, 20 and 30. By the widening described above, a byte of
    // 200 prints as 4294967240.
    if (i % 10 == 0) fprintf(stream, "\n i = %4d : ", i);
    fprintf(stream, "%3u",
            static_cast<unsigned>(static_cast<int>(static_cast<signed char>(bytes[i]))));
  }
}
}  // namespace

// Expects the package time in host form, not the result of InternalPckHeader2DecFormat. The spare
// byte is not shown.
void ShowInternalPckHeader(FILE* stream, InternalPckHeader header) {
  fprintf(stream, "package time UTC Days : %u, Msecs: %u, ASCII: %s\n", header.PackageTime.days,
          header.PackageTime.milliseconds, UTC__timeText(header.PackageTime).c_str());
  fprintf(stream, "MPH_6_7_16:\n");
  showBytes(stream, header.MPH_6_7_16, MPH_PART_SIZE);
  fprintf(stream, "\n");
  fprintf(stream, "SPH_5_6:\n");
  showBytes(stream, header.SPH_5_6, SPH_PART_SIZE);
  fprintf(stream, "\n");
}
