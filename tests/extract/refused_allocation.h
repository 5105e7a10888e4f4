// The settings of the test program that refuses one large allocation
// (refused_allocation.cpp), shared with the tests that run it.
#pragma once

#include <cstddef>

// Allocations from this size on are large: the run's big blocks (output
// buffer, spectra, grids, the text of the solar spectrum), few enough to
// refuse each in turn, and none of the many small work arrays and texts.
inline constexpr size_t LARGE_ALLOCATION = 16384;

inline constexpr const char* REFUSED_ALLOCATION_VARIABLE = "SKARV_REFUSED_ALLOCATION";
inline constexpr const char* REFUSED_SIZE_VARIABLE = "SKARV_REFUSED_SIZE";
inline constexpr const char* ALLOCATION_LIST_VARIABLE = "SKARV_ALLOCATION_LIST";
// The N-th allocation of the transform library fails as its own does when
// memory runs out: by the library's end of the process.
inline constexpr const char* REFUSED_TRANSFORM_VARIABLE = "SKARV_REFUSED_TRANSFORM_ALLOCATION";
