// Byte-order field codecs. Values are assembled from the individual bytes by
// arithmetic, so the same code serves hosts of either byte order.
#pragma once

#include <cstdint>

int16_t SunShort2Short(const void* p);
int16_t DecShort2Short(const void* p);
int32_t SunLong2Long(const void* p);
int32_t DecLong2Long(const void* p);
float SunFloat2Float(const void* p);
double SunDouble2Double(const void* p);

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
