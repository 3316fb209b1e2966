// The field interface: how the engine reads the user's texts and reaches the output list. The
// main window implements it on its controls; MemoryFields implements it on texts in memory.
#pragma once

#include <memory>
#include <string_view>

#include "engine/text.h"

namespace engine {

class SeriesRun;

// Cells of the template row are numbered 1 to 18, left to right, row by row.
inline constexpr int kCellCount = 18;

class Fields {
 public:
  virtual ~Fields() = default;

  // Each read gives the field's whole text at the moment of the read.
  virtual Text CellText(int cell) const = 0;
  virtual Text StartText() const = 0;
  virtual Text OperatorText() const = 0;
  virtual Text StepText() const = 0;
  virtual Text CountText() const = 0;

  virtual void SetStartText(std::string_view text) = 0;

  // Makes the text a new line at the end of the output list; reports no error of its own.
  virtual void AppendLine(std::string_view line) = 0;

  // True when no field can change while series output runs (the windows take no input
  // meanwhile), so that a whole series may be handed to the output list as its rule.
  virtual bool HoldsStillDuringOutput() const { return false; }

  // Appends the run's lines as AppendLine would, one after the other, and gives how many were
  // appended: all of them, unless the user cancelled part way. Asked only when the fields hold
  // still.
  virtual Integer AppendRun(const std::shared_ptr<const SeriesRun>& run);
};

}  // namespace engine
