#include "ui/control_fields.h"

#include "engine/integer_text.h"
#include "engine/series_run.h"
#include "ui/Unit2.h"
#include "ui/long_run.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/controls.h"

namespace {

// The progress of lines made one by one is looked at this often: seldom enough to cost nothing
// next to making the lines, often enough to answer a cancel at once.
constexpr int kLinesPerProgressCheck = 4096;

engine::Text TextOf(const QLineEdit* field) {
  return field->text().toStdString();
}

}  // namespace

FieldTextMirror::~FieldTextMirror() {
  QObject::disconnect(connection_);
}

void FieldTextMirror::Watch(QLineEdit* field) {
  QObject::disconnect(connection_);
  field_ = field;
  stale_ = true;
  if (!field) return;
  // The notification only marks the copy stale: it allocates nothing, so it cannot fail.
  connection_ = QObject::connect(field, &QLineEdit::textChanged, field,
                                 [this](const QString&) noexcept { stale_ = true; });
}

const std::string& FieldTextMirror::Text() const {
  if (stale_) {
    text_ = field_ ? field_->text().toStdString() : std::string();
    stale_ = false;
  }
  return text_;
}

ControlFields::ControlFields(const std::array<TEdit*, engine::kCellCount>& cells, TEdit* startField,
                             TEdit* operatorField, TEdit* stepField, TMemo* outputList)
    : cells_(cells), startField_(startField), outputList_(outputList) {
  start_.Watch(startField);
  operator_.Watch(operatorField);
  step_.Watch(stepField);
}

engine::Text ControlFields::CellText(int cell) const {
  return TextOf(cells_.at(cell - 1));
}
engine::Text ControlFields::StartText() const {
  return start_.Text();
}
engine::Text ControlFields::OperatorText() const {
  return operator_.Text();
}
engine::Text ControlFields::StepText() const {
  return step_.Text();
}
engine::Text ControlFields::CountText() const {
  // The line-count window may be made after the main window, and made again.
  if (count_.Field() != Form2->Edit1) count_.Watch(Form2->Edit1);
  return count_.Text();
}

void ControlFields::SetStartText(std::string_view text) {
  startField_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // The field shows the beginning of a text longer than itself, as for its initial text.
  startField_->setCursorPosition(0);
}

void ControlFields::AppendLine(std::string_view line) {
  outputList_->AppendLine(line);
  ++linesAppended_;
}

TMemo::AppendGroup ControlFields::BeginOutput() {
  linesAppended_ = 0;
  linesUntilProgress_ = kLinesPerProgressCheck;
  return TMemo::AppendGroup(*outputList_);
}

bool ControlFields::OutputCancelled() {
  if (--linesUntilProgress_ > 0) return false;
  linesUntilProgress_ = kLinesPerProgressCheck;
  LongRun* longRun = LongRun::Active();
  if (!longRun) return false;
  // The count was converted before the first line and cannot have changed since.
  return longRun->Update(linesAppended_, engine::TextToInteger(CountText()));
}

bool ControlFields::LengthReadingCancelled(engine::Integer linesRead, engine::Integer count) {
  LongRun* longRun = LongRun::Active();
  return longRun && longRun->Update(linesRead, count);
}

engine::Integer ControlFields::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  outputList_->AppendRun(run);
  linesAppended_ += run->Count();
  return run->Count();
}
