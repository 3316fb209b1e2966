/*
 * Carries the engine's reads and writes to the controls. Nothing is cached: each read takes the
 * field's text at that moment, and single lines and whole runs go to the same output list.
 */
#include "ui/control_fields.h"

#include "engine/series_run.h"
#include "ui/Unit2.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/controls.h"

namespace {

// Gives the text as UTF-8 bytes; an empty field gives an empty text.
engine::Text TextOf(const QLineEdit* field) {
  return field->text().toStdString();
}

}  // namespace

ControlFields::ControlFields(const std::array<TEdit*, engine::kCellCount>& cells, TEdit* startField,
                             TEdit* operatorField, TEdit* stepField, TMemo* outputList)
    : cells_(cells),
      startField_(startField),
      operatorField_(operatorField),
      stepField_(stepField),
      outputList_(outputList) {}

engine::Text ControlFields::CellText(int cell) const {
  return TextOf(cells_.at(cell - 1));
}
engine::Text ControlFields::StartText() const {
  return TextOf(startField_);
}
engine::Text ControlFields::OperatorText() const {
  return TextOf(operatorField_);
}
engine::Text ControlFields::StepText() const {
  return TextOf(stepField_);
}
// Form2 must point to a live window here.
engine::Text ControlFields::CountText() const {
  // The line-count window may be made after the main window, and made again.
  return TextOf(Form2->Edit1);
}

void ControlFields::SetStartText(std::string_view text) {
  // The length is passed because a string_view need not end in a zero byte.
  startField_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // The field shows the beginning of a text longer than itself, as for its initial text.
  startField_->setCursorPosition(0);
}

void ControlFields::AppendLine(std::string_view line) {
  outputList_->AppendLine(line);
}

TMemo::AppendGroup ControlFields::BeginOutput() {
  return TMemo::AppendGroup(*outputList_);
}

// The count returned is that of the whole run, and is reached only if the append did not throw.
engine::Integer ControlFields::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  outputList_->AppendRun(run);
  return run->Count();
}
