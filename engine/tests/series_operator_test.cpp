// The four series operators at the Integer limits, and the two faults of division.
#include "engine/series_operator.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/failures.h"

namespace engine {
namespace {

// The two ends of the Integer range, where wrapping shows: one step past kMax lands on kMin and
// one step below kMin lands on kMax.
constexpr Integer kMin = std::numeric_limits<Integer>::min();
constexpr Integer kMax = std::numeric_limits<Integer>::max();

// One application of an operator with the result expected of it. The name becomes part of the
// test's name, so it has to be unique in the list and made of letters and digits.
struct Operation {
  const char* name;
  SeriesOperator op;
  Integer left;
  Integer right;
  Integer result;
};

class SeriesOperatorResult : public testing::TestWithParam<Operation> {};

// Sums, differences and products keep their low 32 bits: 65536 * 65536 is 2^32, which leaves 0,
// and kMax * 2 is 2^32 - 2, which reads as -2. Quotients drop their fraction toward zero, so -7 /
// 2 is -3 and not -4.
TEST_P(SeriesOperatorResult, WrapsOrTruncates) {
  const Operation& operation = GetParam();
  EXPECT_EQ(ApplySeriesOperator(operation.op, operation.left, operation.right), operation.result);
}

// Division by -1 starts from -kMax here, because kMin / -1 has no quotient in range and is a fault
// with a test of its own below.
INSTANTIATE_TEST_SUITE_P(
    Operators, SeriesOperatorResult,
    testing::Values(
        Operation{"AddWrapsAtTop", SeriesOperator::Add, kMax, 1, kMin},
        Operation{"AddWrapsAtBottom", SeriesOperator::Add, kMin, -1, kMax},
        Operation{"Add", SeriesOperator::Add, 5, 3, 8},
        Operation{"SubtractWrapsAtBottom", SeriesOperator::Subtract, kMin, 1, kMax},
        Operation{"Subtract", SeriesOperator::Subtract, 10, 4, 6},
        Operation{"MultiplyLowBitsZero", SeriesOperator::Multiply, 65536, 65536, 0},
        Operation{"MultiplyLowBitsNegative", SeriesOperator::Multiply, kMax, 2, -2},
        Operation{"MultiplySmallestByMinusOne", SeriesOperator::Multiply, kMin, -1, kMin},
        Operation{"Multiply", SeriesOperator::Multiply, -6, 7, -42},
        Operation{"DivideTruncates", SeriesOperator::Divide, 7, 2, 3},
        Operation{"DivideNegativeTruncatesTowardZero", SeriesOperator::Divide, -7, 2, -3},
        Operation{"DivideByNegative", SeriesOperator::Divide, 7, -2, -3},
        Operation{"DivideBothNegative", SeriesOperator::Divide, -7, -2, 3},
        Operation{"DivideOneByTwo", SeriesOperator::Divide, 1, 2, 0},
        Operation{"DivideMinusOneByTwo", SeriesOperator::Divide, -1, 2, 0},
        Operation{"DivideSmallestByOne", SeriesOperator::Divide, kMin, 1, kMin},
        Operation{"DivideByMinusOne", SeriesOperator::Divide, -kMax, -1, kMax}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero divided by zero is among the dividends, so it must fail the same way as the others.
TEST(SeriesOperatorFault, DivisionByZeroWhateverTheDividend) {
  for (Integer left : {0, 5, kMin, kMax}) {
    try {
      ApplySeriesOperator(SeriesOperator::Divide, left, 0);
      FAIL() << left << " / 0 gave a quotient";
    } catch (const EDivByZero& error) {
      EXPECT_EQ(error.Message(), "Division by zero");
    }
  }
}

// The quotient would be 2^31, one more than kMax. Unlike the other operators, division reports
// this instead of wrapping.
TEST(SeriesOperatorFault, SmallestDividedByMinusOneOverflows) {
  try {
    ApplySeriesOperator(SeriesOperator::Divide, kMin, -1);
    FAIL() << "no failure";
  } catch (const EIntOverflow& error) {
    EXPECT_EQ(error.Message(), "Integer overflow");
  }
}

// EXPECT_THROW also accepts classes derived from the one named, so this checks that a caller can
// catch the faults by these broader classes.
TEST(SeriesOperatorFault, DivisionFaultsAreIntErrorsFromTheProcessor) {
  EXPECT_THROW(ApplySeriesOperator(SeriesOperator::Divide, 1, 0), EIntError);
  EXPECT_THROW(ApplySeriesOperator(SeriesOperator::Divide, kMin, -1), EExternal);
}

}  // namespace
}  // namespace engine
