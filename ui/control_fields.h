// The engine's field interface bound to the controls: the cells, start, operator and step fields
// and the output list of the main window, and the count field of the line-count window.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "engine/fields.h"
#include "ui/output_list/widget/memo.h"

class QLineEdit;
class TEdit;

// A UTF-8 copy of an edit box's text, renewed at the first read after the box's change
// notification: reads made while the text stays the same convert nothing, and every read still
// gives exactly what the box holds.
class FieldTextMirror {
 public:
  FieldTextMirror() = default;
  ~FieldTextMirror();
  FieldTextMirror(const FieldTextMirror&) = delete;
  FieldTextMirror& operator=(const FieldTextMirror&) = delete;

  // Follows `field` from now on; a box that is gone follows nothing.
  void Watch(QLineEdit* field);
  const QLineEdit* Field() const { return field_.data(); }
  const std::string& Text() const;

 private:
  QPointer<QLineEdit> field_;
  QMetaObject::Connection connection_;
  mutable std::string text_;
  mutable bool stale_ = true;
};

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

  void AppendLine(std::string_view line) override;

  // Input to the windows is blocked while series output runs (see ui/long_run.h), so nothing
  // can change a field meanwhile.
  bool HoldsStillDuringOutput() const override { return handsOverRuns_; }
  engine::Integer AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) override;
  bool LengthReadingCancelled(engine::Integer linesRead, engine::Integer count) override;
  bool OutputCancelled() override;

  // Starts a series output: the appends while the group lives make one undo step of the output
  // list.
  [[nodiscard]] TMemo::AppendGroup BeginOutput();

  // Off, series output makes the lines one by one even in the window, as with fields that may
  // change: for measuring that path against the runs.
  void SetHandsOverRuns(bool handsOverRuns) { handsOverRuns_ = handsOverRuns; }

 private:
  std::array<TEdit*, engine::kCellCount> cells_;
  TEdit* startField_;
  TMemo* outputList_;
  FieldTextMirror start_;
  FieldTextMirror operator_;
  FieldTextMirror step_;
  mutable FieldTextMirror count_;
  bool handsOverRuns_ = true;
  std::int64_t linesAppended_ = 0;
  int linesUntilProgress_ = 0;
};
