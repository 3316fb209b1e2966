// A series run's values and byte counts in closed form, so that any line of a run of any count is
// found in microseconds without going through the lines before it.
#include "engine/series_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "engine/integer_text.h"
#include "engine/progression_lengths.h"
#include "engine/value_patterns.h"

namespace engine {
namespace {

// Every "/" series and every "*" series with an even step, step 0, 1 or -1 or a first value of 0
// settles on a fixed point or a two-value cycle within 33 values; a few odd "*" steps (2^31 - 1,
// 2^31 + 1, ...) have a short cycle too. Up to this many values are looked at for one.
constexpr std::size_t kLongestCycleSearch = 64;

// The longest text IntegerToText writes.
constexpr std::uint64_t kLongestValueText = 11;

// The values of a series up to the first one that repeats an earlier one, from where it cycles,
// looked at for at most `lines` values (never more than the run has, so that no division past
// its end is made).
struct ShortSeries {
  std::vector<Integer> values;
  std::size_t cycleStart = 0;
  bool cycles = false;
};

ShortSeries FindCycle(SeriesOperator op, Integer firstValue, Integer step, std::size_t lines) {
  ShortSeries series;
  series.values.push_back(firstValue);
  while (!series.cycles && series.values.size() < std::min(lines, kLongestCycleSearch)) {
    const Integer next = ApplySeriesOperator(op, series.values.back(), step);
    const auto earlier = std::find(series.values.begin(), series.values.end(), next);
    series.cycles = earlier != series.values.end();
    if (series.cycles) {
      series.cycleStart = static_cast<std::size_t>(earlier - series.values.begin());
    } else {
      series.values.push_back(next);
    }
  }
  return series;
}

bool IsProgression(SeriesOperator op) {
  return op == SeriesOperator::Add || op == SeriesOperator::Subtract;
}

// Only an odd "*" step without a short cycle finds neither a cycle nor its end in the search: a
// "/" series settles long before.
bool FollowsNoRule(const ShortSeries& series, std::size_t lines) {
  return !series.cycles && series.values.size() < lines;
}

std::size_t LinesOf(Integer count) {
  return static_cast<std::size_t>(std::max(count, Integer{1}));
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

  if (IsProgression(op_)) {
    rule_ = Rule::Progression;
    const auto stepPattern = static_cast<Pattern>(step_);
    progressionStep_ = op_ == SeriesOperator::Add ? stepPattern : 0u - stepPattern;
    return;
  }

  ShortSeries series = FindCycle(op_, firstValue_, step_, LinesOf(count_));
  if (FollowsNoRule(series, LinesOf(count_))) {
    rule_ = Rule::Reading;
    if (FlaggedCellCount() > 0) readLengths_.emplace(firstValue_, step_, count_);
    return;
  }
  rule_ = Rule::Cycle;
  values_ = std::move(series.values);
  // Without a cycle every line of the run is in the table.
  cycleStart_ = series.cycles ? series.cycleStart : values_.size();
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

std::uint64_t SeriesRun::LongestLineBytes() const {
  return fixedBytes_ + FlaggedCellCount() * kLongestValueText;
}

template <class NextValue>
char* SeriesRun::WriteLinesOf(char* out, Integer lines, std::string_view lineBreak,
                              NextValue nextValue) const {
  const auto copy = [](char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  };
  // Nothing is allocated here, so that writers on several threads cannot fail.
  const std::string_view head = fixedParts_.front();
  const std::string_view last = fixedParts_.back();
  if (fixedParts_.size() == 1) {
    for (Integer line = 0; line < lines; ++line) {
      out = copy(out, last);
      out = copy(out, lineBreak);
    }
    return out;
  }
  for (Integer line = 0; line < lines; ++line) {
    const Integer value = nextValue();
    out = copy(out, head);
    char* const digits = out;
    out = std::to_chars(out, out + kLongestValueText, value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(out - digits));
    for (std::size_t part = 1; part + 1 < fixedParts_.size(); ++part) {
      out = copy(out, fixedParts_[part]);
      out = copy(out, text);
    }
    out = copy(out, last);
    out = copy(out, lineBreak);
  }
  return out;
}

char* SeriesRun::WriteLines(char* out, Integer from, Integer to, std::string_view lineBreak) const {
  if (to <= from) return out;
  const Integer lines = to - from;
  auto value = static_cast<Pattern>(ValueAt(from));
  switch (rule_) {
    case Rule::Progression:
      return WriteLinesOf(out, lines, lineBreak, [&, step = progressionStep_] {
        const Pattern shown = value;
        value += step;
        return static_cast<Integer>(shown);
      });
    case Rule::Reading:
      return WriteLinesOf(out, lines, lineBreak, [&, step = static_cast<Pattern>(step_)] {
        const Pattern shown = value;
        value *= step;
        return static_cast<Integer>(shown);
      });
    case Rule::Cycle:
      break;
  }
  auto index = static_cast<std::size_t>(from);
  if (index >= values_.size()) {
    index = cycleStart_ + (index - cycleStart_) % (values_.size() - cycleStart_);
  }
  return WriteLinesOf(out, lines, lineBreak, [&] {
    const Integer shown = values_[index];
    if (++index == values_.size()) index = cycleStart_;
    return shown;
  });
}

std::uint64_t SeriesRun::BytesBefore(Integer line) const {
  const auto lines = static_cast<std::uint64_t>(line);
  const std::uint64_t flagged = FlaggedCellCount();
  return lines * fixedBytes_ + (flagged == 0 ? 0 : flagged * ValueLengthsBefore(line));
}

std::uint64_t SeriesRun::ValueLengthsBefore(Integer line) const {
  switch (rule_) {
    case Rule::Progression:
      return ProgressionLengths(static_cast<Pattern>(firstValue_), progressionStep_,
                                static_cast<std::uint64_t>(line));
    case Rule::Reading:
      return readLengths_->LengthsBefore(line);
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

Integer SeriesRun::LineHoldingByte(std::uint64_t offset, std::uint64_t bytesPerBreak) const {
  if (readLengths_) {
    return readLengths_->LineHoldingByte(offset, fixedBytes_ + bytesPerBreak, FlaggedCellCount());
  }
  const auto bytesAt = [&](std::uint64_t lines) {
    return BytesBefore(static_cast<Integer>(lines)) + lines * bytesPerBreak;
  };
  const auto count = static_cast<std::uint64_t>(std::max(count_, Integer{0}));
  if (bytesAt(count) <= offset) return count_;
  // Bytes at `low` <= offset < bytes at `high`. Lines take about the same bytes on average, so
  // the point where the bytes should reach the offset is tried first (a guess, in floating
  // point); every other step halves, which bounds the search where lengths are uneven.
  std::uint64_t low = 0;
  std::uint64_t high = count;
  std::uint64_t lowBytes = 0;
  std::uint64_t highBytes = bytesAt(count);
  for (bool interpolate = true; high - low > 1; interpolate = !interpolate) {
    std::uint64_t middle = low + (high - low) / 2;
    if (interpolate) {
      const double share = static_cast<double>(offset - lowBytes) /
                           static_cast<double>(highBytes - lowBytes) *
                           static_cast<double>(high - low);
      middle =
          low + std::clamp<std::uint64_t>(static_cast<std::uint64_t>(share), 1, high - low - 1);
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

}  // namespace engine
