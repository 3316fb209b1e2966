// The text lengths of an arithmetic progression modulo 2^32 added up in closed form.
#pragma once

#include <cstdint>

#include "engine/value_patterns.h"

namespace engine {

// The text lengths of first, first + step, ... (modulo 2^32), `count` < 2^31 values, added up
// in O(log) steps.
std::uint64_t ProgressionLengths(Pattern first, Pattern step, std::uint64_t count);

}  // namespace engine
