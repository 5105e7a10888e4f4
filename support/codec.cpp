/*
 * Encodes host integers into big-endian (Sun) or little-endian (Dec) byte order, the inverse of
 * the decoders in the header. The result is meant to be stored as raw bytes, as its numeric value
 * depends on the host.
 */
#include "support/codec.h"

#include <cstring>

// Shifting the unsigned copy keeps sign bits out of the bytes: 0x1234 is laid out as 12 34, which
// a little-endian host would read back as 0x3412.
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
  const unsigned char b[4] = {static_cast<unsigned char>(u >> 24),
                              static_cast<unsigned char>(u >> 16),
                              static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  int32_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}

int32_t Long2DecLong(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16),
                              static_cast<unsigned char>(u >> 24)};
  int32_t out;
  std::memcpy(&out, b, sizeof out);
  return out;
}
