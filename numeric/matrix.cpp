/*
 * Allocates and frees the vectors and matrices of doubles, ending the process instead of returning
 * an empty handle. A matrix is a single block with its row handles in front of its values, so one
 * delete[] releases both. Handles keep the lower bound only; staying below the upper one is up to
 * the caller.
 */
#include "numeric/matrix.h"

#include <cstdlib>
#include <new>

#include "support/log.h"
#include "support/status.h"

namespace {

constexpr LogSite VECTOR_LOG{LOG_LEVEL_0_TO_1, "vector"};
constexpr LogSite MATRIX_LOG{LOG_LEVEL_0_TO_1, "matrix"};

// Every routine that allocates relies on never seeing a null handle.
[[noreturn]] void allocationFailed(const LogSite& site, const char* messageId, const char* what) {
  site.fatal(messageId, KIND_ALLOCATE, what);
  std::exit(-1);
}

double* newBlock(int count) {
  // An empty range shares the null result of exhausted memory, so callers need one check; bounds 1
  // to 0 give count 0.
  if (count < 1) return nullptr;
  return new (std::nothrow) double[count];
}

}  // namespace

Vector vector__new(int16_t nl, int16_t nh) {
  const int count = int{nh} - int{nl} + 1;
  double* block = newBlock(count);
  if (block == nullptr) allocationFailed(VECTOR_LOG, "5.1_44", "for a vector object");
  return Vector{block, nl};
}

void vector__delete(Vector& v, int16_t /*nl*/, int16_t /*nh*/) {
  delete[] v.block;
  // Only this handle is emptied; copies of it still point at the freed block.
  v = Vector{};
}

Matrix matrix__new(int16_t nrl, int16_t nrh, int16_t ncl, int16_t nch) {
  const int rowCount = int{nrh} - int{nrl} + 1;
  if (rowCount < 1) allocationFailed(MATRIX_LOG, "5.1_45", "for a matrix object");
  const int columnCount = int{nch} - int{ncl} + 1;
  if (columnCount < 1) allocationFailed(MATRIX_LOG, "5.1_53", "for a matrix object");
  // One block: the row handles, then the rows one after the other (the
  // handles keep the doubles aligned; at most 32767 by 32767 values).
  static_assert(sizeof(Vector) % alignof(double) == 0 &&
                alignof(Vector) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  const size_t handles = static_cast<size_t>(rowCount) * sizeof(Vector);
  const size_t values = static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount);
  unsigned char* block = new (std::nothrow) unsigned char[handles + values * sizeof(double)];
  if (block == nullptr) allocationFailed(MATRIX_LOG, "5.1_45", "for a matrix object");
  Vector* rows = reinterpret_cast<Vector*>(block);
  double* first = reinterpret_cast<double*>(block + handles);
  // With 4 columns and both lower bounds 1, m[2][1] is first[4].
  for (int i = 0; i < rowCount; ++i)
    new (&rows[i]) Vector{first + static_cast<size_t>(i) * static_cast<size_t>(columnCount), ncl};
  return Matrix{rows, nrl};
}

void matrix__delete(Matrix& m, int16_t /*nrl*/, int16_t /*nrh*/, int16_t /*ncl*/, int16_t /*nch*/) {
  // The block was allocated as unsigned char and must be deleted as that type.
  delete[] reinterpret_cast<unsigned char*>(m.rows);
  m = Matrix{};
}
