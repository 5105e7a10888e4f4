/*
 * Reads, writes, prints and builds SDH records, whose length varies with Nref, the number of PIR
 * blocks held back to back in InputDataReference. That array has two possible owners: reading
 * allocates it, and SDH__deleteArrays must free it, while SDH__generate points it at storage of
 * the caller, which must not be freed here. Nref can be nonzero while the pointer is null after a
 * failed read, which is why writing and printing test the pointer.
 */
#include "level0/sdh.h"

#include <cstdlib>
#include <cstring>

#include "product/pir_fsr1.h"
#include "product/read_cursor.h"
#include "product/record_io.h"
#include "support/codec.h"
#include "support/log.h"
#include "support/text.h"

using namespace product_io;

namespace {
constexpr LogSite SDH_LOG{LOG_LEVEL_0_TO_1, "SDH"};

// The size a record must have in the file, compared at the end of SDH__Write with the bytes
// counted there.
int fileSize(int16_t nref) { return SDH_FIXED_SIZE + PIR_SIZE * nref; }
}  // namespace

// The old pointer is overwritten, not freed, so a record that was read before must go through
// SDH__deleteArrays first. A failure after the allocation leaves the block attached, and the
// caller still has to release it.
FunctionStatus SDH__read(SDH* sdh, FILE* stream, int convert) {
  // No block until one is taken, so a failed read leaves nothing stale to free.
  sdh->InputDataReference = nullptr;
  if (!ReadCursor(stream)
           .read(sdh->DataSetType)
           .complete(SDH_TEXT_SIZE, SDH_LOG, "5.2__181", "SDH, Data Set Type"))
    return FATAL;
  if (!ReadCursor(stream).read(sdh->Nref).complete(2, SDH_LOG, "5.2__196",
                                                   "SDH, number of input data references (Nref)"))
    return FATAL;
  // The count is converted at once because it sizes the array below. Stored as 00 03, it would
  // read as 768 on a little-endian host without this.
  if (convert) Sun2Host(sdh->Nref);

  // With a count of zero nothing is allocated and the pointer stays null, which is a valid record.
  if (sdh->Nref != 0) {
    const int bytes = PIR_SIZE * sdh->Nref;
    // A negative count would turn into a huge size: it never reaches malloc.
    if (sdh->Nref > 0)
      sdh->InputDataReference = static_cast<char*>(malloc(static_cast<size_t>(bytes)));
    // Catches both a negative count, for which no allocation was tried, and a failed malloc. For a
    // negative count the logged number of bytes is negative too.
    if (sdh->InputDataReference == nullptr)
      return SDH_LOG.fatal(
          "5.2__230", KIND_ALLOCATE,
          strfmt("SDH, memory for input data reference, #bytes to allocate: %d", bytes));
    for (int i = 0; i < sdh->Nref; ++i) {
      // PIR__read has logged the bytes it got.
      if (PIR__read(sdh->InputDataReference + PIR_SIZE * i, stream) != SUCCESS)
        return SDH_LOG.fatal("5.2__245", KIND_READ,
                             strfmt("SDH, Input Data Reference [ %4d], #read bytes: %d", i, 0));
    }
  }

  if (!ReadCursor(stream)
           .read(sdh->SoftwareVersion)
           .complete(SDH_TEXT_SIZE, SDH_LOG, "5.2__262", "SDH, SoftwareVersion"))
    return FATAL;
  // The sub-readers log their own byte counts.
  if (TimeCor__read(&sdh->TimeCor, stream, convert) != SUCCESS)
    return SDH_LOG.fatal("5.2__275", KIND_READ,
                         strfmt("SDH, Time Correlation, #read bytes: %d", 0));
  if (StateVectorC__read(&sdh->StateVector, stream, convert) != SUCCESS)
    return SDH_LOG.fatal("5.2__289", KIND_READ, strfmt("SDH, StateVector, #read bytes: %d", 0));
  if (!ReadCursor(stream).read(sdh->Nraw).complete(2, SDH_LOG, "5.2__301", "SDH, Nraw"))
    return FATAL;
  // Only Nraw is left to convert: Nref was done above, and the two sub-readers were given the
  // convert flag themselves.
  if (convert) SDH__Sun2Host(sdh);
  return SUCCESS;
}

// Not for a record read with convert set, as a second swap would undo the first. Nref is not
// touched.
void SDH__Sun2Host(SDH* sdh) { Sun2Host(sdh->Nraw); }

// Can be called twice, since free accepts null. Setting Nref to zero keeps later loops from
// running over the released block.
void SDH__deleteArrays(SDH* sdh) {
  free(sdh->InputDataReference);
  sdh->InputDataReference = nullptr;
  sdh->Nref = 0;
}

// Nref and Nraw go out in the byte order they have in memory; no conversion is done here. A
// failure leaves the part already written in the stream.
FunctionStatus SDH__Write(FILE* stream, const SDH* sdh) {
  int n = writeBytes(sdh->DataSetType, SDH_TEXT_SIZE, stream);
  if (n != SDH_TEXT_SIZE)
    return SDH_LOG.fatal("5.2__423", KIND_WRITE,
                         strfmt("SDH, Data Set Type, #written bytes: %d", n));
  int total = n;
  n = writeBytes(&sdh->Nref, 2, stream);
  if (n != 2)
    return SDH_LOG.fatal(
        "5.2__439", KIND_WRITE,
        strfmt("SDH, number of input data references (Nref), #written bytes: %d", n));
  total += n;
  for (int i = 0; i < sdh->Nref; ++i) {
    // A record whose read failed before its block was taken has none to write.
    if (sdh->InputDataReference == nullptr ||
        PIR__write(sdh->InputDataReference + PIR_SIZE * i, stream) != SUCCESS)
      return SDH_LOG.fatal("5.2__454", KIND_WRITE, strfmt("SDH, Input Data Reference[ %4d]", i));
    total += PIR_SIZE;
  }
  n = writeBytes(sdh->SoftwareVersion, SDH_TEXT_SIZE, stream);
  if (n != SDH_TEXT_SIZE)
    return SDH_LOG.fatal("5.2__471", KIND_WRITE,
                         strfmt("SDH, SoftwareVersion, #written bytes: %d", n));
  total += n;
  if (TimeCor__write(&sdh->TimeCor, stream) != SUCCESS)
    return SDH_LOG.fatal("5.2__484", KIND_WRITE, "SDH, Time correlation");
  // The sub-writers return a status, not a count, so the fixed size is added once they succeed.
  total += TIME_COR_SIZE;
  if (StateVectorC__write(&sdh->StateVector, stream) != SUCCESS)
    return SDH_LOG.fatal("5.2__496", KIND_WRITE, "SDH, StateVector");
  total += STATE_VECTOR_SIZE;
  n = writeBytes(&sdh->Nraw, 2, stream);
  if (n != 2)
    return SDH_LOG.fatal("5.2__510", KIND_WRITE, strfmt("SDH, Nraw, #written bytes: %d", n));
  total += n;
  // Comes after the whole record is written. It fails if the size constants disagree with the
  // fields, and for a negative Nref, where the loop writes no block but the expected size shrinks.
  if (total != fileSize(sdh->Nref)) return SDH_LOG.fatal("5.2__522", KIND_WRITE, "SDH");
  return SUCCESS;
}

void SDH__show(const SDH* sdh, FILE* stream) {
  fprintf(stream, "Data Set Type       : ");
  // The texts have a fixed length and need not be terminated, so they are printed character by
  // character.
  for (char c : sdh->DataSetType) fprintf(stream, "%c", c);
  fprintf(stream, "\n");
  fprintf(stream, "Nref                : %3d\n", sdh->Nref);
  if (sdh->InputDataReference != nullptr)
    for (int i = 0; i < sdh->Nref; ++i) PIR__show(sdh->InputDataReference + PIR_SIZE * i, stream);
  fprintf(stream, "SoftwareVersion     : ");
  for (char c : sdh->SoftwareVersion) fprintf(stream, "%c", c);
  fprintf(stream, "\n");
  TimeCor__show(&sdh->TimeCor, stream);
  fprintf(stream, "State Vector:\n");
  StateVectorC__show(&sdh->StateVector, stream);
  fprintf(stream, "Nraw: %3d\n", sdh->Nraw);
}

// Carries on after a failure so that the other fields are still filled; the status tells whether
// the record is complete. The record refers to referenceBlock without copying it, so that storage
// must outlive it. An array the record held before is not freed.
FunctionStatus SDH__generate(SDH* sdh, const char* dataSetType, int number, int16_t nref,
                             const char* softwareVersion, const TimeCor* timeCorrelation,
                             const StateVectorC* stateVector, const char* code,
                             std::span<const char* const> referenceTexts,
                             std::span<char> referenceBlock) {
  auto generationFailed = [] { SDH_LOG.fatal("4.4_1544", KIND_NONE, "error generating PIR"); };
  *sdh = SDH{};
  FunctionStatus status = SUCCESS;
  copyBlankPadded(sdh->DataSetType, SDH_TEXT_SIZE, dataSetType);
  // The division counts whole blocks: room for two and a half PIRs admits an nref of 2 but not 3.
  // On refusal neither the count nor the pointer is set, so nothing is read past the storage.
  if (nref < 0 || static_cast<size_t>(nref) > referenceBlock.size() / PIR_SIZE) {
    generationFailed();
    status = FATAL;
  } else {
    sdh->Nref = nref;
    if (nref > 0) sdh->InputDataReference = referenceBlock.data();
    for (int i = 0; i < nref; ++i) {
      // There may be fewer texts than references; the missing ones become null and make the result
      // FATAL.
      const char* text =
          static_cast<size_t>(i) < referenceTexts.size() ? referenceTexts[i] : nullptr;
      // PIR__generate stands first in the condition so that it runs for a missing text as well;
      // with the operands swapped that block would be skipped.
      if (PIR__generate(sdh->InputDataReference + PIR_SIZE * i, number, code, text) != SUCCESS ||
          text == nullptr) {
        generationFailed();
        status = FATAL;
      }
    }
  }
  copyBlankPadded(sdh->SoftwareVersion, SDH_TEXT_SIZE, softwareVersion);
  sdh->TimeCor = *timeCorrelation;
  sdh->StateVector = *stateVector;
  return status;
}
