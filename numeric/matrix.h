// Double-precision vectors and matrices addressed from an arbitrary lower
// bound (the numerical routines always use 1), and their allocation layer.
#pragma once

#include <cstdint>

// A handle to one block of doubles addressed v[lo]..v[hi]. Handles are
// cheap to copy and share the block, like the plain pointers they replace;
// only vector__delete frees it. Keeping the lower bound beside the block
// avoids forming a pointer before the start of the allocation.
struct Vector {
  double* block = nullptr;
  int lo = 0;

  double& operator[](int i) const { return block[i - lo]; }
  explicit operator bool() const { return block != nullptr; }
};

// Row handles addressed m[lo]..m[hi], each row a Vector into the rows that
// follow the handles in the matrix's one block.
struct Matrix {
  Vector* rows = nullptr;
  int lo = 0;

  Vector& operator[](int i) const { return rows[i - lo]; }
  explicit operator bool() const { return rows != nullptr; }
};

// Never return on allocation failure (an upper bound below the lower one
// counts as such): the FATAL line is logged and the process ends with -1.
Vector vector__new(int16_t nl, int16_t nh);
void vector__delete(Vector& v, int16_t nl, int16_t nh);
Matrix matrix__new(int16_t nrl, int16_t nrh, int16_t ncl, int16_t nch);
void matrix__delete(Matrix& m, int16_t nrl, int16_t nrh, int16_t ncl, int16_t nch);
