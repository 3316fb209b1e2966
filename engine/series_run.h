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
  // its lengths are learnt by reading through the values once. PrepareLengths reads on by about
  // `lines` more of them (whole blocks of kLinesPerCheckpoint lines, at least one) and gives how
  // many lines' lengths are known so far; BytesBefore and LineHoldingByte read on by themselves
  // where they must. Every other series knows all its lengths from the start. What is learnt is
  // kept in the run (a few bytes a block), so a run is read by one thread at a time.
  bool LengthsNeedReading() const;
  Integer PrepareLengths(Integer lines) const;
  Integer LengthsKnown() const;

  static constexpr Integer kLinesPerCheckpoint = 1 << 14;

  // The run of this one's first `lines` lines, 0 < lines <= Count(), with what was learnt of
  // their lengths: a series output stopped while the lengths are read keeps the lines read.
  std::shared_ptr<const SeriesRun> FirstLines(Integer lines) const;

 private:
  // How the values and their lengths are found.
  enum class Rule {
    Progression,  // "+" and "-": first + n * step modulo 2^32
    Cycle,        // a short prefix, then a fixed point or a short cycle: held as a table
    Reading,      // "*" with an odd step: powers in closed form, lengths read once
  };

  std::uint64_t ValueLengthsBefore(Integer line) const;
  std::uint64_t ProgressionLengthsBefore(Integer line) const;
  void ReadCheckpoint() const;  // reads one block of lengths further
  std::uint64_t ReadLengthsBefore(Integer line) const;
  Integer ReadLineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const;
  Integer CheckpointLine(std::size_t checkpoint) const;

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
  // Reading: checkpoint k stands for line min(k * kLinesPerCheckpoint, Count()).
  mutable std::vector<std::uint64_t> checkpointLengths_;  // of the values before it
  mutable std::vector<std::uint32_t> checkpointValues_;   // the value shown on it
};

}  // namespace engine
