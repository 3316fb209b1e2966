// Series output: the four operator blocks, appending a series line by line, or handing it over
// as one run to fields that hold still.
#include "engine/series_output.h"

#include <memory>
#include <vector>

#include "engine/failures.h"
#include "engine/integer_text.h"
#include "engine/series_operator.h"
#include "engine/series_run.h"

namespace engine {
namespace {

// A line is the memorized texts joined in cell order. Between lines only the flagged cells' texts
// change (this operation writes no other memorized text and no flag), so the texts between flagged
// cells are joined once per series, and each line is those parts with the value between them.
class LineShape {
 public:
  explicit LineShape(const TemplateRow& row) : fixedParts_(1) {
    for (int cell = 1; cell <= kCellCount; ++cell) {
      if (row.ModifyFlag(cell) == 1) {
        flaggedCells_.push_back(cell);
        fixedParts_.emplace_back();
      } else {
        fixedParts_.back() += row.MemorizedText(cell);
      }
    }
  }

  const std::vector<int>& FlaggedCells() const { return flaggedCells_; }
  const std::vector<Text>& FixedParts() const { return fixedParts_; }

  // Replaces `line`, empty or built here before, with the memorized texts joined, each flagged
  // cell holding `value`. A line built before already begins with the first part, which is kept.
  void Build(Text& line, std::string_view value) const {
    if (line.empty()) {
      line.assign(fixedParts_.front());
    } else {
      line.resize(fixedParts_.front().size());
    }
    for (std::size_t part = 1; part < fixedParts_.size(); ++part) {
      line += value;
      line += fixedParts_[part];
    }
  }

 private:
  std::vector<Text> fixedParts_;
  std::vector<int> flaggedCells_;
};

// TextToInteger of a field read again and again: the field mostly holds the text it held at the
// last read, and comparing a text costs less than converting it.
class RepeatedConversion {
 public:
  Integer operator()(const Text& text) {
    if (!converted_ || !TextsEqual(text, text_)) {
      value_ = TextToInteger(text);
      text_ = text;
      converted_ = true;
    }
    return value_;
  }

 private:
  Text text_;
  Integer value_ = 0;
  bool converted_ = false;
};

// While the fields hold still every line is known from the first value and the step, so the
// output list is handed the whole series as its rule; the stored texts end at the value of the
// last line it took, computed rather than reached.
void AppendAsRun(SeriesOperator op, Integer first, Integer step, Integer count,
                 const LineShape& shape, TemplateRow& row, Fields& fields) {
  const auto run = std::make_shared<const SeriesRun>(shape.FixedParts(), op, first, step, count);
  const Integer appended = fields.AppendRun(run);
  if (appended <= 0) return;
  const Text value = IntegerToText(run->ValueAt(appended - 1));
  for (int cell : shape.FlaggedCells()) row.ReplaceMemorizedText(cell, value);
}

void RunOperatorBlock(SeriesOperator op, TemplateRow& row, Fields& fields) {
  const Integer start = TextToInteger(fields.StartText());
  const Integer step = TextToInteger(fields.StepText());
  Integer current = ApplySeriesOperator(op, start, step);
  const LineShape shape(row);
  Integer count = TextToInteger(fields.CountText());
  if (fields.HoldsStillDuringOutput()) {
    if (count > 0) AppendAsRun(op, current, step, count, shape, row, fields);
    return;
  }
  // One buffer serves every line, so that a line costs no allocation once it has grown.
  Text line;
  IntegerTextBuffer digits;
  RepeatedConversion stepConversion;
  RepeatedConversion countConversion;
  // The count is converted again before every pass and the step after every line, as the user
  // typed them; with the fields unchanged each conversion gives the first value again.
  for (Integer pass = 0; pass < count; ++pass) {
    const std::string_view value = IntegerToText(current, digits);
    for (int cell : shape.FlaggedCells()) row.ReplaceMemorizedText(cell, value);
    shape.Build(line, value);
    fields.AppendLine(line);
    current = ApplySeriesOperator(op, current, stepConversion(fields.StepText()));
    count = countConversion(fields.CountText());
  }
}

}  // namespace

void OutputSeries(TemplateRow& row, Fields& fields) {
  ReportingOutOfMemory([&] {
    for (const auto& [op, text] : kSeriesOperators) {
      if (TextsEqual(fields.OperatorText(), text)) RunOperatorBlock(op, row, fields);
    }
  });
}

}  // namespace engine
