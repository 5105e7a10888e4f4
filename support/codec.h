// Byte-order field codecs. Values are assembled from the individual bytes by
// arithmetic, so the same code serves hosts of either byte order.
#pragma once

#include <cstdint>
#include <cstring>

// The decoders run for every field of every record, so they are inline; the
// bytes are joined with shifts and ORs, a form the compiler turns into one
// byte-swapping load.
namespace codec_detail {
inline const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }
inline uint16_t be16(const unsigned char* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
inline uint16_t le16(const unsigned char* b) { return static_cast<uint16_t>(b[1] << 8 | b[0]); }
inline uint32_t be32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}
inline uint32_t le32(const unsigned char* b) {
  return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[1]) << 8 | b[0];
}
}  // namespace codec_detail

inline int16_t SunShort2Short(const void* p) {
  return static_cast<int16_t>(codec_detail::be16(codec_detail::bytes(p)));
}
inline int16_t DecShort2Short(const void* p) {
  return static_cast<int16_t>(codec_detail::le16(codec_detail::bytes(p)));
}
inline int32_t SunLong2Long(const void* p) {
  return static_cast<int32_t>(codec_detail::be32(codec_detail::bytes(p)));
}
inline int32_t DecLong2Long(const void* p) {
  return static_cast<int32_t>(codec_detail::le32(codec_detail::bytes(p)));
}
// The bit pattern is assembled arithmetically; copying it into a float gives
// the IEEE 754 value of the pattern on any host.
inline float SunFloat2Float(const void* p) {
  const uint32_t bits = codec_detail::be32(codec_detail::bytes(p));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline double SunDouble2Double(const void* p) {
  const unsigned char* b = codec_detail::bytes(p);
  const uint64_t bits =
      static_cast<uint64_t>(codec_detail::be32(b)) << 32 | codec_detail::be32(b + 4);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

int16_t Short2SunShort(int16_t v);
int16_t Short2DecShort(int16_t v);
int32_t Long2SunLong(int32_t v);
int32_t Long2DecLong(int32_t v);

// In-place conversion of a field that was read as raw big-endian bytes.
inline void Sun2Host(int16_t& v) { v = SunShort2Short(&v); }
inline void Sun2Host(uint16_t& v) { v = static_cast<uint16_t>(SunShort2Short(&v)); }
inline void Sun2Host(int32_t& v) { v = SunLong2Long(&v); }
inline void Sun2Host(uint32_t& v) { v = static_cast<uint32_t>(SunLong2Long(&v)); }
inline void Sun2Host(float& v) { v = SunFloat2Float(&v); }
inline void Sun2Host(double& v) { v = SunDouble2Double(&v); }
inline void Dec2Host(int16_t& v) { v = DecShort2Short(&v); }
inline void Dec2Host(uint16_t& v) { v = static_cast<uint16_t>(DecShort2Short(&v)); }
inline void Dec2Host(int32_t& v) { v = DecLong2Long(&v); }
inline void Dec2Host(uint32_t& v) { v = static_cast<uint32_t>(DecLong2Long(&v)); }
template <typename T, unsigned N>
inline void Sun2Host(T (&a)[N]) {
  for (auto& v : a) Sun2Host(v);
}
