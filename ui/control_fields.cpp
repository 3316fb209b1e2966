#include "ui/control_fields.h"

#include "ui/Unit2.h"
#include "ui/controls.h"
#include "ui/output_list/memo.h"

namespace {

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
engine::Text ControlFields::CountText() const {
  return TextOf(Form2->Edit1);
}

void ControlFields::SetStartText(std::string_view text) {
  startField_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void ControlFields::AppendLine(std::string_view line) {
  if (!appending_) {
    outputList_->BeginAppends();
    appending_ = true;
  }
  outputList_->AppendLine(line);
}

void ControlFields::FlushLines() {
  if (!appending_) return;
  appending_ = false;
  outputList_->EndAppends();
}
