// A cursor that reads one record (or one part of a record) of the product
// field by field from the stream position.
//
// It asks the stream for every field in file order, one read request per
// field or per whole array, and adds up the bytes that arrive. A field that
// comes short, or a sub-record whose own reader fails, marks the cursor
// failed for good. Later fields are still asked for: the count is then the
// sum of what the stream gave, and the stream stands where those reads leave
// it. The fields keep the bytes of the file; the cursor carries the reader's
// convert flag so that the record's own converter decodes it once the count
// is found right.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "support/log.h"
#include "support/status.h"
#include "support/text.h"

namespace product_io {

// Bytes of a time in the product: days and milliseconds, 32 bits each.
constexpr int UTC_SIZE = 8;

class ReadCursor {
 public:
  // A cursor whose fields stay as they lie in the file.
  explicit ReadCursor(FILE* stream) : ReadCursor(stream, 0) {}
  // convert: whether the reader decodes the record into host order when it
  // came whole.
  ReadCursor(FILE* stream, int convert) : stream_(stream), convert_(convert) {}

  // One field, or one whole array, in one read request of its size. A
  // pointer is refused: its pointee has no size here.
  template <typename T>
  ReadCursor& read(T& field) {
    static_assert(!std::is_pointer_v<T> && std::is_trivially_copyable_v<T>,
                  "read(field) takes a field or an array, not a pointer");
    return read(&field, sizeof field);
  }
  // `size` bytes into the block at `field`, in one read request.
  ReadCursor& read(void* field, size_t size) {
    const size_t n = fread(field, 1, size, stream_);
    bytesRead_ += static_cast<int>(n);
    if (n != size) ok_ = false;
    return *this;
  }

  // A sub-record taken from the stream by its own reader (which writes its
  // own line when it fails), with the cursor's convert flag: counted as
  // `size` bytes when that reader succeeds; a failure fails the cursor and
  // adds nothing. Returns the reader's status.
  template <typename R>
  FunctionStatus record(FunctionStatus (*reader)(R*, FILE*, int), R* into, int size) {
    const FunctionStatus status = reader(into, stream_, convert_);
    if (status == SUCCESS)
      bytesRead_ += size;
    else
      ok_ = false;
    return status;
  }

  // Whether every field so far came whole and they make up `size` bytes.
  bool complete(int size) const { return ok_ && bytesRead_ == size; }
  // The same, writing the reader's FATAL line "<what>, #read bytes: <bytes
  // read>" (kind read) at its log site when the record is not complete.
  bool complete(int size, const LogSite& site, const char* messageId, const char* what) const {
    if (complete(size)) return true;
    site.fatal(messageId, KIND_READ, strfmt("%s, #read bytes: %d", what, bytesRead_));
    return false;
  }

  bool ok() const { return ok_; }
  int bytesRead() const { return bytesRead_; }
  // The reader's convert flag, as its sub-readers take it.
  int convert() const { return convert_; }
  FILE* stream() const { return stream_; }

 private:
  FILE* stream_;
  int convert_;
  bool ok_ = true;
  int bytesRead_ = 0;
};

}  // namespace product_io
