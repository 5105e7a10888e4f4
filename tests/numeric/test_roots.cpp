/*
 * Checks the root finders rtbis and zbrent and the minimiser brent on functions whose answers are
 * known beforehand. The tests look at up to three results of a call: the returned number, the
 * status written through the last argument, and the lines caught by the fixture's log. A missing
 * bracket gives -1 and ERROR with no log line, while running out of iterations gives ERROR, one
 * log line and still the last estimate. The number alone therefore does not tell success from
 * failure, and the status has to be read with it.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/roots.h"
#include "tests/numeric/numeric_test.h"

namespace {

// Shared by all tests in the process, so SetUp zeroes it before each one; otherwise the exact
// count of 4 expected below could include calls from an earlier test.
int gCalls = 0;

class RootsTest : public ::testing::Test {
 protected:
  LogCapture log;
  // INFO is a result no test here expects, so a check for SUCCESS or ERROR also shows that the
  // call wrote the status.
  FunctionStatus status = INFO;
  void SetUp() override { gCalls = 0; }
};

double minusTwo(double x) { return x - 2.0; }
double minusPi(double x) { return x - M_PI; }
double minusTen(double x) { return x - 10.0; }
double minusOne(double x) { return x - 1.0; }
double squarePlusOne(double x) { return x * x + 1.0; }
double squareMinusTwo(double x) { return x * x - 2.0; }
double cosMinusX(double x) { return std::cos(x) - x; }
double countedMinusTwoAndHalf(double x) {
  ++gCalls;
  return x - 2.5;
}
// Changes sign at 0 without ever being 0.
double step(double x) { return x < 0.0 ? -1.0 : 1.0; }
double parabola(double x) { return (x - 1.0) * (x - 1.0); }

}  // namespace

TEST_F(RootsTest, BisectionFindsTheRootToTheAccuracy) {
  const double r = rtbis(minusTwo, 0.0, 10.0, 1e-6, status);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(r, 2.0, 1e-6);
  // Also when f is positive at the first end.
  const double s = rtbis([](double x) { return 2.0 - x; }, 0.0, 10.0, 1e-6, status);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(s, 2.0, 1e-6);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BisectionWithoutABracketGivesMinusOneSilently) {
  // Over 0..10 the first function goes from 1 to 101 and has no root. The second goes from -10 to
  // exactly 0, so rtbis does not take a root at the second end as a bracket, whereas zbrent does.
  for (RealFunction f : {squarePlusOne, minusTen}) {
    status = INFO;
    EXPECT_EQ(rtbis(f, 0.0, 10.0, 1e-6, status), -1.0);
    EXPECT_EQ(status, ERROR);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BisectionStopsWhenAMidpointIsTheRoot) {
  // Midpoints 5 and 2.5: two evaluations after the two ends.
  EXPECT_EQ(rtbis(countedMinusTwoAndHalf, 0.0, 10.0, 1e-12, status), 2.5);
  // 2.5 is exact in binary, so f is exactly 0 there. The interval is still far wider than 1e-12,
  // so only that zero can end the search so early.
  EXPECT_EQ(status, SUCCESS);
  EXPECT_EQ(gCalls, 4);
}

TEST_F(RootsTest, BisectionOverThePolarisationIntervalConvergesWithinFortyHalvings) {
  // 100 / 2^40 is below 1e-10.
  const double r = rtbis(minusPi, 0.00001, 100.0, 1e-10, status);
  // After 39 halvings the width is still about 1.8e-10, so the fortieth is needed and has to count
  // as success.
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(r, M_PI, 1e-10);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BisectionGivesUpAfterFortyHalvings) {
  const double r = rtbis(minusPi, 0.00001, 100.0, 1e-12, status);
  EXPECT_EQ(status, ERROR);
  // The estimate comes back despite the ERROR, and is not replaced by -1. Its error is bounded by
  // the width after forty halvings, about 9.1e-11, which is above the 1e-12 asked for.
  EXPECT_NEAR(r, M_PI, 100.0 / std::ldexp(1.0, 40));
  const std::vector<LogLine> expected = {{kSystem, "rtbis", "5.1_61", "ERROR",
                                          kNumericalPrefix + "Too many bisections",
                                          kNumericalAction}};
  EXPECT_EQ(log.lines(), expected);
}

// The callable form: a function with parameters of its own, no file-scope
// variables between the caller and the function.
TEST_F(RootsTest, BisectionOverACallableUsesItsParameters) {
  struct Line {
    double slope, offset;
  };
  const struct {
    Line line;
    double x1, x2, root;
  } cases[] = {
      {{1.0, -2.0}, 0.0, 10.0, 2.0},  // x - 2, negative at the first end
      {{-1.0, 2.0}, 0.0, 10.0, 2.0},  // 2 - x, positive at the first end
      {{2.0, -7.0}, 0.00001, 100.0, 3.5},
  };
  for (const auto& c : cases) {
    const Line line = c.line;
    const double r = rtbis([&line](double x) { return line.slope * x + line.offset; }, c.x1, c.x2,
                           1e-10, status);
    EXPECT_EQ(status, SUCCESS);
    EXPECT_NEAR(r, c.root, 1e-10);
  }
  // Without a bracket: -1 and ERROR, as in the function-pointer form.
  const double offset = 1.0;
  EXPECT_EQ(rtbis([&offset](double x) { return x * x + offset; }, 0.0, 10.0, 1e-6, status), -1.0);
  EXPECT_EQ(status, ERROR);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BisectionOverACallableVisitsTheSameAbscissaeAsOverAFunction) {
  std::vector<double> viaCallable;
  const double root = M_PI;
  FunctionStatus callableStatus = INFO;
  const double a = rtbis(
      [&](double x) {
        viaCallable.push_back(x);
        return x - root;
      },
      0.00001, 100.0, 1e-12, callableStatus);
  const double b = rtbis(minusPi, 0.00001, 100.0, 1e-12, status);
  // Exact equality is intended: both forms must do the same arithmetic on the same values, so even
  // a difference in the last bit is a failure.
  EXPECT_EQ(a, b);
  EXPECT_EQ(callableStatus, status);
  // Two ends and forty halvings; the limit is logged once per call.
  EXPECT_EQ(viaCallable.size(), 42u);
  EXPECT_EQ(viaCallable[0], 0.00001);
  EXPECT_EQ(viaCallable[1], 100.0);
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(RootsTest, BrentFindsKnownRoots) {
  EXPECT_NEAR(zbrent(squareMinusTwo, 0.0, 2.0, 1e-12, status), std::sqrt(2.0), 1e-7);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(zbrent(cosMinusX, 0.0, 1.0, 1e-12, status), 0.7390851332151607, 1e-7);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BrentAcceptsARootAtEitherEnd) {
  EXPECT_EQ(zbrent(minusOne, 1.0, 3.0, 1e-10, status), 1.0);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_EQ(zbrent(minusOne, 0.0, 1.0, 1e-10, status), 1.0);
  EXPECT_EQ(status, SUCCESS);
}

TEST_F(RootsTest, BrentWithoutABracketGivesMinusOneSilently) {
  // f is 2 and 5 at the ends. The -1 returned is also the lower end of this interval, so only the
  // status marks it as a failure.
  EXPECT_EQ(zbrent(squarePlusOne, -1.0, 2.0, 1e-10, status), -1.0);
  EXPECT_EQ(status, ERROR);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BrentRootGivesUpAfterAHundredIterations) {
  // The tolerance shrinks with |b| as b closes on 0, where f jumps.
  const double r = zbrent(step, -1.0, 1.0, 0.0, status);
  EXPECT_EQ(status, ERROR);
  EXPECT_LT(std::fabs(r), 1e-20);
  const std::vector<LogLine> expected = {
      {kSystem, "zbrent", "5.1_106", "ERROR",
       kNumericalPrefix + "Maximum number of iterations exceeded", kNumericalAction}};
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(RootsTest, BrentMinimisesAParabola) {
  double xmin = 0.0;
  // The middle point must lie below both ends: f is 1, 0.25 and 4 at 0, 0.5 and 3.
  const double fmin = brent(0.0, 0.5, 3.0, parabola, 1e-8, xmin, status);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(xmin, 1.0, 1e-6);
  EXPECT_NEAR(fmin, 0.0, 1e-12);
  EXPECT_EQ(fmin, parabola(xmin));
  // The bracket may be given from either side.
  brent(3.0, 0.5, 0.0, parabola, 1e-8, xmin, status);
  EXPECT_EQ(status, SUCCESS);
  EXPECT_NEAR(xmin, 1.0, 1e-6);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RootsTest, BrentMinimumGivesUpAfterAHundredIterations) {
  // A negative tolerance can never be met.
  double xmin = -5.0;
  const double fmin = brent(0.0, 0.5, 3.0, parabola, -1.0, xmin, status);
  EXPECT_EQ(status, ERROR);
  EXPECT_EQ(fmin, parabola(xmin));
  // The start value -5 lies outside the bracket, so these bounds show that xmin is written even
  // when the search gives up.
  EXPECT_GE(xmin, 0.0);
  EXPECT_LE(xmin, 3.0);
  const std::vector<LogLine> expected = {{kSystem, "brent", "5.1_109", "ERROR",
                                          kNumericalPrefix + "Too many iterations",
                                          kNumericalAction}};
  EXPECT_EQ(log.lines(), expected);
}
