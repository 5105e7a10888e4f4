/*
 * Reads the fixed calibration part of a product into an FCD, decodes it to host order, and writes
 * or looks up some of its records. FCD__read walks the stream strictly in file order, since each
 * part starts where the last one ended. Each sub-reader checks its byte total and then decodes its
 * own record, while the fields FCD__read takes itself are decoded together at the end. The four
 * arrays with a leading count go through readCounted, which allocates their blocks. A failure
 * stops the walk and is logged twice in most cases, once by the sub-reader and once with its place
 * in the FCD.
 */
#include "product/fcd.h"

#include <cstdlib>

#include "product/read_cursor.h"
#include "product/record_io.h"
#include "support/codec.h"
#include "support/file_util.h"
#include "support/log.h"
#include "support/text.h"

using namespace product_io;

// Indexed by KeyDataError_e, so the order must follow that enum.
const char* const KeyDataErrorStr[8] = {
    "KDE_BSDF", "KDE_RESPONSE", "KDE_F2",  "KDE_SMDEP",
    "KDE_CHI",  "KDE_ETA",      "KDE_KSI", "KDE_RESPONSE_F2_SMDEP"};

// Each name is padded to ten characters so that the dump lines up. A one-bit state can reach only
// the first two entries.
const char* const DetConfStr[4] = {"        ok", "      dead", "dead pixel", " undefined"};

// The readers fill whole arrays with one read of sizeof bytes, so an array's size in memory must
// equal its size in the file. With 4 channels the budget is 7 * 4 * 2 floats = 224 bytes, and 4 *
// 1024 floats make 16384.
static_assert(sizeof(KeyDataError::budget) == 224 &&
              sizeof(KeyDataError::Response_f2_SMDep) == 16384);
// The spectral coefficients are doubles: 4 channels * 5 coefficients * 8 bytes = 160.
static_assert(sizeof(LeakageC::DarkCurrent) == 16384 && sizeof(SpectralC::coefficient) == 160);
static_assert(sizeof(KeyDataCalibrationL1::EtaOmega) == 4096 &&
              sizeof(FPA::FilterCoefficient) == 400);

namespace {

constexpr LogSite SKARV_LOG{LOG_LEVEL_0_TO_1, "skarv"};
constexpr LogSite BSDF_LOG{LOG_LEVEL_0_TO_1, "BSDF"};
constexpr LogSite FIXED_LOG{LOG_LEVEL_0_TO_1, "Fixed"};
constexpr LogSite FPA_LOG{LOG_LEVEL_0_TO_1, "FPA"};
constexpr LogSite HOT_PIXEL_LOG{LOG_LEVEL_0_TO_1, "HotPixel"};
constexpr LogSite INTENSITY_LOG{LOG_LEVEL_0_TO_1, "Intensity"};
constexpr LogSite KEY_DATA_CALIBRATION_L1_LOG{LOG_LEVEL_0_TO_1, "KeyDataCalibrationL1"};
constexpr LogSite KEY_DATA_ERROR_LOG{LOG_LEVEL_0_TO_1, "KeyDataError"};
constexpr LogSite LEAKAGE_LOG{LOG_LEVEL_0_TO_1, "Leakage"};
constexpr LogSite SPECTRAL_LOG{LOG_LEVEL_0_TO_1, "Spectral"};
constexpr LogSite STRAYLIGHT_CHARACTERISTIC_LOG{LOG_LEVEL_0_TO_1, "StraylightCharacteristic"};

// Bytes between the stream position and the end of the product, measured
// by seeking, so that it holds for memory streams as well as files; -1 when
// the stream cannot seek.
off_t bytesLeft(FILE* stream) {
  // A position at or past the end gives 0, which is a valid answer, while -1 means unknown and
  // makes readCounted skip its limit.
  const off_t here = ftello(stream);
  off_t size = -1;
  if (here < 0 || File__getSize(stream, &size) != SUCCESS) return -1;
  return size > here ? size - here : 0;
}

// The ids and texts of one counted array: the line of a short count, of a
// block that cannot be allocated and of a set that fails.
struct CountedArray {
  const char* countId;
  const char* countText;
  bool countShowsBytes;  // the count line ends in the bytes read
  int setSize;           // bytes of one set in the file and in memory
  const char* allocateId;
  const char* allocateWhat;
  const char* setId;
  const char* setName;  // leads the index of a set that fails
};

// Positions in COUNTED_ARRAYS; the two lists must keep the same order, or a reader would get
// another array's set size and messages.
enum CountedArrayIndex { LEAKAGE_SETS, HOT_PIXELS, SPECTRAL_SETS, KEY_DATA_SETS };

const CountedArray COUNTED_ARRAYS[] = {
    {"5.2__279", "FCD, Number of Leakage Parameter sets", true, LEAKAGE_C_SIZE, "5.2__311",
     "Leakage Parameter", "5.2__322", "Leakage Parameter["},
    {"5.2__349", "FCD, Number of Hot Pixels (Nhot)", true, HOT_PIXEL_C_SIZE, "5.2__385",
     "Hot Pixels", "5.2__397", "Hot Pixel[ "},
    {"5.2__413", "FCD, Number of Spectral parameter sets (Nspec)", true, SPECTRAL_C_SIZE,
     "5.2__448", "spectral parameter", "5.2__459", "Spectral Parameter set["},
    {"5.2__497", "FCD, Number of Scan Mirror Angle (Nang)", false, KEY_DATA_CALIBRATION_L1_SIZE,
     "5.2__534", "KeyDataCalibrationL1 Par.", "5.2__547", "KeyDataCalibrationL1["},
};

// readCounted allocates by file size but indexes by T, so padding in one of these structs would
// make the last sets overrun the block. LeakageC, for instance, is 4 + 12 + 4 + 16384 = 16404
// bytes with no gap.
static_assert(sizeof(LeakageC) == LEAKAGE_C_SIZE && sizeof(HotPixelC) == HOT_PIXEL_C_SIZE);
static_assert(sizeof(SpectralC) == SPECTRAL_C_SIZE &&
              sizeof(KeyDataCalibrationL1) == KEY_DATA_CALIBRATION_L1_SIZE);

// Reads a count (decoded at once when converting, the allocation needs it)
// and then its sets into a block taken with malloc; a count of 0 has no
// block. A negative count is reported like a failed allocation but never
// reaches the allocator (its size would wrap). A count larger than the rest
// of the product can hold gets room only for the sets that can be there and
// the one that then fails to read: the read ends with the same lines, without
// taking memory for sets that do not exist.
// After a failure the count says how many sets the block holds complete, and
// a count of 0 has no block, so no later loop over the count reads past the
// block or into a set that was never read.
template <typename T>
bool readCounted(const CountedArray& a, int16_t& count, T*& block,
                 FunctionStatus (*read)(T*, FILE*, int), FILE* stream, int convert) {
  // Cleared before anything can fail, so that no exit leaves an old pointer beside a new count.
  block = nullptr;
  ReadCursor in(stream, convert);
  if (!in.read(count).complete(sizeof count)) {
    count = 0;
    SKARV_LOG.fatal(a.countId, KIND_READ,
                    a.countShowsBytes ? strfmt("%s, #read bytes: %d", a.countText, in.bytesRead())
                                      : std::string(a.countText));
    return false;
  }
  if (in.convert()) Sun2Host(count);
  if (count == 0) return true;
  if (count > 0) {
    off_t sets = count;
    const off_t left = bytesLeft(stream);
    // The extra set is the one whose read will fail. With a count of 1000 hot pixels and 20 bytes
    // left, 20 / 6 + 1 = 4 sets are allocated; three are read, the fourth fails, and the count
    // becomes 3. An unknown remainder keeps the full count.
    if (left >= 0 && left / a.setSize + 1 < sets) sets = left / a.setSize + 1;
    block = static_cast<T*>(malloc(static_cast<size_t>(sets) * static_cast<size_t>(a.setSize)));
  }
  // A negative count arrives here too, with block still null, and its line then shows a negative
  // number of bytes.
  if (block == nullptr) {
    SKARV_LOG.fatal(
        a.allocateId, KIND_ALLOCATE,
        strfmt("FCD, memory for %s, #bytes to allocate: %d", a.allocateWhat, count * a.setSize));
    count = 0;
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (read(&block[i], stream, convert) != SUCCESS) {
      SKARV_LOG.fatal(a.setId, KIND_READ, strfmt("FCD, %s%4d]", a.setName, i));
      // Sets 0 to i - 1 are complete, so i is their number; it lies below the old count and
      // therefore fits 16 bits.
      count = static_cast<int16_t>(i);
      // With no complete set the block is released here, because a count of 0 promises the owner
      // that there is none.
      if (i == 0) {
        free(block);
        block = nullptr;
      }
      return false;
    }
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------- sub-readers

FunctionStatus KeyDataError__read(KeyDataError* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // 224 + 16384 = 16608 bytes. The floats hold raw file bytes until the conversion below, so they
  // mean nothing after a short read.
  in.read(r->budget).read(r->Response_f2_SMDep);
  if (!in.complete(KEY_DATA_ERROR_SIZE, KEY_DATA_ERROR_LOG, "5.1__152",
                   "KEY_DATA_ERRORS Parameter"))
    return FATAL;
  if (in.convert()) KeyDataError__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus BSDF__read(BSDF* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // Three coefficients and eight polynomial terms, 4 bytes each, give 44.
  for (float& c : r->Coefficient) in.read(c);
  in.read(r->Polynomial);
  if (!in.complete(BSDF_SIZE, BSDF_LOG, "4.2__4434", "BSDF Parameter")) return FATAL;
  if (in.convert()) BSDF__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus StraylightCharacteristic__read(StraylightCharacteristic* r, FILE* stream,
                                              int convert) {
  ReadCursor in(stream, convert);
  in.read(r->UniformLevel);
  // The file runs channel by channel with both ghosts of a channel together. Each ghost takes 2 +
  // 2 + 4 + 4 = 12 bytes, so the record is 16 + 8 * 12 + 2 = 114. Reading field by field keeps the
  // padding at the end of the struct out of the count.
  for (auto& channel : r->Ghost)
    for (StraylightGhost& g : channel)
      in.read(g.Symmetry).read(g.Centre).read(g.Defocusing).read(g.Energy);
  in.read(r->TriangleConvolutionWidth);
  if (!in.complete(STRAYLIGHT_CHARACTERISTIC_SIZE, STRAYLIGHT_CHARACTERISTIC_LOG, "5.1__151",
                   "Straylight Characteristic"))
    return FATAL;
  if (in.convert()) StraylightCharacteristic__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus FPA__read(FPA* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // 20 + 2 + 400 = 422 bytes. The struct has padding after CoefficientsUsed and is larger than the
  // file record, so it can't be read in one piece. NoOfNoise and Noise are not part of the record
  // and keep what they held.
  in.read(r->ScaleFactor).read(r->CoefficientsUsed).read(r->FilterCoefficient);
  if (!in.complete(FPA_SIZE, FPA_LOG, "5.2__424", "FPA Parameter")) return FATAL;
  if (in.convert()) FPA__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus LeakageC__read(LeakageC* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // The order is that of the file; the dark current of every channel comes last as one 16384-byte
  // array.
  in.read(r->ArrayNoise).read(r->PMD_Offset).read(r->PMD_Noise).read(r->DarkCurrent);
  if (!in.complete(LEAKAGE_C_SIZE, LEAKAGE_LOG, "5.1__343", "Leakage Calibration Parameter"))
    return FATAL;
  if (in.convert()) LeakageC__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus FixedC__read(FixedC* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  in.read(r->PixelToPixelGain);
  if (!in.complete(FIXED_C_SIZE, FIXED_LOG, "5.1__197", "Fixed Calibration Parameter"))
    return FATAL;
  if (in.convert()) FixedC__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus HotPixelC__read(HotPixelC* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // Three 2-byte numbers per entry; readCounted calls this once for each hot pixel.
  in.read(r->Record).read(r->Array).read(r->Pixel);
  if (!in.complete(HOT_PIXEL_C_SIZE, HOT_PIXEL_LOG, "5.1__99", "Hot Pixels")) return FATAL;
  if (in.convert()) HotPixelC__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus SpectralC__read(SpectralC* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // 160 bytes of coefficients and 4 doubles of error make 192.
  in.read(r->coefficient).read(r->SpectralError);
  if (!in.complete(SPECTRAL_C_SIZE, SPECTRAL_LOG, "5.1__116", "Spectral Calibration Parameter"))
    return FATAL;
  if (in.convert()) SpectralC__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus IntensityC__read(IntensityC* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // Three tables of 16384 bytes and two groups of three floats come to 49176; the date brings the
  // record to 49184.
  in.read(r->InstrumentResponse)
      .read(r->SunMeanReference)
      .read(r->SunMeanReferenceError)
      .read(r->SunMeanPMD_Value)
      .read(r->SunMeanPMD_Wavelength);
  // Noted before the time reader moves the stream, as the point from which a failure's byte count
  // is measured.
  const off_t timeStart = ftello(stream);
  if (in.record(UTC__read, &r->SunMeanReferenceDate, UTC_SIZE) != SUCCESS) {
    // The bytes the time reader took before it failed.
    INTENSITY_LOG.fatal(
        "5.2__994", KIND_READ,
        strfmt("Intensity UTC time, #read bytes: %d", bytesSince(stream, timeStart)));
    return FATAL;
  }
  if (!in.complete(INTENSITY_C_SIZE, INTENSITY_LOG, "5.2__1008", "Intensity Calibration Parameter"))
    return FATAL;
  if (in.convert()) IntensityC__Sun2Host(r);
  return SUCCESS;
}

FunctionStatus KeyDataCalibrationL1__read(KeyDataCalibrationL1* r, FILE* stream, int convert) {
  ReadCursor in(stream, convert);
  // Two arrays of 1024 floats, 4096 bytes each.
  in.read(r->EtaOmega).read(r->RadianceResponse);
  if (!in.complete(KEY_DATA_CALIBRATION_L1_SIZE, KEY_DATA_CALIBRATION_L1_LOG, "5.1__71",
                   "KeyDataCalibrationL1"))
    return FATAL;
  if (in.convert()) KeyDataCalibrationL1__Sun2Host(r);
  return SUCCESS;
}

// -------------------------------------------------------------- converters

void KeyDataError__Sun2Host(KeyDataError* r) {
  // The converters work in place. A reader called with convert on has already run its own, so
  // calling one again is only for a record that was read unconverted.
  Sun2Host(r->budget);
  Sun2Host(r->Response_f2_SMDep);
}
void BSDF__Sun2Host(BSDF* r) {
  Sun2Host(r->Coefficient);
  Sun2Host(r->Polynomial);
}
void StraylightCharacteristic__Sun2Host(StraylightCharacteristic* r) {
  Sun2Host(r->UniformLevel);
  for (auto& channel : r->Ghost) {
    // The ghost mixes 2-byte and 4-byte fields, so each must be converted at its own width.
    for (StraylightGhost& g : channel) {
      Sun2Host(g.Symmetry);
      Sun2Host(g.Centre);
      Sun2Host(g.Defocusing);
      Sun2Host(g.Energy);
    }
  }
  Sun2Host(r->TriangleConvolutionWidth);
}
// The noise fields are left alone, as they don't come from this record.
void FPA__Sun2Host(FPA* r) {
  Sun2Host(r->ScaleFactor);
  Sun2Host(r->CoefficientsUsed);
  Sun2Host(r->FilterCoefficient);
}
void LeakageC__Sun2Host(LeakageC* r) {
  Sun2Host(r->ArrayNoise);
  Sun2Host(r->PMD_Offset);
  Sun2Host(r->PMD_Noise);
  Sun2Host(r->DarkCurrent);
}
void FixedC__Sun2Host(FixedC* r) { Sun2Host(r->PixelToPixelGain); }
void HotPixelC__Sun2Host(HotPixelC* r) {
  Sun2Host(r->Record);
  Sun2Host(r->Array);
  Sun2Host(r->Pixel);
}
void SpectralC__Sun2Host(SpectralC* r) {
  Sun2Host(r->coefficient);
  Sun2Host(r->SpectralError);
}
// The date was converted by its own reader.
void IntensityC__Sun2Host(IntensityC* r) {
  Sun2Host(r->InstrumentResponse);
  Sun2Host(r->SunMeanReference);
  Sun2Host(r->SunMeanReferenceError);
  Sun2Host(r->SunMeanPMD_Value);
  Sun2Host(r->SunMeanPMD_Wavelength);
}
void KeyDataCalibrationL1__Sun2Host(KeyDataCalibrationL1* r) {
  Sun2Host(r->EtaOmega);
  Sun2Host(r->RadianceResponse);
}

// --------------------------------------------------------------------- FCD

FunctionStatus FCD__read(FCD* fcd, FILE* stream, int convert) {
  // Read here, decoded by FCD__Sun2Host at the end.
  ReadCursor flags(stream, convert);
  // Each part gets a fresh cursor because the length check counts the bytes of one cursor. A
  // return before a counted array is reached leaves its count and pointer as the caller set them,
  // so the caller should zero the record first if it frees blocks after a failure.
  if (!flags.read(fcd->DetectorConfFlags)
           .complete(2, SKARV_LOG, "5.2__193", "FCD, DetectorConfFlags"))
    return FATAL;

  ReadCursor bands(stream, convert);
  // One check covers all band records, so the failure line names the number of bands instead of
  // the one that broke. The byte count tells how far the read came: 13 bytes are two whole records
  // and one byte of the third.
  for (BCR& band : fcd->BCR) bands.read(band.Channel).read(band.Start).read(band.End);
  if (!bands.complete(NUMBER_OF_BANDS * BCR_SIZE)) {
    SKARV_LOG.fatal("5.2__217", KIND_READ,
                    strfmt("FCD, Band configuration record[ %4d], #read bytes: %d", NUMBER_OF_BANDS,
                           bands.bytesRead()));
    return FATAL;
  }

  // The reader's own status is passed on here, where the later parts return FATAL for whatever
  // went wrong.
  FunctionStatus status = KeyDataError__read(&fcd->KeyDataError, stream, convert);
  if (status != SUCCESS) {
    SKARV_LOG.message("5.2__228", status, KIND_READ, "FCD, KeyData Errors");
    return status;
  }
  if (BSDF__read(&fcd->BSDF, stream, convert) != SUCCESS) {
    SKARV_LOG.fatal("5.2__239", KIND_READ, "FCD, BSDF");
    return FATAL;
  }
  if (StraylightCharacteristic__read(&fcd->StraylightCharacteristic, stream, convert) != SUCCESS) {
    SKARV_LOG.fatal("5.2__252", KIND_READ, "FCD, StrayLight Characteristic Parameter");
    return FATAL;
  }
  if (FPA__read(&fcd->FPA, stream, convert) != SUCCESS) {
    SKARV_LOG.fatal("5.2__264", KIND_READ, "FCD, FPA Parameter");
    return FATAL;
  }

  // Leakage and dark-current sets.
  if (!readCounted(COUNTED_ARRAYS[LEAKAGE_SETS], fcd->Nleak, fcd->LeakageC, LeakageC__read, stream,
                   convert))
    return FATAL;

  // The gain table lies between the leakage sets and the hot pixels. From here on a failure leaves
  // earlier blocks allocated with valid counts, and the owner has to free them.
  if (FixedC__read(&fcd->FixedC, stream, convert) != SUCCESS) {
    SKARV_LOG.fatal("5.2__335", KIND_READ, "FCD, Fixed Calalibration Parameter");
    return FATAL;
  }

  if (!readCounted(COUNTED_ARRAYS[HOT_PIXELS], fcd->Nhot, fcd->HotPixelC, HotPixelC__read, stream,
                   convert))
    return FATAL;
  if (!readCounted(COUNTED_ARRAYS[SPECTRAL_SETS], fcd->Nspec, fcd->SpectralC, SpectralC__read,
                   stream, convert))
    return FATAL;

  ReadCursor index(stream, convert);
  if (!index.read(fcd->SpectralCalibrationIndex)
           .complete(2, SKARV_LOG, "5.2__476", "FCD, Intensity Calibration Parameter"))
    return FATAL;

  if (IntensityC__read(&fcd->IntensityC, stream, convert) != SUCCESS) {
    SKARV_LOG.fatal("5.2__485", KIND_READ, "FCD, Intensity Calibration Parameter");
    return FATAL;
  }

  // Pre-flight key data, one set per scan-mirror angle.
  if (!readCounted(COUNTED_ARRAYS[KEY_DATA_SETS], fcd->Nang, fcd->KeyDataCalibrationL1,
                   KeyDataCalibrationL1__read, stream, convert))
    return FATAL;

  // Only after every part was read; an earlier return leaves the flags and band limits in file
  // order.
  if (convert) FCD__Sun2Host(fcd);
  return SUCCESS;
}

void FCD__Sun2Host(FCD* fcd) {
  // Covers just the fields that FCD__read takes itself. The counts and sub-records were decoded as
  // they were read, and a second conversion here would spoil them. For an FCD read without
  // conversion this call alone is therefore not enough.
  Sun2Host(fcd->DetectorConfFlags);
  for (BCR& band : fcd->BCR) {
    Sun2Host(band.Channel);
    Sun2Host(band.Start);
    Sun2Host(band.End);
  }
  Sun2Host(fcd->SpectralCalibrationIndex);
}

// ----------------------------------------------------------------- writers

FunctionStatus BSDF__write(const BSDF* r, FILE* stream) {
  // Totals are compared only at the end, so a failed write doesn't stop the ones after it, and a
  // FATAL return can leave part of a record in the stream. Nothing is converted back: a decoded
  // record goes out in host order.
  int total = 0;
  for (const float& c : r->Coefficient) total += writeBytes(&c, 4, stream);
  total += writeBytes(r->Polynomial, sizeof r->Polynomial, stream);
  if (total != BSDF_SIZE) {
    BSDF_LOG.fatal("4.2__4495", KIND_WRITE, strfmt("BSDF Parameter, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

FunctionStatus FPA__write(const FPA* r, FILE* stream) {
  // Written field by field to leave out the struct's padding and the attached noise, which gives
  // the 422 bytes that FPA__read expects.
  int total = writeBytes(r->ScaleFactor, sizeof r->ScaleFactor, stream);
  total += writeBytes(&r->CoefficientsUsed, 2, stream);
  total += writeBytes(r->FilterCoefficient, sizeof r->FilterCoefficient, stream);
  if (total != FPA_SIZE) {
    FPA_LOG.fatal("5.2__492", KIND_WRITE, strfmt("FPA Parameter, #write bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

// The stream comes first here, unlike in the other writers.
FunctionStatus KeyDataError__Write(FILE* stream, const KeyDataError* r) {
  int total = writeBytes(r->budget, sizeof r->budget, stream);
  total += writeBytes(r->Response_f2_SMDep, sizeof r->Response_f2_SMDep, stream);
  if (total != KEY_DATA_ERROR_SIZE) {
    KEY_DATA_ERROR_LOG.fatal("5.1__213", KIND_WRITE,
                             strfmt("KEY_DATA_ERRORS Parameter, #written bytes: %d", total));
    return FATAL;
  }
  return SUCCESS;
}

// ---------------------------------------------------------------- accessors

float KeyDataError__Get(const KeyDataError* r, int kind, int channel, int16_t pixel) {
  // This kind has a value for each pixel and no row in budget, whose kinds end at 6, so it must be
  // handled before the lookup below. Nothing is range-checked: kind must be 0 to 7, channel 0 to 3
  // and pixel 0 to 1023.
  if (kind == KDE_RESPONSE_F2_SMDEP) return r->Response_f2_SMDep[channel][pixel];
  // Pixel 511 uses half 0 and pixel 512 uses half 1.
  int half = pixel < PIXEL_LIMIT ? 0 : 1;
  return r->budget[kind][channel][half];
}

// kind must be 0 to 7, as the table is indexed unchecked.
const char* KeyDataError2Str(int kind) { return KeyDataErrorStr[kind]; }
