// The one rounding of a double result to single precision. Every computation
// that works in double and stores a float goes through here, so each rounding
// point of the arithmetic stands out in the code.
#pragma once

inline float to_single(double value) { return static_cast<float>(value); }
