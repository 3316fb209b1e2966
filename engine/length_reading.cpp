// Reading an odd "*" series' value lengths: each block of lines starts from its own first
// value, found in closed form, so that the blocks of a slice are read on all cores at once.
#include "engine/length_reading.h"

#include <algorithm>
#include <array>

#include "engine/value_patterns.h"
#include "engine/worker_pool.h"

namespace engine {
namespace {

// Reads `lines` values from `value` on, multiplying by `step` each time, and gives the sum of
// their text lengths; `value` is left at the value after them. Eight independent chains advance
// by step^8, so the multiplications do not wait on one another and the compiler can keep the
// chains in vector registers.
std::uint64_t ReadLengths(Pattern& value, Pattern step, std::uint64_t lines) {
  constexpr int kChains = 8;
  std::array<Pattern, kChains> chains;
  Pattern stride = 1;
  for (Pattern& chain : chains) {
    chain = value * stride;
    stride *= step;
  }
  std::uint64_t total = 0;
  for (std::uint64_t rounds = lines / kChains; rounds != 0; --rounds) {
    for (Pattern& chain : chains) {
      total += TextLength(chain);
      chain *= stride;
    }
  }
  Pattern rest = chains[0];
  for (std::uint64_t line = 0; line < lines % kChains; ++line) {
    total += TextLength(rest);
    rest *= step;
  }
  value = rest;
  return total;
}

}  // namespace

LengthReading::LengthReading(Integer firstValue, Integer step, Integer count)
    : firstValue_(firstValue),
      step_(step),
      count_(count),
      checkpointLengths_{0},
      checkpointValues_{static_cast<Pattern>(firstValue)} {}

Integer LengthReading::CheckpointLine(std::size_t checkpoint) const {
  const std::uint64_t line = std::uint64_t{checkpoint} * kLinesPerCheckpoint;
  return static_cast<Integer>(std::min(line, static_cast<std::uint64_t>(count_)));
}

Integer LengthReading::ReadOn(Integer lines) {
  const std::size_t last = checkpointLengths_.size() - 1;
  const auto allBlocks =
      (static_cast<std::size_t>(count_) + kLinesPerCheckpoint - 1) / kLinesPerCheckpoint;
  const auto wanted =
      (static_cast<std::size_t>(std::max(lines, Integer{1})) + kLinesPerCheckpoint - 1) /
      kLinesPerCheckpoint;
  const std::size_t blocks = std::min(wanted, allBlocks - last);
  if (blocks == 0) return LinesRead();
  // Sized before any thread starts, so that the threads only write elements of their own.
  checkpointLengths_.resize(last + 1 + blocks);
  checkpointValues_.resize(last + 1 + blocks);
  const auto first = static_cast<Pattern>(firstValue_);
  const auto step = static_cast<Pattern>(step_);
  // One thread a usable core, the calling one included; the others give way to it, so that a
  // window reading on its own thread stays quick to answer.
  const auto readBlock = [&](std::size_t block) {
    const std::size_t checkpoint = last + block;
    const Integer from = CheckpointLine(checkpoint);
    Pattern value = first * Power(step, static_cast<std::uint32_t>(from));
    // The block's own lengths, added to the ones before it below.
    checkpointLengths_[checkpoint + 1] =
        ReadLengths(value, step, static_cast<std::uint64_t>(CheckpointLine(checkpoint + 1) - from));
    checkpointValues_[checkpoint + 1] = value;
  };
  RunParts(blocks, UsableCores() - 1, readBlock, WorkerPriority::Background);
  for (std::size_t checkpoint = last + 1; checkpoint < checkpointLengths_.size(); ++checkpoint) {
    checkpointLengths_[checkpoint] += checkpointLengths_[checkpoint - 1];
  }
  return LinesRead();
}

void LengthReading::StopAt(Integer lines) {
  const auto whole = static_cast<std::size_t>(lines / kLinesPerCheckpoint);
  const std::uint64_t lengths = LengthsBefore(lines);
  count_ = lines;
  checkpointLengths_.resize(whole + 1);
  checkpointValues_.resize(whole + 1);
  if (CheckpointLine(whole) < lines) {
    // A last, shorter block ends at the new end.
    checkpointLengths_.push_back(lengths);
    checkpointValues_.push_back(static_cast<Pattern>(firstValue_) *
                                Power(static_cast<Pattern>(step_), static_cast<Pattern>(lines)));
  }
}

std::uint64_t LengthReading::LengthsBefore(Integer line) const {
  const auto checkpoint = static_cast<std::size_t>(line / kLinesPerCheckpoint);
  Pattern value = checkpointValues_[checkpoint];
  return checkpointLengths_[checkpoint] +
         ReadLengths(value, static_cast<Pattern>(step_),
                     static_cast<std::uint64_t>(line - CheckpointLine(checkpoint)));
}

Integer LengthReading::LineHoldingByte(std::uint64_t offset, std::uint64_t lineBytes,
                                       std::uint64_t flagged) const {
  const auto bytesAt = [&](std::size_t checkpoint) {
    return static_cast<std::uint64_t>(CheckpointLine(checkpoint)) * lineBytes +
           flagged * checkpointLengths_[checkpoint];
  };
  // The last checkpoint at or before the offset, then line by line within its block.
  std::size_t low = 0;
  std::size_t high = checkpointLengths_.size() - 1;
  while (low < high) {
    const std::size_t middle = high - (high - low) / 2;
    if (bytesAt(middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const Integer end = LinesRead();
  Integer line = CheckpointLine(low);
  std::uint64_t bytes = bytesAt(low);
  Pattern value = checkpointValues_[low];
  const auto step = static_cast<Pattern>(step_);
  // Whole stretches first, read as fast as the reading of blocks; then line by line.
  constexpr Integer kStretch = 256;
  while (end - line >= kStretch) {
    Pattern after = value;
    const std::uint64_t next =
        bytes + kStretch * lineBytes + flagged * ReadLengths(after, step, kStretch);
    if (next > offset) break;
    bytes = next;
    value = after;
    line += kStretch;
  }
  while (line < end) {
    const std::uint64_t next = bytes + lineBytes + flagged * TextLength(value);
    if (next > offset) break;
    bytes = next;
    value *= step;
    ++line;
  }
  return line;
}

}  // namespace engine
