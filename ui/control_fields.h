// The engine's field interface bound to the controls: the cells, start, operator and step fields
// and the output list of the main window, and the count field of the line-count window.
#pragma once

#include <array>
#include <string>

#include "engine/fields.h"

class TEdit;
class TMemo;

class ControlFields : public engine::Fields {
 public:
  // `cells` holds the edit boxes of cells 1 to 18. The count field is read from the line-count
  // window at each read, shown or hidden.
  ControlFields(const std::array<TEdit*, engine::kCellCount>& cells, TEdit* startField,
                TEdit* operatorField, TEdit* stepField, TMemo* outputList);

  engine::Text CellText(int cell) const override;
  engine::Text StartText() const override;
  engine::Text OperatorText() const override;
  engine::Text StepText() const override;
  engine::Text CountText() const override;
  void SetStartText(std::string_view text) override;

  // The lines of one series output go to the output list as they come and make one step of its
  // undo history and one repaint, ended by FlushLines.
  void AppendLine(std::string_view line) override;
  void FlushLines();

 private:
  std::array<TEdit*, engine::kCellCount> cells_;
  TEdit* startField_;
  TEdit* operatorField_;
  TEdit* stepField_;
  TMemo* outputList_;
  bool appending_ = false;
};
