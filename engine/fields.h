// The field interface: how the engine reads the user's texts and reaches the output list. The
// main window implements it on its controls; MemoryFields implements it on texts in memory.
#pragma once

#include <string_view>

#include "engine/text.h"

namespace engine {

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
};

}  // namespace engine
