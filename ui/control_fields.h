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

  // Lines are gathered and reach the output list at the next FlushLines, or as soon as enough
  // have gathered: nothing runs in between, so no one can see the difference, and a series of
  // millions of lines costs one insertion into the memo per batch instead of one per line.
  void AppendLine(std::string_view line) override;
  void FlushLines();

 private:
  std::array<TEdit*, engine::kCellCount> cells_;
  TEdit* startField_;
  TEdit* operatorField_;
  TEdit* stepField_;
  TMemo* outputList_;
  std::string pendingLines_;  // joined by '\n', UTF-8
  bool hasPendingLines_ = false;
};
