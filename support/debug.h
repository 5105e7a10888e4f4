// Category-gated debug output for developers.
#pragma once

#include <cstdint>
#include <cstdio>

// Holds the filter and the output target. Category bits start at bit 3, because Debug__set
// reserves bits 0 to 2 for the level.
struct Debug {
  int mask;
  int level;
  int stdoutFlag;
  // Null until an active open or append call; afterwards either stdout or a file that Debug__close
  // must close.
  FILE* stream;
};

Debug* Debug__new();
void Debug__delete(Debug* d);
void Debug__set(Debug* d, int v);
int Debug__isActive(Debug* d, int category, int level);
void Debug__open(Debug* d, int category, int level, const char* path);
void Debug__append(Debug* d, int category, int level, const char* path);
void Debug__close(Debug* d);
// Returns null for an inactive category or level, and also when no stream has been opened, so
// callers must test the result.
FILE* Debug__getStream(Debug* d, int category, int level);
void Debug__print(Debug* d, int category, int level, const char* text);
void Debug__println(Debug* d, int category, int level, const char* text);
void Debug__printTable(Debug* d, int category, int level, const char* title,
                       const int16_t* pixelIndex, const float* lambda, const float* detector);
void Debug__printTableDouble(Debug* d, int category, int level, const char* title, const double* x,
                             const double* y, int16_t n);
void Debug__printTableFloat(Debug* d, int category, int level, const char* title, const float* x,
                            const float* y, int16_t n);
const char* DbgFileName(const char* prefix, const char* dateText);
