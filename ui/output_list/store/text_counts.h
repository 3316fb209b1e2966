// Counts of a stretch of UTF-8 text (bytes, UTF-16 units, line breaks) and the positions found
// from them inside one stretch: the bytes the store counts and seeks in whatever holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace output_list {

// Counts of a stretch of text.
struct TextCounts {
  std::uint64_t bytes = 0;   // UTF-8 bytes
  std::uint64_t utf16 = 0;   // UTF-16 code units: the toolkit's characters
  std::uint64_t breaks = 0;  // line breaks, each the one byte '\n'
};

inline constexpr TextCounts kNoCounts{};

inline TextCounts& operator+=(TextCounts& to, const TextCounts& counts) {
  to.bytes += counts.bytes;
  to.utf16 += counts.utf16;
  to.breaks += counts.breaks;
  return to;
}

inline TextCounts operator-(TextCounts from, const TextCounts& counts) {
  from.bytes -= counts.bytes;
  from.utf16 -= counts.utf16;
  from.breaks -= counts.breaks;
  return from;
}

inline bool IsContinuationByte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// UTF-16 units are counted a byte at a time (a lead byte counts its character's units, a
// continuation byte none), so counts add up across any cut, even one inside a character.
TextCounts CountText(std::string_view text);

// The offset of the character start in `text` that holds UTF-16 unit `unit` (the text's size
// when the unit lies past its end).
std::size_t OffsetOfUnit(std::string_view text, std::uint64_t unit);

// The offset just after break number `index` (from 0) of `text` (its size when there is none).
std::size_t OffsetAfterBreak(std::string_view text, std::uint64_t index);

}  // namespace output_list
