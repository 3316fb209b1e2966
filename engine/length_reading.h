// The lengths of the values of a "*" series with an odd step (other than 1 and -1): their digits
// follow no rule that could count them one by one, but the values repeat with a period whose
// lengths add up in closed form. So the run's totals, and the lines near the ends of its
// periods, are known at once; one checkpoint a block of lines of one period is read, on all
// cores, only when a line in the middle is first asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/text.h"

namespace engine {

class LengthReading {
 public:
  static constexpr Integer kLinesPerCheckpoint = 1 << 14;

  // The series firstValue, firstValue * step, firstValue * step^2, ... of `count` > 0 values,
  // `step` odd; nothing is read yet.
  LengthReading(Integer firstValue, Integer step, Integer count);

  Integer FirstValue() const { return firstValue_; }
  Integer Step() const { return step_; }
  Integer Count() const { return count_; }
  // The values repeat after this many lines.
  std::uint64_t PeriodLines() const { return periodLines_; }

  // The text lengths of the values [0, line) added up, 0 <= line <= Count().
  std::uint64_t LengthsBefore(Integer line) const;

  // The largest n <= Count() with n * lineBytes + flagged * LengthsBefore(n) <= offset: the line
  // holding byte `offset` when every line has `lineBytes` > 0 fixed bytes (its break included)
  // and its value `flagged` times.
  Integer LineHoldingByte(std::uint64_t offset, std::uint64_t lineBytes,
                          std::uint64_t flagged) const;

  // Whether the checkpoints have been read (by a look-up in the middle of a period).
  bool CheckpointsRead() const;

 private:
  // The checkpoints of lines [0, CheckpointedLines()): read once, by whichever look-up needs
  // them first, on any thread.
  struct Checkpoints {
    std::once_flag read;
    // Checkpoint k stands for line min(k * kLinesPerCheckpoint, CheckpointedLines()).
    std::vector<std::uint64_t> lengths;  // of the values before it
    std::vector<std::uint32_t> values;   // the value shown on it
    std::atomic<bool> done{false};
  };

  std::uint64_t CheckpointedLines() const;
  std::uint64_t CheckpointLine(std::size_t checkpoint) const;
  const Checkpoints& ReadCheckpoints() const;
  std::uint32_t ValueAt(std::uint64_t line) const;
  // LengthsBefore for a line within the first period, line <= min(Count(), PeriodLines()).
  std::uint64_t LengthsInPeriodBefore(std::uint64_t line) const;

  Integer firstValue_;
  Integer step_;
  Integer count_;
  std::uint64_t periodLines_;
  std::uint64_t periodLengths_;  // of the values of one period
  // Of the first and of the last min(kLinesPerCheckpoint, PeriodLines()) values of a period,
  // where the look-ups near the ends start from.
  std::uint64_t headLengths_;
  std::uint64_t tailLengths_;
  std::unique_ptr<Checkpoints> checkpoints_;
};

}  // namespace engine
