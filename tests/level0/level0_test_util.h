// Shared helpers of the Level 0 record tests: streams on built bytes, streams
// that refuse writes, and the bytes a writer wrote.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/log_capture.h"
#include "tests/common/temp_files.h"
#include "tests/common/written_text.h"
#include "tests/product/product_test_util.h"
#include "tests/testsupport/level0_builder.h"

namespace skarv_test {

// A stream positioned at the start of the bytes, closed with the object.
class StreamOf {
 public:
  explicit StreamOf(const Bytes& bytes) : stream_(tempStream(bytes.data(), bytes.size())) {
    if (stream_ == nullptr) throw std::runtime_error("no stream on the bytes");
  }
  ~StreamOf() { fclose(stream_); }
  StreamOf(const StreamOf&) = delete;
  StreamOf& operator=(const StreamOf&) = delete;
  operator FILE*() const { return stream_; }

 private:
  FILE* stream_;
};

// A stream that takes `capacity` bytes and fails every write after them; the
// device that is always full (capacity 0) or a buffer in memory. Unbuffered,
// so each failing write shows at once. A write that finds no room at all
// transfers 0 bytes; how much of one that finds some room lands is the C
// library's affair.
class RefusingStream {
 public:
  explicit RefusingStream(size_t capacity) : buffer_(capacity + 1) {
    stream_ = capacity == 0 ? fopen("/dev/full", "w") : fmemopen(buffer_.data(), capacity, "w");
    if (stream_ == nullptr) throw std::runtime_error("no refusing stream");
    setvbuf(stream_, nullptr, _IONBF, 0);
  }
  ~RefusingStream() { fclose(stream_); }
  RefusingStream(const RefusingStream&) = delete;
  RefusingStream& operator=(const RefusingStream&) = delete;
  operator FILE*() const { return stream_; }

 private:
  std::vector<char> buffer_;
  FILE* stream_;
};

inline std::string textOfBytes(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace skarv_test
