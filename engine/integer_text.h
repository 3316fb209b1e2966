// Conversions between Text and Integer: the written forms a field may hold, and the one the
// engine writes.
#pragma once

#include <array>
#include <string_view>

#include "engine/text.h"

namespace engine {

// Reads a decimal ("12", "+12", "-12") or hexadecimal ("$1F", "x1F", "X1F", "0x1F", "0X1F")
// integer, after any leading blanks and with nothing after it. Raises EConvertError quoting the
// whole text for anything else, out-of-range values included.
Integer TextToInteger(std::string_view text);

// Writes the value in decimal: "-" for a negative value, no leading zeros, 1 to 11 characters.
Text IntegerToText(Integer value);

// The same text written into `buffer`, for a caller that writes a value for every line and has
// no need of a Text of its own; the view is valid while the buffer is.
using IntegerTextBuffer = std::array<char, 11>;
std::string_view IntegerToText(Integer value, IntegerTextBuffer& buffer);

}  // namespace engine
