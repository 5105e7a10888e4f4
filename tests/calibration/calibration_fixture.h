// Shared set-up of the calibration tests: a built product read into memory
// with the run part of a configuration filled as the driver fills it and the
// grids made as the extraction loop makes them, and a product stream that
// records every read it serves.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "calibration/run_config.h"
#include "product/grids.h"
#include "product/level_1_product.h"
#include "product/pir_fsr1.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/product_builder.h"

namespace skarv_test {

// A read-only stream over bytes in memory, unbuffered, that notes the
// position and length of every read it serves.
class CountingStream {
 public:
  struct Read {
    off_t pos;
    size_t length;
  };

  explicit CountingStream(Bytes bytes) : bytes_(std::move(bytes)) {
    cookie_io_functions_t io{};
    io.read = &CountingStream::read;
    io.seek = &CountingStream::seek;
    stream_ = fopencookie(this, "rb", io);
    if (stream_ != nullptr) setvbuf(stream_, nullptr, _IONBF, 0);
  }
  ~CountingStream() {
    if (stream_ != nullptr) fclose(stream_);
  }
  CountingStream(const CountingStream&) = delete;
  CountingStream& operator=(const CountingStream&) = delete;

  FILE* stream() const { return stream_; }
  const std::vector<Read>& reads() const { return reads_; }
  void forget() { reads_.clear(); }
  // Bytes served from [from, to).
  size_t bytesIn(off_t from, off_t to) const {
    size_t n = 0;
    for (const Read& r : reads_) {
      const off_t lo = std::max(r.pos, from),
                  hi = std::min(r.pos + static_cast<off_t>(r.length), to);
      if (hi > lo) n += static_cast<size_t>(hi - lo);
    }
    return n;
  }

 private:
  static ssize_t read(void* cookie, char* buffer, size_t size) {
    auto* self = static_cast<CountingStream*>(cookie);
    const off_t end = static_cast<off_t>(self->bytes_.size());
    if (self->pos_ >= end) return 0;
    const size_t n = std::min(size, static_cast<size_t>(end - self->pos_));
    std::memcpy(buffer, self->bytes_.data() + self->pos_, n);
    self->reads_.push_back({self->pos_, n});
    self->pos_ += static_cast<off_t>(n);
    return static_cast<ssize_t>(n);
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<CountingStream*>(cookie);
    off_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? self->pos_
                                      : static_cast<off_t>(self->bytes_.size());
    if (base + *offset < 0) return -1;
    self->pos_ = base + *offset;
    *offset = self->pos_;
    return 0;
  }

  Bytes bytes_;
  off_t pos_ = 0;
  FILE* stream_ = nullptr;
  std::vector<Read> reads_;
};

// A product opened for a run of one product type: its static part in memory,
// its grids (the fixed data's set computed) and the run part of the
// configuration (stream, region, band blocks, every band selected, the whole
// region as the selection). status is that of the read and the grids.
struct OpenProduct {
  BuiltProduct built;
  std::unique_ptr<CountingStream> file;
  Level_1_ProductPtr product = newProduct();
  Grids grids;
  Config config{};
  FunctionStatus status = FATAL;

  OpenProduct(BuiltProduct b, int productType) : built(std::move(b)) {
    status = readStatic(built, product.get());
    if (status == SUCCESS) status = Grids__init(&grids, &product->FCD);
    file = std::make_unique<CountingStream>(built.bytes);
    const FSR1& fsr = product->FSR1;
    FSR1__GetBandFilePos(&fsr, Level_1_Product__bandDataStart(&fsr), config.FilePos_SD);
    config.ProductType = productType;
    config.Level_1_ProductStream = file->stream();
    if (productType >= 0 && productType <= 2) {
      const ProductRegion region = Level_1_Product__region(&fsr, productType);
      config.FilePosPCD = region.start;
      config.RecordSizePCD = region.recordSize;
      config.FirstMeasPixel = 0;
      config.LastMeasPixel = region.count - 1;
    }
    config.StartBand = 0;
    config.EndBand = NUMBER_OF_BANDS - 1;
    for (int& b : config.bandself) b = 1;
  }
};

}  // namespace skarv_test
