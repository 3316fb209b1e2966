// Series output: appends one line per value of the series to the output list.
#pragma once

#include "engine/fields.h"
#include "engine/template_row.h"

namespace engine {

// Runs the operator block whose text equals the operator field's, if any: converts the start and
// step, and appends as many lines as the count says, each the memorized texts joined in cell order
// with the selected cell's text replaced by the next series value. The first failure ends it at
// once and is passed on; lines appended and texts replaced before it stay. Fields that hold still
// are handed the whole series as one run after the first count conversion; where they take only
// its first lines (the user cancelled), the stored texts end at the last line taken.
void OutputSeries(TemplateRow& row, Fields& fields);

}  // namespace engine
