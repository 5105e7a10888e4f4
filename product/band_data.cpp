/*
 * Reads one measurement's counts of one band in two forms: raw 16-bit counts placed straight in
 * the caller's buffer, or counts widened to float. BDR__read wraps Science__read, which fills a
 * temporary record and decodes it on request, and copies the header fields out once that has
 * succeeded. Band__read works alone and fills the Band directly. The readers take the key-data
 * index first, as the file has it, although the structs hold it second.
 */
#include "product/band_data.h"

#include <vector>

#include "product/read_cursor.h"
#include "support/codec.h"
#include "support/log.h"

using namespace product_io;

namespace {
constexpr LogSite BDR_LOG{LOG_LEVEL_0_TO_1, "BDR"};
constexpr LogSite BAND_RECORD_LOG{LOG_LEVEL_0_TO_1, "BandRecord"};
constexpr LogSite SCIENCE_LOG{LOG_LEVEL_0_TO_1, "Science"};
}  // namespace

FunctionStatus Science__read(Science* science, FILE* stream, int n, int convert) {
  // The file holds the key-data index before the calibration index.
  ReadCursor in(stream, convert);
  // Four 2-byte fields make up the 8 header bytes and n counts follow, so n = 100 takes 208 bytes.
  // Data must already point to room for n values.
  in.read(science->QualityFlag)
      .read(science->KeyDataCalibrationIndex)
      .read(science->CalibrationIndex)
      .read(science->IntegrationTime)
      .read(science->Data, 2 * static_cast<size_t>(n));
  if (!in.complete(2 * n + BAND_DATA_HEADER_SIZE, SCIENCE_LOG, "5.1__139", "Science Data record"))
    return FATAL;
  // Decoding waits for the length check; after a short read the fields stay as raw file bytes.
  if (in.convert()) Science__Sun2Host(science, n);
  return SUCCESS;
}

void Science__Sun2Host(Science* science, int n) {
  Sun2Host(science->QualityFlag);
  Sun2Host(science->CalibrationIndex);
  Sun2Host(science->KeyDataCalibrationIndex);
  Sun2Host(science->IntegrationTime);
  // Data carries no length, so n must be the count that was read.
  for (int i = 0; i < n; ++i) Sun2Host(science->Data[i]);
}

int Science__show(const Science* science, FILE* stream, int n) {
  fprintf(stream, "\n*** Science Data\n\n");
  fprintf(stream, "Quality Flag               : %d\n", science->QualityFlag);
  fprintf(stream, "KeyDataCalibration Index : %d\n", science->KeyDataCalibrationIndex);
  fprintf(stream, "Calibration Index          : %d\n", science->CalibrationIndex);
  fprintf(stream, "IntegrationTime            : %hu\n", science->IntegrationTime);
  fprintf(stream, "\nIndex Data\n");
  // Counts print in hexadecimal, so 255 appears as ff.
  for (int i = 0; i < n; ++i) fprintf(stream, "%3d %hx\n", i, science->Data[i]);
  return n;
}

FunctionStatus BDR__read(BDR* bdr, FILE* stream, int /*recordSize*/, uint16_t* buffer, int16_t n,
                         int convert) {
  if (buffer == nullptr) {
    BDR_LOG.fatal("5.1__77", KIND_ALLOCATE, "Band Data");
    return FATAL;
  }
  Science science;
  // The counts land in the caller's buffer without a copy, so a failed read can leave that buffer
  // partly overwritten.
  science.Data = buffer;
  if (Science__read(&science, stream, n, convert) != SUCCESS) {
    BDR_LOG.fatal("5.1__85", KIND_READ, "Science record from Level 1 Product");
    return FATAL;
  }
  bdr->QualityFlag = science.QualityFlag;
  bdr->CalibrationIndex = science.CalibrationIndex;
  bdr->KeyDataCalibrationIndex = science.KeyDataCalibrationIndex;
  bdr->IntegrationTime = science.IntegrationTime;
  return SUCCESS;
}

FunctionStatus Band__read(Band* band, FILE* stream, int n) {
  // The fields in host order, as they lie in the file.
  ReadCursor in(stream);
  uint16_t rawTime = 0;
  in.read(band->QualityFlag)
      .read(band->KeyDataCalibrationIndex)
      .read(band->CalibrationIndex)
      .read(rawTime);
  // Widened but not scaled to seconds: a raw 16 becomes 16.0, not 1.5.
  band->IntegrationTime = static_cast<float>(rawTime);
  // The counts in one read; a short read leaves the missing ones 0.
  std::vector<uint16_t> counts(n > 0 ? static_cast<size_t>(n) : 0);
  // The 2-byte counts go through a scratch vector because Data holds floats; Data needs room for n
  // of them.
  in.read(counts.data(), 2 * counts.size());
  for (size_t i = 0; i < counts.size(); ++i) band->Data[i] = static_cast<float>(counts[i]);
  // Checked after the band is filled, so a FATAL return has already overwritten its fields.
  if (!in.complete(2 * n + BAND_DATA_HEADER_SIZE, BAND_RECORD_LOG, "4.2__2495", "Band data record"))
    return FATAL;
  return SUCCESS;
}

int Band__Show(const Band* band, FILE* stream, int n) {
  fprintf(stream, "\n*** Band Data\n\n");
  fprintf(stream, "Quality Flag               : %d\n", band->QualityFlag);
  fprintf(stream, "Calibration Index          : %d\n", band->CalibrationIndex);
  fprintf(stream, "KeyDataCalibration Index : %d\n", band->KeyDataCalibrationIndex);
  fprintf(stream, "IntegrationTime            : %f\n", band->IntegrationTime);
  fprintf(stream, "\nIndex data:\n");
  for (int i = 0; i < n; ++i) fprintf(stream, "%4d %6f\n", i, band->Data[i]);
  return n;
}
