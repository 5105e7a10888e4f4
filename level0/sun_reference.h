// Sun reference record: a reference spectrum of the four channels, 4096
// big-endian single-precision values in the file (channel * 1024 + pixel).
#pragma once

#include <cstdio>

#include "support/band.h"
#include "support/status.h"

constexpr int SUN_REFERENCE_SIZE = DETECTOR_PIXELS * 4;

FunctionStatus SunReference__read(float* values, FILE* stream, int convert);
void SunReference__Sun2Host(float* values);
void SunReference__show(const float* values, FILE* stream);
