// Little-endian encoding written out byte by byte, for the records of the
// Level 0 product; like the big-endian encoder, independent of the library's
// codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/testsupport/be_encoder.h"

namespace skarv_test {

inline void putLeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends fields to a growing byte buffer.
class LeWriter {
 public:
  explicit LeWriter(Bytes& out) : out_(out) {}
  size_t pos() const { return out_.size(); }
  void u8(uint8_t v) { out_.push_back(v); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u16(uint16_t v) { putLeU16(grow(2), v); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v) { putLeU32(grow(4), v); }
  // Exactly `length` characters: the text cut or padded with zero bytes.
  void chars(const std::string& text, size_t length) {
    for (size_t i = 0; i < length; ++i) out_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  // `length` bytes of one value (the bytes a record carries uninterpreted).
  void fill(size_t length, uint8_t v) { out_.insert(out_.end(), length, v); }
  void bytes(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }

 private:
  uint8_t* grow(size_t n) {
    out_.resize(out_.size() + n);
    return out_.data() + out_.size() - n;
  }
  Bytes& out_;
};

}  // namespace skarv_test
