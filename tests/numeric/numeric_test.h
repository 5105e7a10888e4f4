// Helpers shared by the numerical library tests: the texts of the log
// lines a routine writes, and 1-based vectors and matrices that free themselves.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/matrix.h"
#include "tests/common/log_capture.h"

// The system the numerical routines log as, and the texts that the log
// puts before the description and the action.
inline const std::string kSystem = "LEVEL_0_TO_1";
inline const std::string kNumericalPrefix = "Numerical Recipes error: ";
inline const std::string kNumericalAction = "Contact the TARN level 0 to 1 development team ";
inline const std::string kInvalidPrefix = "Invalid ";

// A 1-based vector owned by the test.
struct TestVector {
  int16_t n;
  Vector v;
  explicit TestVector(int16_t count) : n(count), v(vector__new(1, count)) {
    for (int i = 1; i <= n; ++i) v[i] = 0.0;
  }
  TestVector(std::initializer_list<double> values)
      : TestVector(static_cast<int16_t>(values.size())) {
    int i = 1;
    for (double x : values) v[i++] = x;
  }
  ~TestVector() { vector__delete(v, 1, n); }
  TestVector(const TestVector&) = delete;
  TestVector& operator=(const TestVector&) = delete;
  double& operator[](int i) { return v[i]; }
};

// A 1-based matrix owned by the test.
struct TestMatrix {
  int16_t rows, cols;
  Matrix m;
  TestMatrix(int16_t r, int16_t c) : rows(r), cols(c), m(matrix__new(1, r, 1, c)) {
    for (int i = 1; i <= r; ++i)
      for (int j = 1; j <= c; ++j) m[i][j] = 0.0;
  }
  ~TestMatrix() { matrix__delete(m, 1, rows, 1, cols); }
  TestMatrix(const TestMatrix&) = delete;
  TestMatrix& operator=(const TestMatrix&) = delete;
  Vector& operator[](int i) { return m[i]; }
};
