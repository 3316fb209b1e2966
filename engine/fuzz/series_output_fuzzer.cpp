// Fuzzes series output over fields in memory against a small reference computation of its own:
// the series in 64-bit arithmetic wrapped to 32 bits, the lines joined by hand, the append rule
// and the order of failures. Output list, memorized texts and the failure must all agree, both
// line by line and through fields that hold still, which are handed the series as one run; the
// run's own lines, values and byte counts must agree with the reference's lines too.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/failures.h"
#include "engine/fuzz/series_output_case.h"
#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "engine/series_run.h"

namespace {

struct Outcome {
  std::string output;
  std::array<std::string, engine::kCellCount> memorized;
  std::string failureClass;
  std::string failureMessage;
  std::vector<std::string> lines;  // the lines the reference made, without breaks
};

// Fields that hold still; the interface's own AppendRun hands the run over line by line.
class HeldFields : public engine::MemoryFields {
 public:
  explicit HeldFields(const engine::MemoryFields& fields) : engine::MemoryFields(fields) {}
  bool HoldsStillDuringOutput() const override { return true; }
  std::shared_ptr<const engine::SeriesRun> run;
  engine::Integer AppendRun(const std::shared_ptr<const engine::SeriesRun>& handed) override {
    run = handed;
    return engine::MemoryFields::AppendRun(handed);
  }
};

struct Failure {
  std::string failureClass;
  std::string message;
};

std::int32_t Wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int32_t Apply(char op, std::int32_t left, std::int32_t right) {
  switch (op) {
    case '+':
      return Wrap(std::int64_t{left} + right);
    case '-':
      return Wrap(std::int64_t{left} - right);
    case '*':
      return Wrap(std::int64_t{left} * right);
    default:
      if (right == 0) throw Failure{typeid(engine::EDivByZero).name(), "Division by zero"};
      if (left == std::numeric_limits<std::int32_t>::min() && right == -1) {
        throw Failure{typeid(engine::EIntOverflow).name(), "Integer overflow"};
      }
      return left / right;
  }
}

std::int32_t Convert(const std::string& text) {
  try {
    return engine::TextToInteger(text);
  } catch (const engine::EConvertError& error) {
    throw Failure{typeid(engine::EConvertError).name(), error.Message()};
  }
}

void Append(std::string& output, const std::string& line) {
  if (output.empty() || (output.size() >= 2 && output.compare(output.size() - 2, 2, "\r\n") == 0)) {
    output += line + "\r\n";
  } else {
    output += "\r\n" + line;
  }
}

Outcome Reference(const engine::MemoryFields& fields, Outcome outcome, int selected) {
  const std::string& op = fields.operatorText;
  if (op != "+" && op != "-" && op != "*" && op != "/") return outcome;
  try {
    const std::int32_t start = Convert(fields.start);
    const std::int32_t step = Convert(fields.step);
    std::int32_t current = Apply(op[0], start, step);
    const std::int32_t count = Convert(fields.count);
    for (std::int32_t pass = 0; pass < count; ++pass) {
      if (selected > 0) outcome.memorized[selected - 1] = std::to_string(current);
      std::string line;
      for (const std::string& text : outcome.memorized) line += text;
      Append(outcome.output, line);
      outcome.lines.push_back(line);
      current = Apply(op[0], current, step);
    }
  } catch (const Failure& failure) {
    outcome.failureClass = failure.failureClass;
    outcome.failureMessage = failure.message;
  }
  return outcome;
}

// The run of the series at the largest count.
engine::SeriesRun Longest(const engine::SeriesRun& series) {
  constexpr engine::Integer kLargest = std::numeric_limits<engine::Integer>::max();
  return engine::SeriesRun(series.FixedParts(), series.Operator(), series.FirstValue(),
                           series.Step(), kLargest);
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<engine_fuzz::SeriesOutputCase> decoded =
      engine_fuzz::DecodeSeriesOutputCase(data, size);
  if (!decoded) return -1;
  engine::MemoryFields& fields = decoded->fields;
  const bool memorize = decoded->memorize;
  const int selected = decoded->selected;
  const std::string& startText = decoded->start;

  engine::TemplateRow row;
  Outcome before;
  if (memorize) {
    row.Memorize(fields);
    for (int cell = 1; cell <= engine::kCellCount; ++cell)
      before.memorized[cell - 1] = fields.Cell(cell);
  }
  if (selected > 0) row.SelectCell(selected, fields);
  fields.start = startText;
  before.output = fields.output;
  const Outcome expected = Reference(fields, before, selected);

  const auto run = [&](engine::TemplateRow series, engine::MemoryFields& on) {
    Outcome actual;
    try {
      engine::OutputSeries(series, on);
    } catch (const engine::Exception& failure) {
      actual.failureClass = typeid(failure).name();
      actual.failureMessage = failure.Message();
    }
    actual.output = on.output;
    for (int cell = 1; cell <= engine::kCellCount; ++cell) {
      actual.memorized[cell - 1] = series.MemorizedText(cell);
    }
    Check(actual.output == expected.output);
    Check(actual.memorized == expected.memorized);
    Check(actual.failureClass == expected.failureClass);
    Check(actual.failureMessage == expected.failureMessage);
  };
  HeldFields held(fields);
  run(row, fields);
  run(row, held);

  // The run handed over stands for exactly the reference's lines.
  Check((held.run != nullptr) == !expected.lines.empty());
  if (held.run) {
    const engine::SeriesRun& series = *held.run;
    Check(series.Count() == static_cast<engine::Integer>(expected.lines.size()));
    std::uint64_t bytes = 0;
    for (engine::Integer line = 0; line < series.Count(); ++line) {
      Check(series.LineAt(line) == expected.lines[line]);
      Check(series.BytesBefore(line) == bytes);
      Check(series.LineHoldingByte(bytes + 2 * std::uint64_t(line), 2) == line);
      bytes += expected.lines[line].size();
    }
    Check(series.BytesBefore(series.Count()) == bytes);

    // The same series at the largest count begins with the same lines.
    const engine::SeriesRun longest = Longest(series);
    for (engine::Integer line = 0; line < series.Count(); ++line) {
      Check(longest.LineAt(line) == expected.lines[line]);
      Check(longest.BytesBefore(line + 1) == series.BytesBefore(line + 1));
    }
  }
  return 0;
}
