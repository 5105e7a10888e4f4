// Helpers shared by the numerical library tests: the log lines a routine
// wrote, and 1-based vectors and matrices that free themselves.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "numeric/matrix.h"
#include "tests/common/log_capture.h"

struct LogLine {
  std::string module, messageId, status, description, action;
  bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LogLine& l) {
  return os << "{" << l.module << " | " << l.messageId << " | " << l.status << " | "
            << l.description << " | " << l.action << "}";
}


inline std::vector<LogLine> logLines(const LogCapture& log) {
  std::vector<LogLine> out;
  for (const auto& l : log.lines()) out.push_back({l.module, l.messageId, l.status, l.description, l.action});
  return out;
}

// Texts that the log puts before the description and the action.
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
  TestVector(std::initializer_list<double> values) : TestVector(static_cast<int16_t>(values.size())) {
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
