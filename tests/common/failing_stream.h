// Test helper: an unbuffered stream that takes `capacity` bytes and then
// refuses every write, so that a writer's failure can be placed on any line.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace skarv_test {

class FailingStream {
 public:
  explicit FailingStream(size_t capacity) : capacity_(capacity) {
    cookie_io_functions_t io{};
    io.write = &FailingStream::write;
    stream_ = fopencookie(this, "w", io);
    setvbuf(stream_, nullptr, _IONBF, 0);
  }
  ~FailingStream() { fclose(stream_); }
  FailingStream(const FailingStream&) = delete;
  FailingStream& operator=(const FailingStream&) = delete;
  FILE* get() const { return stream_; }
  // What the stream took.
  const std::string& text() const { return text_; }

 private:
  static ssize_t write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<FailingStream*>(cookie);
    const size_t room = self->capacity_ - self->text_.size();
    if (room == 0) return -1;
    const size_t n = std::min(room, size);
    self->text_.append(data, n);
    return static_cast<ssize_t>(n);
  }
  size_t capacity_;
  std::string text_;
  FILE* stream_ = nullptr;
};

}  // namespace skarv_test

using skarv_test::FailingStream;
