// Integers as their 32-bit patterns, where wrap-around is defined: powers and the length of the
// decimal text, for loops that run once a line.
#pragma once

#include <cstdint>

namespace engine {

using Pattern = std::uint32_t;

// The length of IntegerToText of the value with this pattern. Comparisons rather than a count of
// leading zeros: they need no branch and no slow instruction, and a loop that runs this once a
// line becomes vector code.
inline std::uint32_t TextLength(Pattern pattern) {
  const Pattern negative = pattern >> 31;
  const Pattern magnitude = (pattern ^ (0u - negative)) + negative;
  return 1 + negative + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000) +
         (magnitude >= 10000) + (magnitude >= 100000) + (magnitude >= 1000000) +
         (magnitude >= 10000000) + (magnitude >= 100000000) + (magnitude >= 1000000000);
}

// base to the power `exponent`, modulo 2^32.
inline Pattern Power(Pattern base, std::uint32_t exponent) {
  Pattern result = 1;
  while (exponent != 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

}  // namespace engine
