// Big-endian encoding written out byte by byte, independent of the product
// library's codecs, so that a fault in one cannot hide behind the other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skarv_test {

using Bytes = std::vector<uint8_t>;

inline void putU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void putU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// Appends fields to a growing byte buffer.
class BeWriter {
 public:
  explicit BeWriter(Bytes& out) : out_(out) {}
  size_t pos() const { return out_.size(); }
  void u8(uint8_t v) { out_.push_back(v); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u16(uint16_t v) { putU16(grow(2), v); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v) { putU32(grow(4), v); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void f64(double v) { putU64(grow(8), std::bit_cast<uint64_t>(v)); }
  void f32s(const std::vector<float>& v) {
    for (float x : v) f32(x);
  }
  // Exactly `length` characters: the text cut or padded with zero bytes.
  void chars(const std::string& text, size_t length) {
    for (size_t i = 0; i < length; ++i) out_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  void bytes(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }

 private:
  uint8_t* grow(size_t n) {
    out_.resize(out_.size() + n);
    return out_.data() + out_.size() - n;
  }
  Bytes& out_;
};

}  // namespace skarv_test
