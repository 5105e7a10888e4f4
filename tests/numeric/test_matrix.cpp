/*
 * Checks that vectors and matrices can be addressed with exactly the bounds they were allocated
 * for, and that impossible bounds end the process. The bounds given at allocation are given again
 * to the matching delete. The failing allocations run in the child processes of death tests, where
 * the log goes to standard error so that its text can be matched.
 */
#include <gtest/gtest.h>

#include "numeric/matrix.h"
#include "tests/numeric/numeric_test.h"

TEST(Vector, AddressesEveryElementBetweenTheBounds) {
  Vector v = vector__new(1, 5);
  for (int i = 1; i <= 5; ++i) v[i] = 10.0 * i;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(v[i], 10.0 * i);
  EXPECT_EQ(&v[5] - &v[1], 4);
  vector__delete(v, 1, 5);
  EXPECT_FALSE(v);
}

TEST(Vector, HonoursAnyLowerBound) {
  Vector v = vector__new(-3, 2);
  for (int i = -3; i <= 2; ++i) v[i] = i;
  EXPECT_EQ(v[-3], -3.0);
  EXPECT_EQ(v[2], 2.0);
  EXPECT_EQ(&v[2] - &v[-3], 5);
  vector__delete(v, -3, 2);
}

TEST(Vector, SingleElement) {
  Vector v = vector__new(7, 7);
  v[7] = 1.5;
  EXPECT_EQ(v[7], 1.5);
  vector__delete(v, 7, 7);
}

TEST(Matrix, AddressesRowsAndColumnsBetweenTheBounds) {
  Matrix m = matrix__new(1, 3, 1, 4);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) m[i][j] = 10 * i + j;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(m[i][j], 10 * i + j);
  // Only places within one row are compared; nothing here requires rows to follow one another in
  // memory.
  EXPECT_EQ(&m[2][4] - &m[2][1], 3);
  matrix__delete(m, 1, 3, 1, 4);
  EXPECT_FALSE(m);
}

TEST(Matrix, HonoursOtherLowerBounds) {
  Matrix m = matrix__new(0, 1, -1, 1);
  m[0][-1] = 1;
  m[1][1] = 2;
  EXPECT_EQ(m[0][-1], 1.0);
  EXPECT_EQ(m[1][1], 2.0);
  matrix__delete(m, 0, 1, -1, 1);
}

// An upper bound below the lower one cannot be allocated: the FATAL line is
// logged (here to standard error) and the process ends with -1.
void allocateAndLogToStderr(void (*allocate)()) {
  // EXPECT_EXIT runs this in a child process, so reopening the log does not disturb the one of the
  // parent.
  Log__Close();
  Log__Open("", 1);
  allocate();
}

TEST(AllocationDeathTest, VectorWithUpperBoundBelowLowerEndsTheProcess) {
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EXIT(allocateAndLogToStderr([] { vector__new(5, 4); }), ::testing::ExitedWithCode(255),
              "~ vector ~ 5\\.1_44 ~ FATAL ~ Can't allocate memory for a vector object ~ "
              "Increment the swap space and start the system again ~");
}

TEST(AllocationDeathTest, MatrixWithRowBoundsReversedEndsTheProcess) {
  EXPECT_EXIT(allocateAndLogToStderr([] { matrix__new(3, 1, 1, 2); }),
              ::testing::ExitedWithCode(255),
              "~ matrix ~ 5\\.1_45 ~ FATAL ~ Can't allocate memory for a matrix object ~");
}

TEST(AllocationDeathTest, MatrixWithColumnBoundsReversedFailsAtTheFirstRow) {
  // Rows 1..2 are valid, so the failure comes from columns 2..1 and carries 5.1_53 instead of the
  // 5.1_45 of reversed row bounds.
  EXPECT_EXIT(allocateAndLogToStderr([] { matrix__new(1, 2, 2, 1); }),
              ::testing::ExitedWithCode(255),
              "~ matrix ~ 5\\.1_53 ~ FATAL ~ Can't allocate memory for a matrix object ~");
}
