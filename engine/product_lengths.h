// The text lengths of the values of a "*" series with an odd step: first, first * step,
// first * step^2, ... modulo 2^32. Their digits follow no rule, but the values repeat with a
// period that is a power of two, and over one period they are two arithmetic progressions.
#pragma once

#include <cstdint>

#include "engine/value_patterns.h"

namespace engine {

// Reads `lines` values from `value` on, multiplying by `step` each time, and gives the sum of
// their text lengths; `value` is left at the value after them.
std::uint64_t ReadProductLengths(Pattern& value, Pattern step, std::uint64_t lines);

// ReadProductLengths in vectors of `lanes` lanes (4, 8 or 16), where the processor has them:
// false when it has not. ReadProductLengths uses the widest.
bool ReadProductLengthsIn(int lanes, Pattern& value, Pattern step, std::uint64_t lines,
                          std::uint64_t& lengths);

struct ProductPeriod {
  std::uint64_t lines;    // the values repeat after this many, a power of two up to 2^31
  std::uint64_t lengths;  // of the values of one period added up
};

// The period of first * step^k, found without reading it: `step` is odd, so step^k is a unit
// and first * step^k keeps the power of two of `first`.
ProductPeriod ProductPeriodOf(Pattern first, Pattern step);

}  // namespace engine
