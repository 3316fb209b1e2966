// The lengths of the values of a "*" series with an odd step (other than 1 and -1): their digits
// follow no rule that could count them, so the values are read through once, on all cores, a
// slice at a time, keeping one checkpoint a block of lines.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/text.h"

namespace engine {

class LengthReading {
 public:
  static constexpr Integer kLinesPerCheckpoint = 1 << 14;

  // The series firstValue, firstValue * step, firstValue * step^2, ... of `count` > 0 values;
  // nothing is read yet.
  LengthReading(Integer firstValue, Integer step, Integer count);

  Integer FirstValue() const { return firstValue_; }
  Integer Step() const { return step_; }
  Integer Count() const { return count_; }

  // How many of the first values' lengths are known.
  Integer LinesRead() const { return CheckpointLine(checkpointLengths_.size() - 1); }
  bool Done() const { return LinesRead() == count_; }

  // Reads on by about `lines` more values (whole blocks of kLinesPerCheckpoint, at least one)
  // on all cores, and gives LinesRead().
  Integer ReadOn(Integer lines);

  // Ends the series after its first `lines` values, 0 < lines <= LinesRead(): what was read
  // past them is forgotten, and the reading is done.
  void StopAt(Integer lines);

  // The text lengths of the values [0, line) added up, line <= LinesRead().
  std::uint64_t LengthsBefore(Integer line) const;

  // Of the values read, the largest n with n * lineBytes + flagged * LengthsBefore(n) <= offset:
  // the line holding byte `offset` when every line has `lineBytes` fixed bytes (its break
  // included) and its value `flagged` times.
  Integer LineHoldingByte(std::uint64_t offset, std::uint64_t lineBytes,
                          std::uint64_t flagged) const;

 private:
  Integer CheckpointLine(std::size_t checkpoint) const;

  Integer firstValue_;
  Integer step_;
  Integer count_;
  // Checkpoint k stands for line min(k * kLinesPerCheckpoint, count_).
  std::vector<std::uint64_t> checkpointLengths_;  // of the values before it
  std::vector<std::uint32_t> checkpointValues_;   // the value shown on it
};

}  // namespace engine
