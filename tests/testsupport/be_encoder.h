// Field encoding written out byte by byte, independent of the product
// library's codecs, so that a fault in one cannot hide behind the other:
// big-endian for the Level 1 product, little-endian for the Level 0 records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skarv_test {

using Bytes = std::vector<uint8_t>;

// The n low bytes of v at p, most significant first when bigEndian.
template <bool bigEndian>
inline void putBytes(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[bigEndian ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void putU16(uint8_t* p, uint16_t v) { putBytes<true>(p, v, 2); }
inline void putU32(uint8_t* p, uint32_t v) { putBytes<true>(p, v, 4); }
inline void putU64(uint8_t* p, uint64_t v) { putBytes<true>(p, v, 8); }
inline void putLeU16(uint8_t* p, uint16_t v) { putBytes<false>(p, v, 2); }
inline void putLeU32(uint8_t* p, uint32_t v) { putBytes<false>(p, v, 4); }

// Appends fields in one byte order to a growing byte buffer.
template <bool bigEndian>
class FieldWriter {
 public:
  explicit FieldWriter(Bytes& out) : out_(out) {}
  size_t pos() const { return out_.size(); }
  void u8(uint8_t v) { out_.push_back(v); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u16(uint16_t v) { putBytes<bigEndian>(grow(2), v, 2); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v) { putBytes<bigEndian>(grow(4), v, 4); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void f64(double v) { putBytes<bigEndian>(grow(8), std::bit_cast<uint64_t>(v), 8); }
  void f32s(const std::vector<float>& v) {
    for (float x : v) f32(x);
  }
  // Exactly `length` characters: the text cut or padded with zero bytes.
  void chars(const std::string& text, size_t length) {
    for (size_t i = 0; i < length; ++i)
      out_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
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

using BeWriter = FieldWriter<true>;

}  // namespace skarv_test
