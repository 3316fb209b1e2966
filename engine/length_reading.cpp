// Reading an odd "*" series' value lengths: each block of lines starts from its own first
// value, found in closed form, so that the blocks of a period are read on all cores at once.
#include "engine/length_reading.h"

#include <algorithm>

#include "engine/product_lengths.h"
#include "engine/value_patterns.h"
#include "engine/worker_pool.h"

namespace engine {
namespace {

// Lines this close to the start or the end of a period are read from there rather than from a
// checkpoint: about as many as a block, so a look-up never reads much more than one.
constexpr std::uint64_t kNearEnd = LengthReading::kLinesPerCheckpoint;

}  // namespace

LengthReading::LengthReading(Integer firstValue, Integer step, Integer count)
    : firstValue_(firstValue),
      step_(step),
      count_(count),
      checkpoints_(std::make_unique<Checkpoints>()) {
  const ProductPeriod period =
      ProductPeriodOf(static_cast<Pattern>(firstValue_), static_cast<Pattern>(step_));
  periodLines_ = period.lines;
  periodLengths_ = period.lengths;
  const std::uint64_t near = std::min(kNearEnd, periodLines_);
  Pattern value = static_cast<Pattern>(firstValue_);
  headLengths_ = ReadProductLengths(value, static_cast<Pattern>(step_), near);
  value = ValueAt(periodLines_ - near);
  tailLengths_ = ReadProductLengths(value, static_cast<Pattern>(step_), near);
  // Their memory is had now, where running out of it is reported, rather than in a look-up
  // (which may come from a paint); it is not touched until they are read.
  const std::size_t checkpoints =
      (CheckpointedLines() + kLinesPerCheckpoint - 1) / kLinesPerCheckpoint + 1;
  checkpoints_->lengths.reserve(checkpoints);
  checkpoints_->values.reserve(checkpoints);
}

std::uint64_t LengthReading::CheckpointedLines() const {
  return std::min(static_cast<std::uint64_t>(count_), periodLines_);
}

std::uint64_t LengthReading::CheckpointLine(std::size_t checkpoint) const {
  return std::min(std::uint64_t{checkpoint} * kLinesPerCheckpoint, CheckpointedLines());
}

std::uint32_t LengthReading::ValueAt(std::uint64_t line) const {
  return static_cast<Pattern>(firstValue_) *
         Power(static_cast<Pattern>(step_), static_cast<std::uint32_t>(line));
}

bool LengthReading::CheckpointsRead() const {
  return checkpoints_->done.load();
}

const LengthReading::Checkpoints& LengthReading::ReadCheckpoints() const {
  Checkpoints& checkpoints = *checkpoints_;
  std::call_once(checkpoints.read, [&] {
    const std::size_t blocks =
        (CheckpointedLines() + kLinesPerCheckpoint - 1) / kLinesPerCheckpoint;
    // Sized before any thread starts, so that the threads only write elements of their own;
    // within the memory reserved, so that nothing is allocated.
    std::vector<std::uint64_t>& lengths = checkpoints.lengths;
    std::vector<std::uint32_t>& values = checkpoints.values;
    lengths.resize(blocks + 1);
    values.resize(blocks + 1);
    values[0] = static_cast<Pattern>(firstValue_);
    // Two pointers, which the work's function holds without allocating: a look-up allocates
    // nothing, even where no thread can be started.
    RunParts(
        blocks, UsableCores() - 1,
        [this, &checkpoints](std::size_t block) {
          const std::uint64_t from = CheckpointLine(block);
          Pattern value = ValueAt(from);
          // The block's own lengths, added to the ones before it below.
          checkpoints.lengths[block + 1] = ReadProductLengths(value, static_cast<Pattern>(step_),
                                                              CheckpointLine(block + 1) - from);
          checkpoints.values[block + 1] = value;
        },
        WorkerPriority::Background);
    for (std::size_t checkpoint = 1; checkpoint < lengths.size(); ++checkpoint) {
      lengths[checkpoint] += lengths[checkpoint - 1];
    }
    checkpoints.done.store(true);
  });
  return checkpoints;
}

std::uint64_t LengthReading::LengthsInPeriodBefore(std::uint64_t line) const {
  const auto step = static_cast<Pattern>(step_);
  // From whichever end of the period, or of its head or tail, is nearer.
  const std::uint64_t near = std::min(kNearEnd, periodLines_);
  if (line <= near) {
    Pattern value = static_cast<Pattern>(firstValue_);
    if (line <= near / 2) return ReadProductLengths(value, step, line);
    value = ValueAt(line);
    return headLengths_ - ReadProductLengths(value, step, near - line);
  }
  if (line + near >= periodLines_) {
    Pattern value = ValueAt(line);
    if (line + near / 2 >= periodLines_) {
      return periodLengths_ - ReadProductLengths(value, step, periodLines_ - line);
    }
    value = ValueAt(periodLines_ - near);
    return periodLengths_ - tailLengths_ +
           ReadProductLengths(value, step, line - (periodLines_ - near));
  }
  const Checkpoints& checkpoints = ReadCheckpoints();
  const auto checkpoint = static_cast<std::size_t>(line / kLinesPerCheckpoint);
  Pattern value = checkpoints.values[checkpoint];
  return checkpoints.lengths[checkpoint] +
         ReadProductLengths(value, step, line - CheckpointLine(checkpoint));
}

std::uint64_t LengthReading::LengthsBefore(Integer line) const {
  const auto lines = static_cast<std::uint64_t>(line);
  return lines / periodLines_ * periodLengths_ + LengthsInPeriodBefore(lines % periodLines_);
}

Integer LengthReading::LineHoldingByte(std::uint64_t offset, std::uint64_t lineBytes,
                                       std::uint64_t flagged) const {
  const auto count = static_cast<std::uint64_t>(count_);
  const auto bytesIn = [&](std::uint64_t line) {
    return line * lineBytes + flagged * LengthsInPeriodBefore(line);
  };
  if (count / periodLines_ * (periodLines_ * lineBytes + flagged * periodLengths_) +
          bytesIn(count % periodLines_) <=
      offset) {
    return count_;
  }
  // Whole periods first; the offset then lies before the end of the run within the next one.
  const std::uint64_t periodBytes = periodLines_ * lineBytes + flagged * periodLengths_;
  const std::uint64_t periods = offset / periodBytes;
  const std::uint64_t rest = offset - periods * periodBytes;
  const std::uint64_t end = std::min(periodLines_, count - periods * periodLines_);

  // The line to read on from: the start or the last stretch of the period, or else the last
  // checkpoint at or before the offset.
  std::uint64_t line = 0;
  std::uint64_t bytes = 0;
  const std::uint64_t near = std::min(kNearEnd, periodLines_);
  if (rest >= bytesIn(std::min(near, end))) {
    const std::uint64_t tail = periodLines_ - near;
    if (tail <= end && rest >= bytesIn(tail)) {
      line = tail;
      bytes = bytesIn(line);
    } else {
      const Checkpoints& checkpoints = ReadCheckpoints();
      const auto bytesAt = [&](std::size_t checkpoint) {
        return CheckpointLine(checkpoint) * lineBytes + flagged * checkpoints.lengths[checkpoint];
      };
      std::size_t low = 0;
      std::size_t high = checkpoints.lengths.size() - 1;
      while (low < high) {
        const std::size_t middle = high - (high - low) / 2;
        if (bytesAt(middle) <= rest) {
          low = middle;
        } else {
          high = middle - 1;
        }
      }
      line = CheckpointLine(low);
      bytes = bytesAt(low);
    }
  }
  Pattern value = ValueAt(line);
  const auto step = static_cast<Pattern>(step_);
  // Whole stretches first, read as fast as the blocks; then line by line.
  constexpr std::uint64_t kStretch = 256;
  while (end - line >= kStretch) {
    Pattern after = value;
    const std::uint64_t next =
        bytes + kStretch * lineBytes + flagged * ReadProductLengths(after, step, kStretch);
    if (next > rest) break;
    bytes = next;
    value = after;
    line += kStretch;
  }
  while (line < end) {
    const std::uint64_t next = bytes + lineBytes + flagged * TextLength(value);
    if (next > rest) break;
    bytes = next;
    value *= step;
    ++line;
  }
  return static_cast<Integer>(periods * periodLines_ + line);
}

}  // namespace engine
