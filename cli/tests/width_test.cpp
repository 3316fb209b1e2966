// Values padded to a width, against a model of the series: every operator, wrap-around, the
// extremes, and equal widths over series whose widest value comes anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/tests/program_run.h"

namespace {

using cli_test::ProgramRun;
using cli_test::RunProgram;

// Marks a row that asks for equal widths; being negative, it cannot collide with the real widths
// in the table, which run from 0 to 99.
constexpr int kEqualWidth = -1;

struct WidthCase {
  const char* name;
  char op;
  std::int32_t start;
  std::int32_t step;
  int count;
  int width;  // or kEqualWidth
};

// Addition, subtraction and multiplication go through unsigned arithmetic, which wraps modulo
// 2^32, where signed overflow would be undefined. From 2147483600 in steps of 7, the seventh value
// would be 2147483649 and comes out as -2147483647.
std::int32_t Apply(char op, std::int32_t left, std::int32_t right) {
  const auto l = static_cast<std::uint32_t>(left);
  const auto r = static_cast<std::uint32_t>(right);
  switch (op) {
    case '+':
      return static_cast<std::int32_t>(l + r);
    case '-':
      return static_cast<std::int32_t>(l - r);
    case '*':
      return static_cast<std::int32_t>(l * r);
    default:
      // Truncates toward zero, so -1000 / 3 gives -333. A row must not divide by 0, nor reach
      // -2147483648 / -1: neither has a defined result here.
      return left / right;
  }
}

// `digits` counts the magnitude alone; the minus sign comes on top, so -12 at 3 digits becomes
// "-012". A value that is already longer is kept whole: 99993 at 2 digits stays "99993".
std::string Padded(std::int32_t value, int digits) {
  // The magnitude of -2147483648 does not fit in 32 bits, so the negation is done in 64.
  const std::int64_t wide = value;
  std::string magnitude = std::to_string(wide < 0 ? -wide : wide);
  if (static_cast<int>(magnitude.size()) < digits) {
    magnitude.insert(0, static_cast<std::size_t>(digits) - magnitude.size(), '0');
  }
  return (wide < 0 ? "-" : "") + magnitude;
}

// The lines "a<value>b" of the series, each value computed from the one before.
std::string ModelLines(const WidthCase& row) {
  std::vector<std::int32_t> values;
  std::int32_t value = row.start;
  for (int line = 0; line < row.count; ++line) {
    // The step is applied before the value is kept, so the start itself is never shown: start -3
    // with step 1 begins at -2.
    value = Apply(row.op, value, row.step);
    values.push_back(value);
  }
  int digits = row.width;
  if (digits == kEqualWidth) {
    digits = 1;
    for (const std::int32_t shown : values) {
      // The comparison counts as 1 for a negative value and so takes its sign off the length:
      // "-47" needs 2 digits.
      digits = std::max(digits, static_cast<int>(Padded(shown, 0).size()) - (shown < 0));
    }
  }
  std::string lines;
  for (const std::int32_t shown : values) lines += "a" + Padded(shown, digits) + "b\n";
  return lines;
}

class Width : public testing::TestWithParam<WidthCase> {};

TEST_P(Width, PadsAsTheModelDoes) {
  const WidthCase& row = GetParam();
  std::vector<std::string> arguments{
      "-c2", std::string("-o") + row.op, "-s" + std::to_string(row.step),
      "-n" + std::to_string(row.count), "--start=" + std::to_string(row.start)};
  if (row.width == kEqualWidth) {
    arguments.push_back("--equal-width");
  } else {
    arguments.push_back("--width=" + std::to_string(row.width));
  }
  // The empty second text is the cell that -c2 picks, so the value lands between "a" and "b", as
  // in ModelLines.
  arguments.insert(arguments.end(), {"--", "a", "", "b"});
  const ProgramRun run = RunProgram(arguments);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const std::string expected = ModelLines(row);
  // Sizes are compared first, and the texts as a plain bool, so that a mismatch in a series of up
  // to 300000 lines prints 200 bytes and not both texts.
  ASSERT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected) << run.out.substr(0, 200);
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Cli, Width,
    testing::Values(WidthCase{"AddWidthZeroIsTheDefault", '+', -3, 1, 7, 0},
                    WidthCase{"AddWidthThree", '+', -12, 1, 25, 3},
                    WidthCase{"AddNarrowerThanTheValues", '+', 99990, 3, 10, 2},
                    WidthCase{"AddWrapsAround", '+', 2147483600, 7, 20, 11},
                    WidthCase{"AddEqualWrapsAround", '+', 2147483600, 7, 20, kEqualWidth},
                    WidthCase{"AddEqualAcrossZero", '+', -50, 3, 40, kEqualWidth},
                    WidthCase{"AddEqualLargeStepWraps", '+', 5, 1000000007, 300000, kEqualWidth},
                    WidthCase{"AddEqualSmallValues", '+', 0, 1, 9, kEqualWidth},
                    WidthCase{"SubtractWidth", '-', 5, 4, 10, 4},
                    WidthCase{"SubtractEqualToTheNegatives", '-', 1000, 7, 400, kEqualWidth},
                    WidthCase{"SubtractWrapsAround", '-', -2147483600, 9, 20, 12},
                    WidthCase{"MultiplyOddWidth", '*', 1, 3, 40, 12},
                    WidthCase{"MultiplyOddEqualMany", '*', -1, 3, 200000, kEqualWidth},
                    WidthCase{"MultiplyOddEqualSmall", '*', 1, 3, 5, kEqualWidth},
                    WidthCase{"MultiplyEvenReachesZero", '*', 3, 2, 40, kEqualWidth},
                    WidthCase{"MultiplyMinusOne", '*', -7, -1, 6, 3},
                    WidthCase{"MultiplyByZero", '*', 12345, 0, 4, kEqualWidth},
                    WidthCase{"DivideWidth", '/', -1000, 3, 10, 5},
                    WidthCase{"DivideEqual", '/', 2147483647, 10, 12, kEqualWidth},
                    WidthCase{"DivideMinusOneFlips", '/', -77, -1, 5, kEqualWidth},
                    WidthCase{"SmallestValueWidest", '-', -2147483647, 1, 2, 12},
                    WidthCase{"SmallestValueEqual", '-', -2147483646, 1, 3, kEqualWidth},
                    WidthCase{"LargestWidth", '+', 1, 1, 1, 99}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
