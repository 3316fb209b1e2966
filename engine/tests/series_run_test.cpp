// A series run against the series computed step by step: every line, every byte count and every
// byte-to-line look-up, for a table of series, for randomly drawn ones and at the largest count.
#include "engine/series_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/length_reading.h"
#include "engine/series_operator.h"

namespace engine {
namespace {

constexpr Integer kLargestCount = std::numeric_limits<Integer>::max();
constexpr Integer kSmallest = std::numeric_limits<Integer>::min();

// The lines of a series as series output makes them, one value after the other.
struct SteppedSeries {
  std::vector<Integer> values;
  std::vector<std::string> lines;
  std::vector<std::uint64_t> bytesBefore;  // count + 1 entries
};

std::string Joined(const std::vector<Text>& parts, Integer value) {
  std::string line = parts.front();
  for (std::size_t part = 1; part < parts.size(); ++part)
    line += std::to_string(value) + parts[part];
  return line;
}

SteppedSeries Step(const std::vector<Text>& parts, SeriesOperator op, Integer first, Integer step,
                   Integer count) {
  SteppedSeries series;
  series.bytesBefore.push_back(0);
  Integer value = first;
  for (Integer line = 0; line < count; ++line) {
    if (line > 0) value = ApplySeriesOperator(op, value, step);
    series.values.push_back(value);
    series.lines.push_back(Joined(parts, value));
    series.bytesBefore.push_back(series.bytesBefore.back() + series.lines.back().size());
  }
  return series;
}

// The largest n <= count whose lines, each with its break, end at or before the offset.
Integer SteppedLineHoldingByte(const SteppedSeries& series, std::uint64_t offset,
                               std::uint64_t bytesPerBreak) {
  Integer line = 0;
  const auto count = static_cast<Integer>(series.values.size());
  // Binary search over the stepped sums, which are in order.
  Integer low = 0;
  Integer high = count;
  while (low < high) {
    const Integer middle = high - (high - low) / 2;
    if (series.bytesBefore[middle] + std::uint64_t(middle) * bytesPerBreak <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  line = low;
  return line;
}

// Compares the run with the stepped series at the given lines (and the line after each).
void ExpectSameAt(const SeriesRun& run, const SteppedSeries& series,
                  const std::vector<Integer>& lines) {
  const auto count = static_cast<Integer>(series.values.size());
  for (const Integer line : lines) {
    if (line < count) {
      ASSERT_EQ(run.ValueAt(line), series.values[line]) << "line " << line;
      ASSERT_EQ(run.LineAt(line), series.lines[line]) << "line " << line;
    }
    ASSERT_EQ(run.BytesBefore(line), series.bytesBefore[line]) << "line " << line;
    for (const std::uint64_t bytesPerBreak : {0, 1, 2}) {
      const std::uint64_t begin = series.bytesBefore[line] + line * bytesPerBreak;
      for (const std::uint64_t offset : {begin == 0 ? begin : begin - 1, begin, begin + 1}) {
        ASSERT_EQ(run.LineHoldingByte(offset, bytesPerBreak),
                  SteppedLineHoldingByte(series, offset, bytesPerBreak))
            << "offset " << offset << ", break of " << bytesPerBreak;
      }
    }
  }
}

// Every line when there are few, else every 37th, the block edges of read lengths and the end.
std::vector<Integer> LinesToCheck(Integer count) {
  std::vector<Integer> lines;
  for (Integer line = 0; line <= count; line += count <= 4000 ? 1 : 37) lines.push_back(line);
  for (Integer edge = LengthReading::kLinesPerCheckpoint; edge <= count;
       edge += LengthReading::kLinesPerCheckpoint) {
    for (Integer line = edge - 2; line <= std::min(count, edge + 2); ++line) lines.push_back(line);
  }
  for (Integer line = std::max(0, count - 50); line <= count; ++line) lines.push_back(line);
  return lines;
}

struct RunCase {
  const char* name;
  std::vector<Text> parts;
  SeriesOperator op;
  Integer first;
  Integer step;
  Integer count;
};

const std::vector<Text> kWorkedExample{"ITEM", "-A"};
const std::vector<Text> kValueAlone{"", ""};

class RunMatchesStepByStep : public testing::TestWithParam<RunCase> {};

TEST_P(RunMatchesStepByStep, EveryLineAndByteCount) {
  const RunCase& row = GetParam();
  const SteppedSeries series = Step(row.parts, row.op, row.first, row.step, row.count);
  const SeriesRun run(row.parts, row.op, row.first, row.step, row.count);
  EXPECT_EQ(run.Count(), row.count);
  EXPECT_EQ(run.FlaggedCellCount(), row.parts.size() - 1);
  ExpectSameAt(run, series, LinesToCheck(row.count));
}

// A run asked first at its end answers as when asked from its start.
TEST_P(RunMatchesStepByStep, FromTheEndFirst) {
  const RunCase& row = GetParam();
  const SteppedSeries series = Step(row.parts, row.op, row.first, row.step, row.count);
  const SeriesRun run(row.parts, row.op, row.first, row.step, row.count);
  const std::uint64_t end = series.bytesBefore.back() + std::uint64_t(row.count);
  EXPECT_EQ(run.LineHoldingByte(end - 1, 1), SteppedLineHoldingByte(series, end - 1, 1));
  ExpectSameAt(run, series, {row.count, row.count - 1, row.count / 2, 0});
}

// Lines written in one go, from any line on and with any break, are the lines one by one.
TEST_P(RunMatchesStepByStep, WrittenLinesAreTheLines) {
  const RunCase& row = GetParam();
  const SteppedSeries series = Step(row.parts, row.op, row.first, row.step, row.count);
  const SeriesRun run(row.parts, row.op, row.first, row.step, row.count);
  for (const std::string_view lineBreak : {"\n", "", "\r\n"}) {
    for (const Integer from : {0, 1, row.count / 2, row.count - 1, row.count}) {
      if (from > row.count || from < 0) continue;
      const Integer to = std::min(row.count, from + 5000);
      std::string written(
          static_cast<std::size_t>(to - from) * (run.LongestLineBytes() + lineBreak.size()), '?');
      const char* end = run.WriteLines(written.data(), from, to, lineBreak);
      written.resize(static_cast<std::size_t>(end - written.data()));
      std::string expected;
      for (Integer line = from; line < to; ++line) expected += series.lines[line] + Text(lineBreak);
      ASSERT_EQ(written, expected) << "from " << from << ", break of " << lineBreak.size();
    }
  }
}

using Op = SeriesOperator;

const std::vector<RunCase> kRunCases{
    RunCase{"WorkedExample", kWorkedExample, Op::Add, 8, 3, 3000},
    RunCase{"AddWrapsAtTheTop", kWorkedExample, Op::Add, 2147483000, 7, 5000},
    RunCase{"AddWrapsOften", kValueAlone, Op::Add, 0, 2147483647, 3000},
    RunCase{"AddNegativeStepWrapsAtTheBottom", kValueAlone, Op::Add, -2147483000, -9, 5000},
    RunCase{"SubtractWrapsAtTheBottom", kWorkedExample, Op::Subtract, -2147483000, 7, 5000},
    RunCase{"SubtractNegativeStep", kValueAlone, Op::Subtract, 5, -1000003, 20000},
    RunCase{"SubtractSmallestStep", kValueAlone, Op::Subtract, 1, kSmallest, 100},
    RunCase{"AddStepZero", kWorkedExample, Op::Add, kSmallest, 0, 100},
    RunCase{"SubtractStepZero", kWorkedExample, Op::Subtract, 2147483647, 0, 100},
    RunCase{"AddStepOneThroughZero", kValueAlone, Op::Add, -1234, 1, 3000},
    RunCase{"AddStepMinusOneThroughZero", kValueAlone, Op::Add, 1234, -1, 3000},
    RunCase{"SubtractStepOne", kValueAlone, Op::Subtract, -2147483600, 1, 100},
    RunCase{"AddAcrossEveryLength", kValueAlone, Op::Add, -2147483648, 1000003, 8000},
    RunCase{"MultiplyEvenStep", kWorkedExample, Op::Multiply, 3, 6, 100},
    RunCase{"MultiplyPowersOfTwoToZero", kValueAlone, Op::Multiply, 1, 2, 100},
    RunCase{"MultiplyStepZero", kValueAlone, Op::Multiply, 7, 0, 50},
    RunCase{"MultiplyStepZeroFromZero", kValueAlone, Op::Multiply, 0, 0, 50},
    RunCase{"MultiplyStepOne", kWorkedExample, Op::Multiply, -9, 1, 50},
    RunCase{"MultiplyStepMinusOne", kWorkedExample, Op::Multiply, 12345, -1, 51},
    RunCase{"MultiplySmallestByMinusOne", kValueAlone, Op::Multiply, kSmallest, -1, 50},
    RunCase{"MultiplyFirstZero", kValueAlone, Op::Multiply, 0, 7, 100},
    RunCase{"MultiplyOddStep", kWorkedExample, Op::Multiply, 3, 3, 100000},
    RunCase{"MultiplyOddNegative", kValueAlone, Op::Multiply, -7, 1103515245, 70000},
    RunCase{"MultiplyOddFewLines", kValueAlone, Op::Multiply, 5, 3, 40},
    RunCase{"MultiplyOddWholeBlocks", kValueAlone, Op::Multiply, 5, -3, 3 * 16384},
    RunCase{"MultiplyOddTwoCycle", kValueAlone, Op::Multiply, 5, 2147483647, 101},
    RunCase{"MultiplyOddFourCycle", kValueAlone, Op::Multiply, 3, 1073741825, 101},
    RunCase{"MultiplyOddNoCellSelected", {"same"}, Op::Multiply, 3, 3, 40000},
    RunCase{"DivideToZero", kWorkedExample, Op::Divide, 1000000, 3, 100},
    RunCase{"DivideSmallestToZero", kValueAlone, Op::Divide, kSmallest, 2, 100},
    RunCase{"DivideByNegativeToZero", kValueAlone, Op::Divide, kSmallest, -7, 100},
    RunCase{"DivideMinusOneCycle", kWorkedExample, Op::Divide, 2147483647, -1, 101},
    RunCase{"DivideMinusOneCycleOfZero", kValueAlone, Op::Divide, 0, -1, 10},
    RunCase{"DivideStepOne", kValueAlone, Op::Divide, -5, 1, 10},
    RunCase{"DivideLargestStep", kValueAlone, Op::Divide, kSmallest, 2147483647, 10},
    RunCase{"NoCellSelected", {"az"}, Op::Add, 1, 1, 1000},
    RunCase{"NoCellSelectedEmptyLines", {""}, Op::Add, 1, 1, 1000},
    RunCase{"SeveralFlaggedCells", {"x", "-", "", "="}, Op::Add, -50, 7, 3000},
    RunCase{"SelectedCellInTheThirdRow", {"abcdefghijkl", "mnopqr"}, Op::Subtract, 3, 2, 100},
    RunCase{"OneLine", kWorkedExample, Op::Divide, 7, 2, 1}};

INSTANTIATE_TEST_SUITE_P(Series, RunMatchesStepByStep, testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random series, drawn reproducibly from the seed, with steps and first values often at the
// edges, where wrap-around and length changes meet.
class RandomRun : public testing::TestWithParam<int> {};

Integer Draw(std::mt19937& random) {
  static constexpr Integer kEdges[] = {
      0, 1, -1, 2, -2, 3, 10, -10, 2147483647, kSmallest, 1000000000, -1000000000, 999999999};
  switch (random() % 4) {
    case 0:
      return kEdges[random() % std::size(kEdges)];
    case 1:
      return static_cast<Integer>(random() % 2001) - 1000;
    default:
      return static_cast<Integer>(random());
  }
}

TEST_P(RandomRun, AgreesAtRandomLines) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(GetParam()));
  const auto op = static_cast<SeriesOperator>(random() % 4);
  const Integer first = Draw(random);
  Integer step = Draw(random);
  if (op == SeriesOperator::Divide && step == 0) step = 3;
  const Integer count = 1 + static_cast<Integer>(random() % 100000);
  std::vector<Text> parts(1 + random() % 4);
  for (Text& part : parts) part = std::string(random() % 4, 'p');
  SCOPED_TRACE(testing::Message() << "operator " << int(op) << ", first " << first << ", step "
                                  << step << ", count " << count << ", parts " << parts.size());
  const SteppedSeries series = Step(parts, op, first, step, count);
  const SeriesRun run(parts, op, first, step, count);

  std::vector<Integer> lines;
  for (int draw = 0; draw < 300; ++draw)
    lines.push_back(static_cast<Integer>(random() % (count + 1)));
  lines.push_back(count);
  ExpectSameAt(run, series, lines);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRun, testing::Range(1, 61));

// At the largest count: the first lines against the stepped series, the value of the last lines
// against the definition in 64-bit arithmetic, and that every byte count agrees with the lines.
struct HugeCase {
  const char* name;
  std::vector<Text> parts;
  SeriesOperator op;
  Integer first;
  Integer step;
  Integer steppedLines;  // how many of the first lines are stepped through
};

class HugeRun : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeRun, AgreesAtBothEnds) {
  const HugeCase& row = GetParam();
  const SeriesRun run(row.parts, row.op, row.first, row.step, kLargestCount);
  const SteppedSeries series = Step(row.parts, row.op, row.first, row.step, row.steppedLines);
  // Past the stepped lines the stepped look-up has nothing to find, so its checks stop before.
  ExpectSameAt(run, series, {0, 1, 2, row.steppedLines / 3, row.steppedLines - 2});
  EXPECT_EQ(run.BytesBefore(row.steppedLines), series.bytesBefore.back());

  // Line n + 1 follows from line n by the operator, and each line adds its own bytes: at the
  // last lines, after the stepped lines and at random ones.
  std::mt19937 random(7);
  std::vector<Integer> lines;
  for (const Integer from : {kLargestCount - 3000, row.steppedLines}) {
    for (Integer line = from; line < from + 3000; ++line) lines.push_back(line);
  }
  for (int draw = 0; draw < 2000; ++draw) lines.push_back(static_cast<Integer>(random() >> 1));
  for (const Integer line : lines) {
    if (line + 1 < kLargestCount) {
      ASSERT_EQ(run.ValueAt(line + 1), ApplySeriesOperator(row.op, run.ValueAt(line), row.step))
          << "line " << line;
    }
    const std::uint64_t bytes = run.BytesBefore(line);
    ASSERT_EQ(run.BytesBefore(line + 1) - bytes, run.LineAt(line).size()) << "line " << line;
    ASSERT_EQ(run.LineHoldingByte(bytes + line, 1), line) << "line " << line;
    ASSERT_EQ(run.LineHoldingByte(bytes + line + run.LineAt(line).size(), 1), line) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Series, HugeRun,
    testing::Values(
        HugeCase{"WorkedExample", kWorkedExample, Op::Add, 8, 3, 1 << 20},
        HugeCase{"AddLargeStep", kValueAlone, Op::Add, -5, 1999999973, 1 << 18},
        HugeCase{"SubtractStepOne", kWorkedExample, Op::Subtract, 0, 1, 1 << 20},
        HugeCase{"SeveralFlaggedCells", {"", "/", "/", ""}, Op::Subtract, 77, -123457, 1 << 18},
        HugeCase{"MultiplyOddStep", kWorkedExample, Op::Multiply, 3, 3, 1 << 20},
        HugeCase{"MultiplyEvenStep", kValueAlone, Op::Multiply, -3, 10, 1000},
        HugeCase{"DivideMinusOneCycle", kWorkedExample, Op::Divide, -5, -1, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// The text lengths of the values low..high (inside the Integer range) counted by ranges of equal
// length: a reference for long runs of consecutive values, which no test could step through.
std::uint64_t LengthsOfConsecutiveValues(std::int64_t low, std::int64_t high) {
  const auto overlap = [&](std::int64_t begin, std::int64_t end) -> std::uint64_t {
    const std::int64_t first = std::max(begin, low);
    const std::int64_t last = std::min(end, high);
    return last < first ? 0 : std::uint64_t(last - first + 1);
  };
  std::uint64_t total = 0;
  std::int64_t power = 1;
  for (std::uint64_t digits = 1; digits <= 10; ++digits, power *= 10) {
    // Values with this many digits; a negative one has its minus sign too.
    const std::int64_t smallest = digits == 1 ? 0 : power;
    const std::int64_t largest = power * 10 - 1;
    total += digits * overlap(smallest, largest);
    total += (digits + 1) * overlap(-largest, -std::max<std::int64_t>(smallest, 1));
  }
  return total;
}

// The lengths of the first `lines` values of a series that moves by one each line, wrapping.
std::uint64_t LengthsMovingByOne(Integer first, bool upwards, Integer lines) {
  constexpr std::int64_t kLargest = std::numeric_limits<Integer>::max();
  const std::int64_t n = lines;
  if (upwards) {
    const std::int64_t last = std::min<std::int64_t>(first + n - 1, kLargest);
    const std::int64_t wrapped = n - (last - first + 1);
    return LengthsOfConsecutiveValues(first, last) +
           LengthsOfConsecutiveValues(kSmallest, std::int64_t{kSmallest} + wrapped - 1);
  }
  const std::int64_t last = std::max<std::int64_t>(std::int64_t{first} - n + 1, kSmallest);
  const std::int64_t wrapped = n - (first - last + 1);
  return LengthsOfConsecutiveValues(last, first) +
         LengthsOfConsecutiveValues(kLargest - wrapped + 1, kLargest);
}

struct ByOneCase {
  const char* name;
  SeriesOperator op;
  Integer first;
  Integer step;
};

class RunMovingByOne : public testing::TestWithParam<ByOneCase> {};

TEST_P(RunMovingByOne, CountsEveryLengthOfTheLargestCount) {
  const ByOneCase& row = GetParam();
  const std::vector<Text> parts{"ab", "|", ""};
  const SeriesRun run(parts, row.op, row.first, row.step, kLargestCount);
  const bool upwards = (row.op == SeriesOperator::Add) == (row.step == 1);
  for (const Integer lines : {1, 1000, 999999937, 1 << 30, kLargestCount - 1, kLargestCount}) {
    EXPECT_EQ(run.BytesBefore(lines),
              std::uint64_t(lines) * 3 + 2 * LengthsMovingByOne(row.first, upwards, lines))
        << lines << " lines";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Series, RunMovingByOne,
    testing::Values(ByOneCase{"UpFromZero", Op::Add, 0, 1},
                    ByOneCase{"UpFromTheSmallest", Op::Add, kSmallest, 1},
                    ByOneCase{"UpThroughTheTop", Op::Subtract, 2147000000, -1},
                    ByOneCase{"DownFromZero", Op::Subtract, 0, 1},
                    ByOneCase{"DownThroughTheBottom", Op::Add, -2147000000, -1},
                    ByOneCase{"DownFromTheLargest", Op::Subtract, 2147483647, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The worked example at the largest count ends as the series would, however far that is.
TEST(LargestRun, EndsWhereTheSeriesWould) {
  const SeriesRun run(kWorkedExample, SeriesOperator::Add, 8, 3, kLargestCount);
  const auto definition = [](std::int64_t line) {
    return static_cast<Integer>(static_cast<std::uint32_t>(8 + 3 * line));
  };
  for (const Integer line : {kLargestCount - 1, kLargestCount - 2, 715827880, 715827879}) {
    EXPECT_EQ(run.ValueAt(line), definition(line)) << "line " << line;
  }
  EXPECT_EQ(run.LineAt(kLargestCount - 1),
            "ITEM" + std::to_string(definition(kLargestCount - 1)) + "-A");
}

}  // namespace
}  // namespace engine
