// A series output's lines held as their rule: every line and every length is computed from the
// fixed texts, the operator, the first value and the step, so a run of any count costs a few
// bytes however many lines it stands for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/series_operator.h"
#include "engine/text.h"

namespace engine {

class SeriesRun {
 public:
  // `fixedParts` are the memorized texts between the flagged cells, joined in cell order: one
  // more part than there are flagged cells. Line n is fixedParts[0], the value, fixedParts[1],
  // the value, ... fixedParts.back(), where the value is IntegerToText(ValueAt(n)). Line 0 shows
  // `firstValue`; every next line shows the previous value `op` `step`. `count` > 0.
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

  // The bytes of lines [0, line) joined without breaks, 0 <= line <= Count().
  std::uint64_t BytesBefore(Integer line) const;

  // The largest line count n <= Count() with BytesBefore(n) + n * bytesPerBreak <= offset: the
  // line that holds byte `offset` of the run's text when each line is followed by a break of
  // `bytesPerBreak` bytes (Count() when the offset lies at or past the end).
  Integer LineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const;

  // A "*" series with an odd step other than 1 and -1 has values whose digits follow no rule, so
  // its lengths are learnt by reading through the values once. PrepareLengths reads at most
  // `lines` more of them and gives how many lines' lengths are known so far; BytesBefore and
  // LineHoldingByte read on by themselves where they must. Every other series knows all its
  // lengths from the start.
  bool LengthsNeedReading() const;
  Integer PrepareLengths(Integer lines) const;
  Integer LengthsKnown() const;

 private:
  std::vector<Text> fixedParts_;
  SeriesOperator op_;
  Integer firstValue_;
  Integer step_;
  Integer count_;
  std::uint64_t fixedBytes_ = 0;  // of all fixed parts together
  // ... the helper adds what the closed forms and the reading of lengths need.
};

}  // namespace engine
