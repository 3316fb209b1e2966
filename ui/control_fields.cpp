#include "ui/control_fields.h"

#include "ui/Unit2.h"
#include "ui/controls.h"

namespace {

// Gathered lines go to the memo once they reach this size, so that memory for them stays small
// next to the memo's own.
constexpr std::size_t kBatchBytes = 8 << 20;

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
  // The field shows the beginning of a text longer than itself, as for its initial text.
  startField_->setCursorPosition(0);
}

void ControlFields::AppendLine(std::string_view line) {
  if (hasPendingLines_) pendingLines_ += '\n';
  pendingLines_ += line;
  hasPendingLines_ = true;
  if (pendingLines_.size() >= kBatchBytes) FlushLines();
}

void ControlFields::FlushLines() {
  if (!hasPendingLines_) return;
  outputList_->AppendLines(QString::fromStdString(pendingLines_));
  pendingLines_.clear();
  hasPendingLines_ = false;
}
