// Memorize and cell selection on the template row, over fields held in memory.
#include "engine/template_row.h"

#include <gtest/gtest.h>

#include "engine/memory_fields.h"

namespace engine {
namespace {

// Checks storing and selecting cells on a fresh row and fresh fields for each test, so no flag or
// text carries over. Tests type into the fields, pass them to the row, then read the result from
// Flags, the memorized texts and the start field.
class TemplateRowTest : public testing::Test {
 protected:
  // Which cells are flagged, as a string of 18 digits in cell order.
  std::string Flags() const {
    std::string flags;
    // Cells count from 1, so cell 6 shows as the sixth digit, at index 5.
    for (int cell = 1; cell <= kCellCount; ++cell) flags += std::to_string(row.ModifyFlag(cell));
    return flags;
  }

  TemplateRow row;
  MemoryFields fields;
};

TEST_F(TemplateRowTest, StartsWithEmptyTextsAndNoSelectedCell) {
  for (int cell = 1; cell <= kCellCount; ++cell) EXPECT_EQ(row.MemorizedText(cell), "") << cell;
  EXPECT_EQ(Flags(), "000000000000000000");
}

TEST_F(TemplateRowTest, MemorizeStoresEveryCellExactlyAsTyped) {
  // A different text in each cell makes a swapped or shifted cell show up.
  for (int cell = 1; cell <= kCellCount; ++cell) fields.Cell(cell) = "c" + std::to_string(cell);
  fields.Cell(5) = " 07 ";
  fields.Cell(9) = "";
  fields.Cell(12) = "格子";
  row.Memorize(fields);

  for (int cell = 1; cell <= kCellCount; ++cell) {
    EXPECT_EQ(row.MemorizedText(cell), fields.Cell(cell)) << cell;
  }
  // The loop compares two live values and would miss both being trimmed alike; the literal catches
  // that.
  EXPECT_EQ(row.MemorizedText(5), " 07 ");
}

TEST_F(TemplateRowTest, EditingACellAfterMemorizeChangesNothingStored) {
  fields.Cell(3) = "before";
  row.Memorize(fields);
  fields.Cell(3) = "after";
  EXPECT_EQ(row.MemorizedText(3), "before");
}

TEST_F(TemplateRowTest, MemorizeKeepsTheSelection) {
  row.SelectCell(6, fields);
  row.Memorize(fields);
  EXPECT_EQ(Flags(), "000001000000000000");
}

TEST_F(TemplateRowTest, SelectingAnotherCellMovesTheFlag) {
  row.SelectCell(4, fields);
  row.SelectCell(9, fields);
  EXPECT_EQ(Flags(), "000000001000000000");
  // A second selection of the same cell must keep its flag, which a toggle would clear.
  row.SelectCell(9, fields);
  EXPECT_EQ(Flags(), "000000001000000000");
}

TEST_F(TemplateRowTest, SelectionCopiesTheCurrentTextNotTheStoredOne) {
  fields.Cell(7) = "stored";
  row.Memorize(fields);
  fields.Cell(7) = "shown";
  row.SelectCell(7, fields);
  EXPECT_EQ(fields.start, "shown");
  EXPECT_EQ(row.MemorizedText(7), "stored");
}

TEST_F(TemplateRowTest, SelectingAnEmptyCellEmptiesTheStartField) {
  // Filled beforehand, so that a selection that skips empty texts fails.
  fields.start = "請直接在要作修改的格子上按一下滑鼠左鍵";
  row.SelectCell(18, fields);
  EXPECT_EQ(fields.start, "");
}

TEST_F(TemplateRowTest, EveryCellCanBeSelected) {
  for (int cell = 1; cell <= kCellCount; ++cell) {
    fields.Cell(cell) = std::to_string(cell * 11);
    // Flags are not cleared between rounds, so each selection must also lower the previous cell's
    // flag.
    row.SelectCell(cell, fields);
    std::string expected(kCellCount, '0');
    expected[cell - 1] = '1';
    EXPECT_EQ(Flags(), expected);
    EXPECT_EQ(fields.start, std::to_string(cell * 11));
  }
}

TEST_F(TemplateRowTest, ClearFlagsLeavesNoSelectedCell) {
  // Without a selection the flags would be all zero already and prove nothing.
  row.SelectCell(13, fields);
  row.ClearFlags();
  EXPECT_EQ(Flags(), "000000000000000000");
}

}  // namespace
}  // namespace engine
