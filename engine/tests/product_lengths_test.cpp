// The lengths of "*" series with an odd step against the values multiplied one by one: the
// vector reading, the period in closed form, and every look-up of a reading at counts around
// its periods, for every kind of first value.
#include "engine/product_lengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/length_reading.h"

namespace engine {
namespace {

constexpr Integer kLargestCount = std::numeric_limits<Integer>::max();
constexpr Integer kSmallest = std::numeric_limits<Integer>::min();

std::uint64_t DecimalLength(Pattern value) {
  return std::to_string(static_cast<Integer>(value)).size();
}

// Where a test steps through a whole period of 2^30 values: the scalar length, itself checked
// against the decimal text below.
std::uint64_t QuickLength(Pattern value) {
  return TextLength(value);
}

TEST(QuickLength, IsTheDecimalLength) {
  std::mt19937 random(5);
  std::vector<Pattern> values{0, 0x80000000u, 0x7fffffffu, 0xffffffffu};
  for (Pattern power = 1; power <= 1000000000; power *= 10) {
    for (const Pattern near : {power - 1, power, power + 1}) {
      values.push_back(near);
      values.push_back(0u - near);
    }
  }
  for (int draw = 0; draw < 100000; ++draw) values.push_back(static_cast<Pattern>(random()));
  for (const Pattern value : values) ASSERT_EQ(QuickLength(value), DecimalLength(value)) << value;
}

// The lengths of the values [0, n) for n <= lines, one value after the other.
std::vector<std::uint64_t> SteppedLengths(Pattern first, Pattern step, std::uint64_t lines) {
  std::vector<std::uint64_t> before{0};
  before.reserve(lines + 1);
  Pattern value = first;
  for (std::uint64_t line = 0; line < lines; ++line) {
    before.push_back(before.back() + DecimalLength(value));
    value *= step;
  }
  return before;
}

struct ReadCase {
  const char* name;
  Integer first;
  Integer step;
};

// First values of every kind: zero, odd, negative, even with small and large powers of two, the
// smallest; steps near the ends of the range, with long and short periods.
const std::vector<ReadCase> kReadCases{
    ReadCase{"ThreeByThree", 3, 3},
    ReadCase{"OneByMinusThree", 1, -3},
    ReadCase{"NegativeByFive", -7, 5},
    ReadCase{"LargeOddStep", 123456789, 1103515245},
    ReadCase{"LargestByLargestOdd", 2147483647, -2147483647},
    ReadCase{"EvenFirst", 2, 3},
    ReadCase{"FirstOfManyTwos", 3 << 20, -3},
    ReadCase{"SmallestFirst", kSmallest, 3},
    ReadCase{"ZeroFirst", 0, 7},
    ReadCase{"StepOneAboveAPowerOfTwo", 999999999, 65537},
    ReadCase{"TwoCycle", 5, 2147483647},
};

class ProductLengthsRead : public testing::TestWithParam<ReadCase> {};

// Every width of vector the processor has reads what the values one by one give, for counts
// around the lanes and rounds, and leaves the value after the last one read.
TEST_P(ProductLengthsRead, InEveryWidthAsOneByOne) {
  const ReadCase& row = GetParam();
  const auto first = static_cast<Pattern>(row.first);
  const auto step = static_cast<Pattern>(row.step);
  const std::vector<std::uint64_t> stepped = SteppedLengths(first, step, 70000);
  for (const std::uint64_t lines : {0, 1, 3, 15, 16, 17, 63, 64, 65, 1000, 65536 + 7, 70000}) {
    Pattern after = first;
    for (std::uint64_t line = 0; line < lines; ++line) after *= step;
    Pattern value = first;
    EXPECT_EQ(ReadProductLengths(value, step, lines), stepped[lines]) << lines << " lines";
    EXPECT_EQ(value, after) << lines << " lines";
    for (const int lanes : {4, 8, 16}) {
      value = first;
      std::uint64_t lengths = 0;
      if (!ReadProductLengthsIn(lanes, value, step, lines, lengths)) continue;
      EXPECT_EQ(lengths, stepped[lines]) << lines << " lines in " << lanes << " lanes";
      EXPECT_EQ(value, after) << lines << " lines in " << lanes << " lanes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Series, ProductLengthsRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductLengthsRead, BaselineWidthIsEverywhere) {
  Pattern value = 3;
  std::uint64_t lengths = 0;
  EXPECT_TRUE(ReadProductLengthsIn(4, value, 3, 100, lengths));
}

struct PeriodCase {
  const char* name;
  Integer first;
  Integer step;
  std::uint64_t lines;  // the period, as the order of step modulo 2^32 / (first's power of two)
};

class ProductPeriod : public testing::TestWithParam<PeriodCase> {};

// The period is the first return to the first value, and its lengths those of its values.
TEST_P(ProductPeriod, IsTheFirstReturnAndItsLengths) {
  const PeriodCase& row = GetParam();
  const auto first = static_cast<Pattern>(row.first);
  const auto step = static_cast<Pattern>(row.step);
  const engine::ProductPeriod period = ProductPeriodOf(first, step);
  ASSERT_EQ(period.lines, row.lines);
  ASSERT_EQ(first * Power(step, static_cast<Pattern>(period.lines)), first);
  if (period.lines > 1) {
    ASSERT_NE(first * Power(step, static_cast<Pattern>(period.lines / 2)), first);
  }
  // The longest periods are stepped through by the test of the largest reading.
  if (period.lines > (1 << 25)) return;
  std::uint64_t lengths = 0;
  Pattern value = first;
  for (std::uint64_t line = 0; line < period.lines; ++line) {
    lengths += QuickLength(value);
    value *= step;
  }
  EXPECT_EQ(value, first);
  EXPECT_EQ(period.lengths, lengths);
}

INSTANTIATE_TEST_SUITE_P(
    Series, ProductPeriod,
    testing::Values(PeriodCase{"ThreeIsLongest", 1, 3, 1 << 30},
                    PeriodCase{"MinusThree", -1, -3, 1 << 30},
                    PeriodCase{"FiveFromNegative", -123457, 5, 1 << 30},
                    PeriodCase{"SevenIsShorter", 11, 7, 1 << 29},
                    PeriodCase{"OddTimesTwo", 6, 3, 1 << 29},
                    PeriodCase{"OddTimesTwoToTheFifth", 32 * 5, -3, 1 << 25},
                    PeriodCase{"OddTimesTwoToTheThirteenth", -8192 * 3, 1103515245, 1 << 17},
                    PeriodCase{"TwoToTheTwentyEighth", 1 << 28, 3, 4},
                    PeriodCase{"TwoToTheTwentyNinth", 1 << 29, 3, 2},
                    PeriodCase{"Smallest", kSmallest, 3, 1}, PeriodCase{"Zero", 0, 3, 1},
                    PeriodCase{"StepOne", 77, 1, 1}, PeriodCase{"StepMinusOne", 77, -1, 2},
                    PeriodCase{"StepOneAboveTwoToTheSixteenth", 3, 65537, 1 << 16},
                    PeriodCase{"StepOneBelowTwoToTheSixteenth", 3, 65535, 1 << 16},
                    PeriodCase{"StepLargestOdd", 3, 2147483647, 2},
                    PeriodCase{"StepTwoToTheThirtyPlusOne", 5, 1073741825, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A reading's look-ups against the stepped lengths: every 97th line, the lines around the
// checkpoints and the periods, and the line holding each byte around them.
struct ReadingCase {
  const char* name;
  Integer first;
  Integer step;
  Integer count;
};

class ReadingMatchesStepByStep : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingMatchesStepByStep, AtEveryKindOfLine) {
  const ReadingCase& row = GetParam();
  const auto first = static_cast<Pattern>(row.first);
  const auto step = static_cast<Pattern>(row.step);
  const auto count = static_cast<std::uint64_t>(row.count);
  const std::vector<std::uint64_t> stepped = SteppedLengths(first, step, count);
  const LengthReading reading(row.first, row.step, row.count);
  const std::uint64_t period = reading.PeriodLines();

  std::vector<std::uint64_t> lines;
  for (std::uint64_t line = 0; line <= count; line += count < 200000 ? 97 : 997)
    lines.push_back(line);
  for (std::uint64_t edge = 0; edge <= count + 3; edge += LengthReading::kLinesPerCheckpoint) {
    for (std::uint64_t line = std::max<std::uint64_t>(edge, 3) - 3; line <= edge + 3; ++line)
      lines.push_back(line);
  }
  for (std::uint64_t edge = 0; edge <= count + period; edge += period) {
    for (const std::uint64_t near :
         std::vector<std::uint64_t>{period / 2, 20000, 16385, 16384, 16383, 3, 2, 1, 0}) {
      lines.push_back(edge >= near ? edge - near : 0);
      lines.push_back(edge + near);
    }
  }
  lines.push_back(count);
  for (const std::uint64_t line : lines) {
    if (line > count) continue;
    ASSERT_EQ(reading.LengthsBefore(static_cast<Integer>(line)), stepped[line]) << "line " << line;
    for (const auto& [flagged, lineBytes] :
         std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 1}, {3, 7}}) {
      {
        const std::uint64_t begin = line * lineBytes + flagged * stepped[line];
        for (const std::uint64_t offset : {begin == 0 ? 0 : begin - 1, begin, begin + 1}) {
          // The stepped answer: the last line whose bytes before it reach no further.
          std::uint64_t low = 0;
          std::uint64_t high = count;
          while (low < high) {
            const std::uint64_t middle = high - (high - low) / 2;
            if (middle * lineBytes + flagged * stepped[middle] <= offset) {
              low = middle;
            } else {
              high = middle - 1;
            }
          }
          ASSERT_EQ(reading.LineHoldingByte(offset, lineBytes, flagged), static_cast<Integer>(low))
              << "offset " << offset << ", " << lineBytes << " fixed bytes, " << flagged
              << " flagged";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Series, ReadingMatchesStepByStep,
                         testing::Values(
                             // Periods of 2^17 (first with 2^13 in it) and 2^16 (step one above
                             // 2^16): counts just under, at and over one period, and over many.
                             ReadingCase{"UnderAPeriod", -8192 * 3, 1103515245, (1 << 17) - 1},
                             ReadingCase{"OnePeriod", -8192 * 3, 1103515245, 1 << 17},
                             ReadingCase{"OverAPeriod", -8192 * 3, 1103515245, (1 << 17) + 1},
                             ReadingCase{"ManyPeriods", 7, 65537, 9 * 65536 + 12345},
                             ReadingCase{"ManyPeriodsEnding", 7, 65537, 16 * 65536 - 1},
                             ReadingCase{"EvenFirstManyPeriods", 2 * 99, -65535, 5 * 32768 + 3},
                             ReadingCase{"ShortPeriodsOfTwoToThe24th", 5 << 24, 3, 100000},
                             ReadingCase{"PartOfALongPeriod", 3, 3, 3000000},
                             ReadingCase{"NegativePartOfALongPeriod", -1, -3, 1000003},
                             ReadingCase{"FewLines", 3, 3, 5},
                             ReadingCase{"SmallestFirst", kSmallest, 3, 1000},
                             ReadingCase{"ZeroFirst", 0, 3, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the largest count the totals and the lines near the end are found without reading the
// checkpoints, which only a line in the middle of a period needs; and all agree with the
// values stepped through, all 2^31 - 1 of them.
TEST(LargestReading, KnowsItsEndWithoutReadingAndAgreesThroughout) {
  const LengthReading reading(3, 3, kLargestCount);
  ASSERT_EQ(reading.PeriodLines(), std::uint64_t{1} << 30);
  const std::vector<Integer> lines{kLargestCount, kLargestCount - 1, kLargestCount - 9999,
                                   1 << 30,       (1 << 30) + 5000,  7};
  std::vector<std::uint64_t> found;
  for (const Integer line : lines) found.push_back(reading.LengthsBefore(line));
  const std::uint64_t end = std::uint64_t{kLargestCount} * 5 + reading.LengthsBefore(kLargestCount);
  EXPECT_EQ(reading.LineHoldingByte(end, 5, 1), kLargestCount);
  EXPECT_EQ(reading.LineHoldingByte(end - 1, 5, 1), kLargestCount - 1);
  EXPECT_LT(reading.LineHoldingByte(end - 1000 * 16, 5, 1), kLargestCount - 1000);
  EXPECT_FALSE(reading.CheckpointsRead());

  std::mt19937 random(3);
  std::vector<Integer> middle;
  for (int draw = 0; draw < 200; ++draw) middle.push_back(static_cast<Integer>(random() >> 1));
  std::vector<std::uint64_t> middleFound;
  for (const Integer line : middle) middleFound.push_back(reading.LengthsBefore(line));
  EXPECT_TRUE(reading.CheckpointsRead());

  std::vector<std::pair<Integer, std::uint64_t>> wanted;
  for (std::size_t index = 0; index < lines.size(); ++index)
    wanted.emplace_back(lines[index], found[index]);
  for (std::size_t index = 0; index < middle.size(); ++index)
    wanted.emplace_back(middle[index], middleFound[index]);
  // 3^(2^30) = 1 modulo 2^32: the lines of the second period are those of the first again.
  constexpr Integer kPeriod = 1 << 30;
  ASSERT_EQ(Power(3, kPeriod), 1u);
  std::sort(wanted.begin(), wanted.end(), [](const auto& left, const auto& right) {
    return left.first % kPeriod < right.first % kPeriod;
  });
  std::vector<std::uint64_t> stepped;  // the lengths before line `at` modulo the period
  std::uint64_t lengths = 0;
  Pattern value = 3;
  Integer line = 0;
  for (const auto& [at, expected] : wanted) {
    for (; line < at % kPeriod; ++line) {
      lengths += QuickLength(value);
      value *= 3;
    }
    stepped.push_back(lengths);
  }
  for (; line < kPeriod; ++line) {
    lengths += QuickLength(value);
    value *= 3;
  }
  const std::uint64_t periodLengths = lengths;
  EXPECT_EQ(reading.LengthsBefore(kPeriod), periodLengths);
  for (std::size_t index = 0; index < wanted.size(); ++index) {
    const auto& [at, expected] = wanted[index];
    EXPECT_EQ(expected, stepped[index] + (at >= kPeriod ? periodLengths : 0)) << "line " << at;
  }
}

}  // namespace
}  // namespace engine
