/*
 * Reads the product's specific header from the stream, brings it into host order, prints it and
 * checks its versions; the parts below the header can also be written back. The header reader
 * works strictly in file order and calls one reader for each nested part, handing the convert flag
 * down, so a part is converted by its own reader and the enclosing converter leaves it out.
 * Readers return at the first part that fails, and each level adds its own log line. The list of
 * input references is allocated during the read and belongs to the caller afterwards, also after
 * some failures.
 */
#include "product/sph1.h"

#include <cstdlib>
#include <cstring>

#include "product/pir_fsr1.h"
#include "product/read_cursor.h"
#include "product/record_io.h"
#include "support/codec.h"
#include "support/log.h"
#include "support/text.h"
#include "support/utc.h"
#include "support/version.h"

using namespace product_io;

namespace {
// One log site per part, so a failure can be followed from the inside out. A state vector whose
// time cannot be read is reported by StateVector, then by TYR_PropagatorState, then by SPH1.
constexpr LogSite ENG_CONVERSION_LOG{LOG_LEVEL_0_TO_1, "EngConversion"};
constexpr LogSite SPH1_LOG{LOG_LEVEL_0_TO_1, "SPH1"};
constexpr LogSite STATE_VECTOR_LOG{LOG_LEVEL_0_TO_1, "StateVector"};
constexpr LogSite TIME_COR_LOG{LOG_LEVEL_0_TO_1, "TimeCor"};
constexpr LogSite TYR_PROPAGATOR_STATE_LOG{LOG_LEVEL_0_TO_1, "TYR_PropagatorState"};
}  // namespace

// ---------------------------------------------------------------- TimeCor

FunctionStatus TimeCor__read(TimeCor* tc, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  in.read(tc->OrbitNumber);
  // The time is a nested record: its reader gets the cursor's convert flag, and on success its 8
  // bytes are added to the count.
  const FunctionStatus status = in.record(UTC__read, &tc->UTC, UTC_SIZE);
  if (status != SUCCESS) {
    TIME_COR_LOG.message("5.1__91", status, KIND_READ, "Time Correlation UTC time");
    // The time reader's own status is passed on here, while a wrong byte count further down is
    // always FATAL.
    return status;
  }
  in.read(tc->SBT).read(tc->SBT_Period);
  // This also catches an orbit number that came short before the time was read, because a failed
  // cursor stays failed.
  if (!in.complete(TIME_COR_SIZE, TIME_COR_LOG, "5.1__102", "Time Correlation")) return FATAL;
  if (in.convert()) TimeCor__Sun2Host(tc);
  return SUCCESS;
}

// The time is not touched here, since UTC__read was given the convert flag itself. Converting a
// field twice on a host that swaps bytes would bring back the file order.
void TimeCor__Sun2Host(TimeCor* tc) {
  Sun2Host(tc->OrbitNumber);
  Sun2Host(tc->SBT);
  Sun2Host(tc->SBT_Period);
}

FunctionStatus TimeCor__write(const TimeCor* tc, FILE* stream) {
  // The time is written as its two members, days first, which gives five fields of four bytes, 20
  // in all. Values go out in the byte order they have in memory, so the caller decides which order
  // reaches the file.
  int total = writeBytes(&tc->OrbitNumber, 4, stream);
  total += writeBytes(&tc->UTC.days, 4, stream);
  total += writeBytes(&tc->UTC.milliseconds, 4, stream);
  total += writeBytes(&tc->SBT, 4, stream);
  total += writeBytes(&tc->SBT_Period, 4, stream);
  if (total != TIME_COR_SIZE) {
    TIME_COR_LOG.fatal("5.1__161", KIND_WRITE,
                       strfmt("Time Correlation, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

void TimeCor__show(const TimeCor* tc, FILE* stream) {
  fprintf(stream, "TimeCor->OrbitNumber: %u\n", tc->OrbitNumber);
  fprintf(stream, "TimeCor->UTC   Days : %u, Msecs: %u, ASCII: %s\n", tc->UTC.days,
          tc->UTC.milliseconds, UTC__timeText(tc->UTC).c_str());
  fprintf(stream, "TimeCor->SBT        : %u\n", tc->SBT);
  fprintf(stream, "TimeCor->SBT_Period : %u\n", tc->SBT_Period);
}

// ------------------------------------------------------------ StateVectorC

FunctionStatus StateVectorC__read(StateVectorC* sv, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // Taken before the first read, so that the failure line can tell how far the time reader got. A
  // stream without a position gives a negative start, and the line then reports 0 bytes.
  const off_t start = ftello(stream);
  if (in.record(UTC__read, &sv->UTC, UTC_SIZE) != SUCCESS) {
    // The bytes the time reader took before it failed.
    STATE_VECTOR_LOG.fatal(
        "5.1__104", KIND_READ,
        strfmt("StateVector UTC time, #read bytes: %d", bytesSince(stream, start)));
    return FATAL;
  }
  in.read(sv->OrbitNumber);
  for (float& v : sv->Position) in.read(v);
  for (float& v : sv->Velocity) in.read(v);
  // The 8 bytes of the time are part of this count, so the size covers the whole state vector and
  // not just the fields read here.
  if (!in.complete(STATE_VECTOR_SIZE, STATE_VECTOR_LOG, "5.1__128", "StateVector")) return FATAL;
  if (in.convert()) StateVectorC__Sun2Host(sv);
  return SUCCESS;
}

// The time is left out, as in TimeCor__Sun2Host.
void StateVectorC__Sun2Host(StateVectorC* sv) {
  Sun2Host(sv->OrbitNumber);
  Sun2Host(sv->Position);
  Sun2Host(sv->Velocity);
}

FunctionStatus StateVectorC__write(const StateVectorC* sv, FILE* stream) {
  int total = writeBytes(&sv->UTC.days, 4, stream);
  total += writeBytes(&sv->UTC.milliseconds, 4, stream);
  total += writeBytes(&sv->OrbitNumber, 4, stream);
  // A failed write does not stop the later ones. The total is the sum of what was really written
  // and is judged once at the end.
  for (const float& v : sv->Position) total += writeBytes(&v, 4, stream);
  for (const float& v : sv->Velocity) total += writeBytes(&v, 4, stream);
  if (total != STATE_VECTOR_SIZE) {
    STATE_VECTOR_LOG.fatal("5.1__242", KIND_WRITE,
                           strfmt("StateVector, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

void StateVectorC__show(const StateVectorC* sv, FILE* stream) {
  fprintf(stream, "\n*** StateVector\n");
  fprintf(stream, "UTC Days : %u, Msecs: %u, ASCII: %s\n", sv->UTC.days, sv->UTC.milliseconds,
          UTC__timeText(sv->UTC).c_str());
  fprintf(stream, "Orbit Number: %u\n", sv->OrbitNumber);
  fprintf(stream, "Position X: %f, Y: %f, Z: %f\n", sv->Position[0], sv->Position[1],
          sv->Position[2]);
  fprintf(stream, "Velocity X: %f, Y: %f, Z: %f\n", sv->Velocity[0], sv->Velocity[1],
          sv->Velocity[2]);
}

// ----------------------------------------------------- TYR_PropagatorState

FunctionStatus TYR_PropagatorState__read(TYR_PropagatorState* ps, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // The nested reader converts the state vector, including its time, before the fields of this
  // record are read. If a later field comes short, the state vector is therefore already in host
  // order while the fields read here are not.
  if (in.record(StateVectorC__read, &ps->StateVectorC, STATE_VECTOR_SIZE) != SUCCESS) {
    TYR_PROPAGATOR_STATE_LOG.fatal("5.1__106", KIND_READ, "TYR_PropagatorState, StateVector");
    return FATAL;
  }
  in.read(ps->ATT).read(ps->DATT).read(ps->IATT).read(ps->StatusInit).read(ps->RTIME).read(ps->XM);
  if (!in.complete(TYR_PROPAGATOR_STATE_SIZE, TYR_PROPAGATOR_STATE_LOG, "5.1__149",
                   "TYR_PropagatorState Parameter"))
    return FATAL;
  if (in.convert()) TYR_PropagatorState__Sun2Host(ps);
  return SUCCESS;
}

// Covers just the fields that TYR_PropagatorState__read takes from the stream itself; the state
// vector has been through its own converter by then.
void TYR_PropagatorState__Sun2Host(TYR_PropagatorState* ps) {
  Sun2Host(ps->ATT);
  Sun2Host(ps->DATT);
  Sun2Host(ps->IATT);
  Sun2Host(ps->StatusInit);
  Sun2Host(ps->RTIME);
  Sun2Host(ps->XM);
}

FunctionStatus TYR_PropagatorState__Write(FILE* stream, const TYR_PropagatorState* ps) {
  if (StateVectorC__write(&ps->StateVectorC, stream) != SUCCESS) {
    TYR_PROPAGATOR_STATE_LOG.fatal(
        "5.1__201", KIND_WRITE,
        strfmt("TYR_PropagatorState, StateVector, #written bytes: %d", 0));  // nothing before it
    return FATAL;
  }
  // The state vector writer returns a status and no count, but its success means that all its
  // bytes went out. Starting from its size makes the total, and the number in the failure line,
  // cover the whole record.
  int total = STATE_VECTOR_SIZE;
  total += writeBytes(ps->ATT, sizeof ps->ATT, stream);
  total += writeBytes(ps->DATT, sizeof ps->DATT, stream);
  total += writeBytes(&ps->IATT, 4, stream);
  total += writeBytes(&ps->StatusInit, 4, stream);
  total += writeBytes(&ps->RTIME, 8, stream);
  total += writeBytes(ps->XM, sizeof ps->XM, stream);
  if (total != TYR_PROPAGATOR_STATE_SIZE) {
    TYR_PROPAGATOR_STATE_LOG.fatal(
        "5.1__248", KIND_WRITE, strfmt("TYR_PropagatorState Parameter, #write bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

void TYR_PropagatorState__Show(FILE* stream, const TYR_PropagatorState* ps) {
  fprintf(stream, "TYR_PropagatorState\n");
  StateVectorC__show(&ps->StateVectorC, stream);
  fprintf(stream, "Index\tATT\tDATT\n");
  for (int i = 0; i < 3; ++i) fprintf(stream, "%5d\t%lf\t%lf\n", i, ps->ATT[i], ps->DATT[i]);
  fprintf(stream, "IATT\t%d\n", ps->IATT);
  fprintf(stream, "StatusInit\t%d\n", ps->StatusInit);
  fprintf(stream, "RTIME\t%lf\n", ps->RTIME);
  fprintf(stream, "XM");
  for (double v : ps->XM) fprintf(stream, "\t%lf", v);
  fprintf(stream, "\n");
}

// ---------------------------------------------------------- EngConversion

FunctionStatus EngConversion__read(EngConversion* ec, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  in.read(ec->Factor);
  if (!in.complete(ENG_CONVERSION_SIZE, ENG_CONVERSION_LOG, "5.1__98", "Conversion Parameter"))
    return FATAL;
  if (in.convert()) EngConversion__Sun2Host(ec);
  return SUCCESS;
}

void EngConversion__Sun2Host(EngConversion* ec) { Sun2Host(ec->Factor); }

FunctionStatus EngConversion__Write(FILE* stream, const EngConversion* ec) {
  // The length comes from the format constant and not from the array, so Factor must hold at least
  // that many bytes.
  int n = writeBytes(ec->Factor, ENG_CONVERSION_SIZE, stream);
  if (n != ENG_CONVERSION_SIZE) {
    ENG_CONVERSION_LOG.fatal("5.1__150", KIND_WRITE,
                             strfmt("Conversion Parameter, #written bytes: %d", n));
    return FATAL;
  }
  return SUCCESS;
}

void EngConversion__Show(FILE* stream, const EngConversion* ec) {
  fprintf(stream, "\nEngConversion 0 and 1\n");
  fprintf(stream, "%f %f\n", ec->Factor[0], ec->Factor[1]);
}

// ------------------------------------------------------------------- SPH1

FunctionStatus SPH1__read(SPH1* sph, FILE* stream, int convert) {
  // After a failure Nref says how many references the block holds complete,
  // and a count of 0 has no block.
  sph->InputDataReference = nullptr;
  // Each group of fields has a cursor of its own, so a failure line gives the bytes of that group
  // and not of the whole header.
  ReadCursor count(stream, convert);
  if (!count.read(sph->Nref).complete(2, SPH1_LOG, "4.2__4769",
                                      "SPH1, number of input data references (Nref)")) {
    sph->Nref = 0;
    return FATAL;
  }
  // Decoded at once: the allocation needs it.
  if (count.convert()) Sun2Host(sph->Nref);

  if (sph->Nref != 0) {
    // The count has 16 bits, so the product stays within int: 32767 * 38 is 1245146. For a count
    // of -2 it is -76; the pointer then stays null and the call ends in the allocation branch
    // below, with that number in the log line.
    int bytes = sph->Nref * PIR_SIZE;
    // A negative count would turn into a huge size: it never reaches malloc.
    if (sph->Nref > 0) sph->InputDataReference = static_cast<char*>(malloc(bytes));
    // Reached by a negative count as well as by a failed malloc. Nref goes back to 0 so that
    // nobody walks a list that does not exist.
    if (sph->InputDataReference == nullptr) {
      sph->Nref = 0;
      SPH1_LOG.fatal(
          "4.2__4807", KIND_ALLOCATE,
          strfmt("SPH1, memory for input data reference, #bytes to allocate: %d", bytes));
      return FATAL;
    }
    for (int i = 0; i < sph->Nref; ++i) {
      if (PIR__read(sph->InputDataReference + PIR_SIZE * i, stream) != SUCCESS) {
        // Keeps count and block in step: if reference 3 fails, Nref becomes 3 and references 0 to
        // 2 stay usable in a block allocated for the full number. If the first one fails, there is
        // nothing to keep and the block is freed.
        sph->Nref = static_cast<int16_t>(i);
        if (i == 0) {
          free(sph->InputDataReference);
          sph->InputDataReference = nullptr;
        }
        SPH1_LOG.fatal("4.2__4823", KIND_READ, strfmt("SPH1, Input Data Reference[%4d]", i));
        return FATAL;
      }
    }
  }

  // From here on a failure leaves the reference block in place with its full count, so the caller
  // has to free it even when the result is not SUCCESS.
  ReadCursor versions(stream, convert);
  versions.read(sph->SoftwareVersion).read(sph->KeyDataDataVersion).read(sph->ProductFormatVersion);
  if (!versions.complete(12, SPH1_LOG, "4.2__4853", "SPH1, SoftwareVersion or KeyDataDataVersion"))
    return FATAL;

  const off_t start = ftello(stream);
  // Any failure of the time correlation becomes FATAL at this level, whereas the conversion
  // factors and the propagator state below pass their reader's status on.
  FunctionStatus status = TimeCor__read(&sph->TimeCor, stream, convert);
  if (status != SUCCESS) {
    // The bytes the time correlation reader took before it failed.
    SPH1_LOG.fatal("4.2__4873", KIND_READ,
                   strfmt("SPH1, Time correlation, #read bytes: %d", bytesSince(stream, start)));
    return FATAL;
  }

  ReadCursor entryPoints(stream, convert);
  // Five entry points of two bytes each make up the 10 bytes checked below.
  entryPoints.read(sph->PMD_EntryPoint)
      .read(sph->SubsetCounterEntryPoint)
      .read(sph->IntegrationStatusEntryPoint)
      .read(sph->PeltierEntryPoint)
      .read(sph->InstrStatus_2_EntryPoint);
  if (!entryPoints.complete(10, SPH1_LOG, "4.2__4904", "SPH1, auxiliary data entry points"))
    return FATAL;

  // One pair of conversion factors per PMD. The loop stops at the first that fails, and k in the
  // log line tells which one it was.
  for (int k = 0; k < 3; ++k) {
    status = EngConversion__read(&sph->EngConversion[k], stream, convert);
    if (status != SUCCESS) {
      SPH1_LOG.message("4.2__4927", status, KIND_READ,
                       strfmt("SPH1, PMD[ %4d] Engineering Conversion factors", k));
      return status;
    }
  }

  status = TYR_PropagatorState__read(&sph->TYR_PropagatorState, stream, convert);
  if (status != SUCCESS) {
    SPH1_LOG.message("4.2__4950", status, KIND_READ, "SPH1, TYR_PropagatorState");
    return status;
  }

  // Comes last, so after an earlier failure the format version and the entry points are still in
  // file order, although Nref and the nested parts read by then have been converted.
  if (convert) SPH1__Sun2Host(sph);
  return SUCCESS;
}

// Nref is missing on purpose: SPH1__read has converted it before the allocation, and a second
// conversion could turn it into a wrong count for the block. The two version texts are plain
// characters and have no byte order.
void SPH1__Sun2Host(SPH1* sph) {
  Sun2Host(sph->ProductFormatVersion);
  Sun2Host(sph->PMD_EntryPoint);
  Sun2Host(sph->SubsetCounterEntryPoint);
  Sun2Host(sph->IntegrationStatusEntryPoint);
  Sun2Host(sph->PeltierEntryPoint);
  Sun2Host(sph->InstrStatus_2_EntryPoint);
}

// Prints a warning to standard output and lets the caller go on; a different version is no error
// here.
void SPH1__checkSoftwareVersion(const SPH1* sph) {
  // The program's version as a product stores it: five characters, blank-padded.
  std::string program = strfmt("%-5.5s", SKARV_VERSION);
  // The program's version is cut or padded to five characters first: 3.10.2 becomes "3.10." and
  // 3.1 gets two blanks. The comparison stops after five characters because the stored text need
  // not end in a zero byte.
  if (strncmp(sph->SoftwareVersion, program.c_str(), 5) == 0) return;
  // The product's version is five characters at most, ended at a zero byte.
  int length = static_cast<int>(strnlen(sph->SoftwareVersion, sizeof sph->SoftwareVersion));
  printf("\t************************************************************\n");
  printf("\t** WARNING: The software version used to generate the     **\n");
  printf("\t**          Level 1 product (%.*s) is different to the   **\n", length,
         sph->SoftwareVersion);
  printf("\t**          version of the extraction program (%s)     **\n", program.c_str());
  printf("\t************************************************************\n");
}

// Unlike the software version, a format version other than 1 is refused. The header must have been
// converted before: the bytes 00 01 taken unconverted on a little-endian host read as 256 and
// would fail.
FunctionStatus SPH1__checkProductVersion(const SPH1* sph) {
  if (sph->ProductFormatVersion == 1) return SUCCESS;
  SPH1_LOG.fatal(
      "5.3__659", KIND_READ,
      "level 1 product because the product version of the extract software doesn't match "
      "the product version of the product file");
  return FATAL;
}

void SPH1__show(const SPH1* sph, FILE* stream) {
  fprintf(stream, "Nref: %3d\n", sph->Nref);
  // The block is null when the header names no references or the first one could not be read.
  // Otherwise Nref says how many complete records of 38 characters it holds.
  if (sph->InputDataReference != nullptr)
    for (int i = 0; i < sph->Nref; ++i) PIR__show(sph->InputDataReference + PIR_SIZE * i, stream);
  fprintf(stream, " SoftwareVersion     : ");
  // Written character by character over the array's length, since the text may have no terminator.
  // The key data version below is handled the same way.
  for (char c : sph->SoftwareVersion) fprintf(stream, "%c", c);
  fprintf(stream, "\n");
  fprintf(stream, " KeyDataDataVersion: ");
  for (char c : sph->KeyDataDataVersion) fprintf(stream, "%c", c);
  fprintf(stream, "\n");
  fprintf(stream, " ProductFormatVersion: %hd\n", sph->ProductFormatVersion);
  TimeCor__show(&sph->TimeCor, stream);
  fprintf(stream, " PMD entry               : %hd\n", sph->PMD_EntryPoint);
  fprintf(stream, " SubsetCounterEntryPoint : %hd\n", sph->SubsetCounterEntryPoint);
  fprintf(stream, " IntegrationStatus entry : %hd\n", sph->IntegrationStatusEntryPoint);
  fprintf(stream, " PeltierEntryPoint       : %hd\n", sph->PeltierEntryPoint);
  fprintf(stream, " InstrStatus_2_EntryPoint: %hd\n", sph->InstrStatus_2_EntryPoint);
  for (int k = 0; k < 3; ++k) {
    fprintf(stream, "PMD %3d Conversion Fak.:\n", k);
    EngConversion__Show(stream, &sph->EngConversion[k]);
  }
  TYR_PropagatorState__Show(stream, &sph->TYR_PropagatorState);
}
