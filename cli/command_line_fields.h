// The field interface on the command line's texts: the cells, start, operator, step and count
// hold still while the series is made, and its lines go straight to standard output.
#pragma once

#include <array>

#include "cli/invocation.h"
#include "cli/output_file.h"
#include "engine/fields.h"

namespace cli {

class CommandLineFields : public engine::Fields {
 public:
  CommandLineFields(const SeriesRequest& request, OutputFile& out);

  engine::Text CellText(int cell) const override { return cells_.at(cell - 1); }
  engine::Text StartText() const override { return start_; }
  engine::Text OperatorText() const override { return op_; }
  engine::Text StepText() const override { return step_; }
  engine::Text CountText() const override { return count_; }
  void SetStartText(std::string_view text) override { start_ = text; }

  // Each line ends in "\n", as a text file's do.
  void AppendLine(std::string_view line) override;
  bool HoldsStillDuringOutput() const override { return true; }
  engine::Integer AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) override;

 private:
  std::array<engine::Text, engine::kCellCount> cells_;
  engine::Text start_;
  engine::Text op_;
  engine::Text step_;
  engine::Text count_;
  int width_;
  bool equalWidth_;
  OutputFile& out_;
};

}  // namespace cli
