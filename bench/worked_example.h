// The worked example the benchmarks measure, on fields in memory: ITEM, 5, -A memorized, cell 2
// selected, "+" by 3, and the count given.
#pragma once

#include <string>

#include "engine/memory_fields.h"
#include "engine/template_row.h"

inline void EnterWorkedExample(engine::MemoryFields& fields, engine::TemplateRow& row,
                               const std::string& count) {
  fields.Cell(1) = "ITEM";
  fields.Cell(2) = "5";
  fields.Cell(3) = "-A";
  row.Memorize(fields);
  row.SelectCell(2, fields);
  fields.operatorText = "+";
  fields.step = "3";
  fields.count = count;
}
