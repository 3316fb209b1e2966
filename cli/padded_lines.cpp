// Padded values: the sign, the zeros, the digits. The values are stepped from line to line as
// the run's rule steps them, "/" excepted, whose lines the run looks up.
#include "cli/padded_lines.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>

#include "engine/value_patterns.h"
#include "engine/worker_pool.h"

namespace cli {
namespace {

using engine::Integer;
using engine::Pattern;
using engine::SeriesOperator;
using engine::SeriesRun;

constexpr int kMostDigits = 10;

int DigitsOf(Pattern value) {
  return static_cast<int>(engine::TextLength(value) - (value >> 31));
}

// The value of line `line`, for "+", "-" and "*": in closed form from the first.
Pattern SteppedValueAt(const SeriesRun& run, Pattern line) {
  const auto first = static_cast<Pattern>(run.FirstValue());
  const auto step = static_cast<Pattern>(run.Step());
  switch (run.Operator()) {
    case SeriesOperator::Add:
      return first + line * step;
    case SeriesOperator::Subtract:
      return first - line * step;
    case SeriesOperator::Multiply:
      return first * engine::Power(step, line);
    case SeriesOperator::Divide:
      break;
  }
  return static_cast<Pattern>(run.ValueAt(static_cast<Integer>(line)));
}

Pattern Next(SeriesOperator op, Pattern value, Pattern step) {
  switch (op) {
    case SeriesOperator::Add:
      return value + step;
    case SeriesOperator::Subtract:
      return value - step;
    default:
      return value * step;
  }
}

// Every value read once, a block of lines on each core at a time, until one of ten digits.
int WidestDigitsRead(const SeriesRun& run) {
  constexpr std::uint64_t kBlockLines = 1 << 16;
  const auto count = static_cast<std::uint64_t>(run.Count());
  const std::size_t blocks = (count + kBlockLines - 1) / kBlockLines;
  const auto step = static_cast<Pattern>(run.Step());
  std::atomic<int> widest{1};
  engine::RunParts(blocks, engine::UsableCores() - 1, [&](std::size_t block) {
    if (widest.load(std::memory_order_relaxed) == kMostDigits) return;
    const std::uint64_t from = block * kBlockLines;
    const std::uint64_t to = std::min(count, from + kBlockLines);
    Pattern value = SteppedValueAt(run, static_cast<Pattern>(from));
    int most = 1;
    for (std::uint64_t line = from; line < to; ++line) {
      most = std::max(most, DigitsOf(value));
      value = Next(run.Operator(), value, step);
    }
    for (int seen = widest.load(); seen < most && !widest.compare_exchange_weak(seen, most);) {
    }
  });
  return widest.load();
}

}  // namespace

int WidestDigits(const SeriesRun& run) {
  const auto first = static_cast<Pattern>(run.FirstValue());
  const std::int64_t lastLine = run.Count() - 1;
  switch (run.Operator()) {
    case SeriesOperator::Divide:
      // Each value is the one before divided by the step: none is longer than the first.
      return DigitsOf(first);
    case SeriesOperator::Add:
    case SeriesOperator::Subtract: {
      const std::int64_t step = run.Operator() == SeriesOperator::Add ? std::int64_t{run.Step()}
                                                                      : -std::int64_t{run.Step()};
      const std::int64_t last = std::int64_t{run.FirstValue()} + lastLine * step;
      // Without a wrap-around the values run one way: the longest is at one end.
      if (last >= std::numeric_limits<Integer>::min() &&
          last <= std::numeric_limits<Integer>::max()) {
        return std::max(DigitsOf(first), DigitsOf(static_cast<Pattern>(last)));
      }
      return WidestDigitsRead(run);
    }
    case SeriesOperator::Multiply:
      break;
  }
  return WidestDigitsRead(run);
}

std::uint64_t PaddedLines::LongestLineBytes() const {
  std::uint64_t fixed = 0;
  for (const engine::Text& part : run_.FixedParts()) fixed += part.size();
  const auto value = static_cast<std::uint64_t>(1 + std::max(digits_, kMostDigits));
  return fixed + run_.FlaggedCellCount() * value;
}

char* PaddedLines::WriteLines(char* out, Integer from, Integer to,
                              std::string_view lineBreak) const {
  const auto copy = [](char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  };
  const auto& parts = run_.FixedParts();
  const auto step = static_cast<Pattern>(run_.Step());
  const bool lookedUp = run_.Operator() == SeriesOperator::Divide;
  Pattern value = SteppedValueAt(run_, static_cast<Pattern>(from));
  char text[1 + 99];
  for (Integer line = from; line < to; ++line) {
    if (lookedUp) value = static_cast<Pattern>(run_.ValueAt(line));
    // The magnitude as unsigned, so that -2147483648 has one too.
    const bool negative = (value >> 31) != 0;
    const Pattern magnitude = negative ? 0u - value : value;
    char digits[kMostDigits];
    const int length =
        static_cast<int>(std::to_chars(digits, digits + kMostDigits, magnitude).ptr - digits);
    const int zeros = std::max(0, digits_ - length);
    char* end = text;
    if (negative) *end++ = '-';
    end = std::fill_n(end, zeros, '0');
    end = std::copy_n(digits, length, end);
    const std::string_view shown(text, static_cast<std::size_t>(end - text));
    out = copy(out, parts.front());
    for (std::size_t part = 1; part < parts.size(); ++part) {
      out = copy(out, shown);
      out = copy(out, parts[part]);
    }
    out = copy(out, lineBreak);
    value = Next(run_.Operator(), value, step);
  }
  return out;
}

}  // namespace cli
