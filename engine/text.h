// The engine's two value types, Text and Integer, and the two text rules that need no conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// A counted sequence of bytes in the system code page (UTF-8 here); the empty text is valid.
using Text = std::string;

// A signed 32-bit two's-complement integer.
using Integer = std::int32_t;

// Same length and same bytes: nothing is trimmed, folded or decoded.
inline bool TextsEqual(std::string_view first, std::string_view second) {
  return first == second;
}

}  // namespace engine
