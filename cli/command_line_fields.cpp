// The command line's fields: texts copied once, lines written as they come.
#include "cli/command_line_fields.h"

#include <algorithm>

#include "cli/padded_lines.h"
#include "cli/run_writer.h"

namespace cli {

// The start text stays empty until SetStartText is called. `out` is kept by reference and must
// outlive this object.
CommandLineFields::CommandLineFields(const SeriesRequest& request, OutputFile& out)
    : op_(request.op),
      step_(request.step),
      count_(request.count),
      width_(request.width),
      equalWidth_(request.equalWidth),
      out_(out) {
  // Needs at most kCellCount texts, which ParseCommandLine checks; cells beyond those given stay
  // empty.
  std::copy(request.cells.begin(), request.cells.end(), cells_.begin());
}

void CommandLineFields::AppendLine(std::string_view line) {
  out_.Write(engine::Text(line) + "\n");
}

engine::Integer CommandLineFields::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  // Equal width takes precedence, its digit count measured from the run itself.
  return WriteRun(*run, out_, equalWidth_ ? WidestDigits(*run) : width_);
}

}  // namespace cli
