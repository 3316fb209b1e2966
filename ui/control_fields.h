// The engine's field interface bound to the controls: the cells, start, operator and step fields
// and the output list of the main window, and the count field of the line-count window.
#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "engine/fields.h"
#include "ui/output_list/widget/memo.h"

class LongRun;
class TEdit;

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

  // Input to the windows is held while series output runs (see ui/long_run.h), so nothing can
  // change a field meanwhile: the series is handed to the output list as its rule.
  bool HoldsStillDuringOutput() const override { return true; }
  engine::Integer AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) override;
  bool LengthReadingCancelled(engine::Integer linesRead, engine::Integer count) override;

  // Starts a series output: the appends while the group lives make one undo step of the output
  // list, and a series whose line lengths must be read reports its progress to `progress`
  // meanwhile, and stops when asked to.
  [[nodiscard]] TMemo::AppendGroup BeginOutput(LongRun& progress);

 private:
  std::array<TEdit*, engine::kCellCount> cells_;
  TEdit* startField_;
  TEdit* operatorField_;
  TEdit* stepField_;
  TMemo* outputList_;
  // The run of the output in progress; it clears itself when the run ends.
  QPointer<LongRun> progress_;
};
