// Small helpers shared by the record readers and writers of the product.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

namespace product_io {

// Bytes actually written, so that partial writes add up to the true count.
inline int writeBytes(const void* field, size_t size, FILE* stream) {
  return static_cast<int>(fwrite(field, 1, size, stream));
}

// Bytes consumed since `start` (for the lines that report a sub-reader's
// failure); 0 when the stream has no position.
inline int bytesSince(FILE* stream, off_t start) {
  off_t now = ftello(stream);
  if (start < 0 || now < start) return 0;
  return static_cast<int>(now - start);
}

}  // namespace product_io
