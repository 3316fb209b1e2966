// A series run's values and byte counts in closed form, so that any line of a run of any count is
// found in microseconds without going through the lines before it.
#include "engine/series_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "engine/integer_text.h"

namespace engine {
namespace {

// Values are handled as their 32-bit patterns, where wrap-around is defined.
using Pattern = std::uint32_t;
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kFirstNegative = std::uint64_t{1} << 31;

// Every "/" series and every "*" series with an even step, step 0, 1 or -1 or a first value of 0
// settles on a fixed point or a two-value cycle within 33 values; a few odd "*" steps (2^31 - 1,
// 2^31 + 1, ...) have a short cycle too. Up to this many values are looked at for one.
constexpr std::size_t kLongestCycleSearch = 64;

constexpr std::array<Pattern, 10> kPowersOfTen{1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};

// The length of IntegerToText of the value with this pattern. Comparisons rather than a count of
// leading zeros: they need no branch and no slow instruction, and the reading loop of odd "*"
// series, which runs this once a line, becomes vector code.
inline std::uint32_t TextLength(Pattern pattern) {
  const Pattern negative = pattern >> 31;
  const Pattern magnitude = (pattern ^ (0u - negative)) + negative;
  return 1 + negative + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000) +
         (magnitude >= 10000) + (magnitude >= 100000) + (magnitude >= 1000000) +
         (magnitude >= 10000000) + (magnitude >= 100000000) + (magnitude >= 1000000000);
}

Pattern Power(Pattern base, std::uint32_t exponent) {
  Pattern result = 1;
  while (exponent != 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

// The sum of floor((a * i + b) / m) for 0 <= i < n, by the Euclid-like reduction: O(log m) steps.
// For m <= 2^32, a < 2^32, b < 2^33 and n < 2^31 every intermediate a * n + b stays below 2^64,
// so the divisions are 64-bit ones; the sum is added up in 128 bits all the same.
Wide FloorSum(std::uint64_t n, std::uint64_t m, std::uint64_t a, std::uint64_t b) {
  Wide sum = 0;
  while (true) {
    if (a >= m) {
      sum += static_cast<Wide>(n) * (n - 1) / 2 * (a / m);
      a %= m;
    }
    if (b >= m) {
      sum += static_cast<Wide>(n) * (b / m);
      b %= m;
    }
    const std::uint64_t last = a * n + b;
    if (last < m) return sum;
    n = last / m;
    b = last % m;
    std::swap(m, a);
  }
}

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

SeriesRun::SeriesRun(std::vector<Text> fixedParts, SeriesOperator op, Integer firstValue,
                     Integer step, Integer count)
    : fixedParts_(std::move(fixedParts)),
      op_(op),
      firstValue_(firstValue),
      step_(step),
      count_(count) {
  for (const Text& part : fixedParts_) fixedBytes_ += part.size();

  if (op_ == SeriesOperator::Add || op_ == SeriesOperator::Subtract) {
    rule_ = Rule::Progression;
    const auto stepPattern = static_cast<Pattern>(step_);
    progressionStep_ = op_ == SeriesOperator::Add ? stepPattern : 0u - stepPattern;
    return;
  }

  // Looks for the first value that repeats an earlier one: from there on the series cycles.
  // Never more values than the run has, so that no division past its end is made.
  const auto lines = static_cast<std::size_t>(std::max(count_, Integer{1}));
  values_.push_back(firstValue_);
  rule_ = Rule::Cycle;
  cycleStart_ = 0;
  bool cycles = false;
  while (!cycles && values_.size() < std::min(lines, kLongestCycleSearch)) {
    const Integer next = ApplySeriesOperator(op_, values_.back(), step_);
    const auto earlier = std::find(values_.begin(), values_.end(), next);
    cycles = earlier != values_.end();
    if (cycles) {
      cycleStart_ = static_cast<std::size_t>(earlier - values_.begin());
    } else {
      values_.push_back(next);
    }
  }
  if (!cycles && values_.size() < lines) {
    // Only an odd "*" step without a short cycle gets here: a "/" series settles long before.
    rule_ = Rule::Reading;
    values_.clear();
    checkpointLengths_.push_back(0);
    checkpointValues_.push_back(static_cast<Pattern>(firstValue_));
    return;
  }
  // Without a cycle every line of the run is in the table.
  if (!cycles) cycleStart_ = values_.size();
  valueLengths_.reserve(values_.size() + 1);
  valueLengths_.push_back(0);
  for (const Integer value : values_) {
    valueLengths_.push_back(valueLengths_.back() + TextLength(static_cast<Pattern>(value)));
  }
}

Integer SeriesRun::ValueAt(Integer line) const {
  const auto first = static_cast<Pattern>(firstValue_);
  const auto n = static_cast<Pattern>(line);
  switch (rule_) {
    case Rule::Progression:
      return static_cast<Integer>(first + n * progressionStep_);
    case Rule::Reading:
      return static_cast<Integer>(first * Power(static_cast<Pattern>(step_), n));
    case Rule::Cycle:
      break;
  }
  const auto index = static_cast<std::size_t>(line);
  if (index < values_.size()) return values_[index];
  const std::size_t period = values_.size() - cycleStart_;
  return values_[cycleStart_ + (index - cycleStart_) % period];
}

void SeriesRun::AppendLineTo(Text& out, Integer line) const {
  IntegerTextBuffer digits;
  const std::string_view value = IntegerToText(ValueAt(line), digits);
  out += fixedParts_.front();
  for (std::size_t part = 1; part < fixedParts_.size(); ++part) {
    out += value;
    out += fixedParts_[part];
  }
}

Text SeriesRun::LineAt(Integer line) const {
  Text text;
  AppendLineTo(text, line);
  return text;
}

std::uint64_t SeriesRun::BytesBefore(Integer line) const {
  const auto lines = static_cast<std::uint64_t>(line);
  const std::uint64_t flagged = FlaggedCellCount();
  return lines * fixedBytes_ + (flagged == 0 ? 0 : flagged * ValueLengthsBefore(line));
}

std::uint64_t SeriesRun::ValueLengthsBefore(Integer line) const {
  switch (rule_) {
    case Rule::Progression:
      return ProgressionLengthsBefore(line);
    case Rule::Reading:
      return ReadLengthsBefore(line);
    case Rule::Cycle:
      break;
  }
  const auto index = static_cast<std::size_t>(line);
  if (index < valueLengths_.size()) return valueLengths_[index];
  const std::size_t period = values_.size() - cycleStart_;
  const std::uint64_t cycles = (index - cycleStart_) / period;
  const std::size_t rest = (index - cycleStart_) % period;
  return valueLengths_[cycleStart_ + rest] +
         cycles * (valueLengths_.back() - valueLengths_[cycleStart_]);
}

// With x_i = first + i * step (not reduced) and v_i = x_i mod 2^32, the count of i < n with
// v_i < T is F(0) + n - F(T), where F(T) = sum of floor((x_i + 2^32 - T) / 2^32). A value's
// length is 1, plus 1 when negative, plus one for each power of ten its magnitude reaches:
// for the pattern v that is [10^k <= v < 2^31] or [2^31 <= v < 2^32 - 10^k + 1], k = 1..9.
// Added up, the counts leave n - F(0) + F(2^31) + sum F(10^k) - sum F(2^32 - 10^k + 1).
std::uint64_t SeriesRun::ProgressionLengthsBefore(Integer line) const {
  const auto n = static_cast<std::uint64_t>(line);
  const std::uint64_t first = static_cast<Pattern>(firstValue_);
  const auto below = [&](std::uint64_t threshold) {
    return FloorSum(n, kPatterns, progressionStep_, first + kPatterns - threshold);
  };
  Wide added = n + below(kFirstNegative);
  Wide taken = FloorSum(n, kPatterns, progressionStep_, first);
  for (std::size_t power = 1; power < kPowersOfTen.size(); ++power) {
    added += below(kPowersOfTen[power]);
    taken += below(kPatterns - kPowersOfTen[power] + 1);
  }
  return static_cast<std::uint64_t>(added - taken);
}

Integer SeriesRun::LineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const {
  if (LengthsNeedReading()) return ReadLineHoldingByte(offset, bytesPerBreak);
  const auto bytesAt = [&](std::uint64_t lines) {
    return BytesBefore(static_cast<Integer>(lines)) + lines * bytesPerBreak;
  };
  const auto count = static_cast<std::uint64_t>(std::max(count_, Integer{0}));
  if (bytesAt(count) <= offset) return count_;
  // Bytes at `low` <= offset < bytes at `high`. Lines take about the same bytes on average, so
  // the point where the bytes should reach the offset is tried first; every other step halves,
  // which bounds the search where lengths are uneven.
  std::uint64_t low = 0;
  std::uint64_t high = count;
  std::uint64_t lowBytes = 0;
  std::uint64_t highBytes = bytesAt(count);
  for (bool interpolate = true; high - low > 1; interpolate = !interpolate) {
    std::uint64_t middle = low + (high - low) / 2;
    if (interpolate) {
      const Wide share =
          static_cast<Wide>(offset - lowBytes) * (high - low) / (highBytes - lowBytes);
      middle =
          std::clamp<std::uint64_t>(low + static_cast<std::uint64_t>(share), low + 1, high - 1);
    }
    const std::uint64_t middleBytes = bytesAt(middle);
    if (middleBytes <= offset) {
      low = middle;
      lowBytes = middleBytes;
    } else {
      high = middle;
      highBytes = middleBytes;
    }
  }
  return static_cast<Integer>(low);
}

bool SeriesRun::LengthsNeedReading() const {
  return rule_ == Rule::Reading && FlaggedCellCount() > 0;
}

Integer SeriesRun::LengthsKnown() const {
  if (!LengthsNeedReading()) return count_;
  return CheckpointLine(checkpointLengths_.size() - 1);
}

Integer SeriesRun::PrepareLengths(Integer lines) const {
  if (!LengthsNeedReading()) return count_;
  const std::int64_t wanted = std::max(lines, Integer{1});
  auto blocks = (wanted + kLinesPerCheckpoint - 1) / kLinesPerCheckpoint;
  for (; blocks > 0 && LengthsKnown() < count_; --blocks) ReadCheckpoint();
  return LengthsKnown();
}

std::shared_ptr<const SeriesRun> SeriesRun::FirstLines(Integer lines) const {
  auto first = std::make_shared<SeriesRun>(*this);
  first->count_ = std::clamp(lines, Integer{1}, count_);
  if (rule_ == Rule::Reading) {
    // Checkpoints past the new end would stand for lines the run no longer has.
    const auto kept = std::min(checkpointLengths_.size(),
                               static_cast<std::size_t>(first->count_ / kLinesPerCheckpoint) + 1);
    first->checkpointLengths_.resize(kept);
    first->checkpointValues_.resize(kept);
  }
  return first;
}

Integer SeriesRun::CheckpointLine(std::size_t checkpoint) const {
  const std::uint64_t line = std::uint64_t{checkpoint} * kLinesPerCheckpoint;
  return static_cast<Integer>(std::min(line, static_cast<std::uint64_t>(count_)));
}

void SeriesRun::ReadCheckpoint() const {
  const std::size_t last = checkpointLengths_.size() - 1;
  const Integer from = CheckpointLine(last);
  const Integer to = CheckpointLine(last + 1);
  if (from == to) return;
  Pattern value = checkpointValues_[last];
  const std::uint64_t lengths = ReadLengths(value, static_cast<Pattern>(step_), to - from);
  checkpointLengths_.push_back(checkpointLengths_[last] + lengths);
  checkpointValues_.push_back(value);
}

std::uint64_t SeriesRun::ReadLengthsBefore(Integer line) const {
  const auto checkpoint = static_cast<std::size_t>(line / kLinesPerCheckpoint);
  while (checkpointLengths_.size() <= checkpoint) ReadCheckpoint();
  Pattern value = checkpointValues_[checkpoint];
  return checkpointLengths_[checkpoint] +
         ReadLengths(value, static_cast<Pattern>(step_), line - CheckpointLine(checkpoint));
}

Integer SeriesRun::ReadLineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const {
  const std::uint64_t lineBytes = fixedBytes_ + bytesPerBreak;
  const std::uint64_t flagged = FlaggedCellCount();
  const auto bytesAt = [&](std::size_t checkpoint) {
    return std::uint64_t{static_cast<std::uint32_t>(CheckpointLine(checkpoint))} * lineBytes +
           flagged * checkpointLengths_[checkpoint];
  };
  while (LengthsKnown() < count_ && bytesAt(checkpointLengths_.size() - 1) <= offset) {
    ReadCheckpoint();
  }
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
  Integer line = CheckpointLine(low);
  std::uint64_t bytes = bytesAt(low);
  Pattern value = checkpointValues_[low];
  const auto step = static_cast<Pattern>(step_);
  // Whole stretches first, read as fast as the reading of blocks; then line by line.
  constexpr Integer kStretch = 256;
  while (count_ - line >= kStretch) {
    Pattern after = value;
    const std::uint64_t next =
        bytes + kStretch * lineBytes + flagged * ReadLengths(after, step, kStretch);
    if (next > offset) break;
    bytes = next;
    value = after;
    line += kStretch;
  }
  while (line < count_) {
    const std::uint64_t next = bytes + lineBytes + flagged * TextLength(value);
    if (next > offset) break;
    bytes = next;
    value *= step;
    ++line;
  }
  return line;
}

}  // namespace engine
