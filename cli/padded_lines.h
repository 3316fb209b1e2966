// A run's lines with its values padded with zeros to a width: at least `digits` digits after
// the sign, the rest of each line as the run writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/series_run.h"

namespace cli {

// The most digits any value of the run has: what every value is padded to for equal widths.
// Where the run's values are known to be monotonic in size it reads two of them; otherwise it
// reads them all once, on all cores.
int WidestDigits(const engine::SeriesRun& run);

class PaddedLines {
 public:
  PaddedLines(const engine::SeriesRun& run, int digits) : run_(run), digits_(digits) {}

  int Digits() const { return digits_; }
  std::uint64_t LongestLineBytes() const;
  // As SeriesRun::WriteLines, with padded values.
  char* WriteLines(char* out, engine::Integer from, engine::Integer to,
                   std::string_view lineBreak) const;

 private:
  const engine::SeriesRun& run_;
  int digits_;
};

}  // namespace cli
