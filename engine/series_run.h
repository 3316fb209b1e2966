// A series output's lines held as their rule: every line and every length is computed from the
// fixed texts, the operator, the first value and the step, so a run of any count costs a few
// bytes however many lines it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/length_reading.h"
#include "engine/series_operator.h"
#include "engine/text.h"

namespace engine {

class SeriesRun {
 public:
  // `fixedParts` are the memorized texts between the flagged cells, joined in cell order: one
  // more part than there are flagged cells. Line n is fixedParts[0], the value, fixedParts[1],
  // the value, ... fixedParts.back(), where the value is IntegerToText(ValueAt(n)). Line 0 shows
  // `firstValue`; every next line shows the previous value `op` `step`. `count` > 0. Made in
  // microseconds, whatever the series and the count.
  SeriesRun(std::vector<Text> fixedParts, SeriesOperator op, Integer firstValue, Integer step,
            Integer count);

  Integer Count() const { return count_; }
  const std::vector<Text>& FixedParts() const { return fixedParts_; }
  std::size_t FlaggedCellCount() const { return fixedParts_.size() - 1; }
  SeriesOperator Operator() const { return op_; }
  Integer FirstValue() const { return firstValue_; }
  Integer Step() const { return step_; }

  // The value that line `line` shows, 0 <= line < Count(), found in closed form (no iteration
  // over the lines before it).
  Integer ValueAt(Integer line) const;

  // Appends line `line` (no line break) to `out`.
  void AppendLineTo(Text& out, Integer line) const;
  Text LineAt(Integer line) const;

  // Writes lines [from, to), each followed by `lineBreak`, from `out` on, and gives the end of
  // what was written: at most (to - from) * (LongestLineBytes() + lineBreak.size()) bytes. The
  // values are stepped from one line to the next, which is faster than a ValueAt for each;
  // nothing is allocated, so that it may run on any thread.
  char* WriteLines(char* out, Integer from, Integer to, std::string_view lineBreak) const;
  std::uint64_t LongestLineBytes() const;

  // The bytes of lines [0, line) joined without breaks, 0 <= line <= Count().
  std::uint64_t BytesBefore(Integer line) const;

  // The largest line count n <= Count() with BytesBefore(n) + n * bytesPerBreak <= offset: the
  // line that holds byte `offset` of the run's text when each line is followed by a break of
  // `bytesPerBreak` bytes (Count() when the offset lies at or past the end).
  Integer LineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const;

 private:
  // How the values and their lengths are found.
  enum class Rule {
    Progression,  // "+" and "-": first + n * step modulo 2^32
    Cycle,        // a short prefix, then a fixed point or a short cycle: held as a table
    Reading,      // "*" with an odd step: powers and totals in closed form (LengthReading)
  };

  // WriteLines with the values given by nextValue(), one call a line.
  template <class NextValue>
  char* WriteLinesOf(char* out, Integer lines, std::string_view lineBreak,
                     NextValue nextValue) const;

  std::uint64_t ValueLengthsBefore(Integer line) const;

  std::vector<Text> fixedParts_;
  SeriesOperator op_;
  Integer firstValue_;
  Integer step_;
  Integer count_;
  std::uint64_t fixedBytes_ = 0;  // of all fixed parts together
  Rule rule_ = Rule::Progression;
  std::uint32_t progressionStep_ = 0;  // the step as added modulo 2^32 ("-" adds its negation)
  // Cycle: values_[n] for n < values_.size(); later lines repeat values_[cycleStart_, end).
  std::vector<Integer> values_;
  std::size_t cycleStart_ = 0;
  std::vector<std::uint64_t> valueLengths_;  // of values_[0, n), for n <= values_.size()
  // Reading, with a cell flagged.
  std::optional<LengthReading> readLengths_;
};

}  // namespace engine
