/*
 * Copies cell texts from the fields into the row and moves its one flag; cells count from 1, the
 * arrays from 0.
 */
#include "engine/template_row.h"

#include "engine/failures.h"

namespace engine {

void TemplateRow::Memorize(const Fields& fields) {
  ReportingOutOfMemory([&] {
    for (int cell = 1; cell <= kCellCount; ++cell) {
      ReplaceMemorizedText(cell, fields.CellText(cell));
    }
  });
}

void TemplateRow::SelectCell(int cell, Fields& fields) {
  // The flag moves before the text is copied, so it stays moved if the copy fails.
  ClearFlags();
  modifyFlags_.at(cell - 1) = 1;
  ReportingOutOfMemory([&] { fields.SetStartText(fields.CellText(cell)); });
}

void TemplateRow::ReplaceMemorizedText(int cell, std::string_view text) {
  memorizedTexts_.at(cell - 1).assign(text);
}

}  // namespace engine
