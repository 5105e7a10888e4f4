#include "support/codec.h"

#include <cstring>

namespace {

inline const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }

inline uint32_t be32(const unsigned char* b) {
  return ((static_cast<uint32_t>(b[0]) * 256u + b[1]) * 256u + b[2]) * 256u + b[3];
}

inline uint32_t le32(const unsigned char* b) {
  return ((static_cast<uint32_t>(b[3]) * 256u + b[2]) * 256u + b[1]) * 256u + b[0];
}

}  // namespace

int16_t SunShort2Short(const void* p) {
  const unsigned char* b = bytes(p);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] * 256u + b[1]));
}

int16_t DecShort2Short(const void* p) {
  const unsigned char* b = bytes(p);
  return static_cast<int16_t>(static_cast<uint16_t>(b[1] * 256u + b[0]));
}

int32_t SunLong2Long(const void* p) { return static_cast<int32_t>(be32(bytes(p))); }

int32_t DecLong2Long(const void* p) { return static_cast<int32_t>(le32(bytes(p))); }

float SunFloat2Float(const void* p) {
  // The bit pattern is assembled arithmetically; copying it into a float
  // gives the IEEE 754 value of the pattern on any host.
  const uint32_t bits = be32(bytes(p));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double SunDouble2Double(const void* p) {
  const unsigned char* b = bytes(p);
  const uint64_t bits = (static_cast<uint64_t>(be32(b)) << 32) | be32(b + 4);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

int16_t Short2SunShort(int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  const unsigned char b[2] = {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  int16_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}

int16_t Short2DecShort(int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  const unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
  int16_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}

int32_t Long2SunLong(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                              static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  int32_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}

int32_t Long2DecLong(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  int32_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}
