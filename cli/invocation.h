// What the command line asks for: the cells of the template row, the varying cell and the
// series' texts, exactly as typed; or help, the version, the usage, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct SeriesRequest {
  std::vector<std::string> cells;  // cells 1, 2, ... as given; the rest are empty
  int cell = 0;                    // the varying cell, 1 to 18
  std::string op;                  // "+", "-", "*" or "/"
  std::string step;
  std::string count;
  std::optional<std::string> start;  // by default the varying cell's own text
  int width = 0;                     // the fewest digits a value is written with
  bool equalWidth = false;           // every value with the digits of the widest
};

struct Invocation {
  enum class Kind { Series, Help, Version, Usage, UsageError };
  Kind kind = Kind::Series;
  SeriesRequest series;
  std::string text;  // Help, Version and Usage: what to print; UsageError: the one-line reason
};

Invocation ParseCommandLine(int argc, const char* const* argv);

}  // namespace cli
