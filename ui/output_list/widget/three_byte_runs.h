// Runs of characters of three UTF-8 bytes (CJK text and its punctuation) converted several at a
// time where the processor can: read one by one, they cost a long paste or line most of its time.
#pragma once

#include <cstddef>

namespace output_list {

// Converts `units` from their start while each is a character of three UTF-8 bytes (U+0800 to
// U+FFFF, no surrogate) and `room` bytes last; returns how many units were converted, 3 bytes
// each. It may stop early, leaving the rest to be converted one by one.
std::size_t ThreeByteRunToUtf8(const char16_t* units, std::size_t size, char* out,
                               std::size_t room);
// The same the other way: converts `bytes` while they are valid characters of three bytes and
// `room` units last; returns how many characters (units) were made, from 3 bytes each.
std::size_t ThreeByteRunToUtf16(const unsigned char* bytes, std::size_t size, char16_t* out,
                                std::size_t room);

}  // namespace output_list
