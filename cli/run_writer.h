// Writes a series run's lines to a file at the speed of the file: stretches of lines are made on
// all cores, each into a buffer of its own, and written in order by the calling thread.
#pragma once

#include "cli/output_file.h"
#include "cli/padded_lines.h"
#include "engine/series_run.h"

namespace cli {

// Writes the run's lines, each followed by "\n", and gives how many were written: all of them,
// or raises what the output raises, the lines before the failure written. With `digits` > 0
// each value has at least that many digits, zeros after the sign.
engine::Integer WriteRun(const engine::SeriesRun& run, OutputFile& out, int digits = 0);

}  // namespace cli
