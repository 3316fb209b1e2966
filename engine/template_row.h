// The template row: the eighteen memorized texts and the flag of the cell whose value varies.
#pragma once

#include <array>
#include <string_view>

#include "engine/fields.h"

namespace engine {

class TemplateRow {
 public:
  // Stores the current text of every cell, in cell order, exactly as typed. Flags stay.
  void Memorize(const Fields& fields);

  // Makes `cell` the only selected cell and copies its current text into the start field.
  void SelectCell(int cell, Fields& fields);

  // Leaves no cell selected.
  void ClearFlags() { modifyFlags_.fill(0); }

  const Text& MemorizedText(int cell) const { return memorizedTexts_.at(cell - 1); }
  // A step of the operations above and of series output, which report running out of memory for
  // it: raises the library's std::bad_alloc.
  void ReplaceMemorizedText(int cell, std::string_view text);

  // 1 for the selected cell, 0 for every other.
  Integer ModifyFlag(int cell) const { return modifyFlags_.at(cell - 1); }

 private:
  std::array<Text, kCellCount> memorizedTexts_;
  std::array<Integer, kCellCount> modifyFlags_{};
};

}  // namespace engine
