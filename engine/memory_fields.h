// The field interface on plain texts in memory, for tests, benchmarks and windowless builds.
#pragma once

#include <array>

#include "engine/fields.h"

namespace engine {

// Makes `line` the new last line of `content`, whose lines end with CR LF. After a last line
// without a line break (the user can type into the list) the break goes before the new line.
void AppendLineToContent(Text& content, std::string_view line);

class MemoryFields : public Fields {
 public:
  // The current text of cell 1 to 18.
  Text& Cell(int cell) { return cells_.at(cell - 1); }

  Text start;
  Text operatorText;
  Text step;
  Text count;
  // The whole content of the output list.
  Text output;

  Text CellText(int cell) const override { return cells_.at(cell - 1); }
  Text StartText() const override { return start; }
  Text OperatorText() const override { return operatorText; }
  Text StepText() const override { return step; }
  Text CountText() const override { return count; }
  void SetStartText(std::string_view text) override { start = text; }
  void AppendLine(std::string_view line) override { AppendLineToContent(output, line); }

 private:
  std::array<Text, kCellCount> cells_;
};

}  // namespace engine
