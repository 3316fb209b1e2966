// Counting the bytes, UTF-16 units and breaks of a stretch of UTF-8 quickly, a block or a word
// at a time, and finding a unit or a break inside it.
#include "ui/output_list/store/text_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace output_list {
namespace {

unsigned Utf16Units(unsigned char byte) {
  return static_cast<unsigned>(!IsContinuationByte(byte)) + static_cast<unsigned>(byte >= 0xF0);
}

// Adds the breaks and UTF-16 units of `size` bytes to `counts`; with a constant size the compiler
// counts them with vector instructions.
inline void CountByteByByte(TextCounts& counts, const unsigned char* bytes, std::size_t size) {
  unsigned breaks = 0;
  unsigned units = 0;
  for (std::size_t i = 0; i < size; ++i) {
    breaks += bytes[i] == '\n';
    units += Utf16Units(bytes[i]);
  }
  counts.breaks += breaks;
  counts.utf16 += units;
}

#if defined(__SSE2__)
// Adds the breaks and UTF-16 units of the whole blocks of `block` bytes at the start of `bytes`
// to `counts` and gives how many bytes that was: sixteen bytes a compare, counted in byte lanes
// that are summed before any can pass 255.
std::size_t CountBlocks(TextCounts& counts, const unsigned char* bytes, std::size_t size,
                        std::size_t block) {
  const __m128i newline = _mm_set1_epi8('\n');
  // Continuation bytes, 0x80 to 0xBF, are the signed bytes below 0xC0.
  const __m128i firstLead = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i fourByteLead = _mm_set1_epi8(static_cast<char>(0xF0));
  const __m128i zero = _mm_setzero_si128();
  const auto sum = [&zero](__m128i lanes) {
    const __m128i halves = _mm_sad_epu8(lanes, zero);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  const std::size_t vectors = size / block * (block / 16);
  std::uint64_t breaks = 0;
  std::uint64_t continuations = 0;
  std::uint64_t fourByteLeads = 0;
  for (std::size_t done = 0; done < vectors;) {
    const std::size_t next = std::min<std::size_t>(vectors, done + 255);
    __m128i breakLanes = zero;
    __m128i continuationLanes = zero;
    __m128i leadLanes = zero;
    for (; done < next; ++done) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * done));
      breakLanes = _mm_sub_epi8(breakLanes, _mm_cmpeq_epi8(v, newline));
      continuationLanes = _mm_sub_epi8(continuationLanes, _mm_cmplt_epi8(v, firstLead));
      leadLanes =
          _mm_sub_epi8(leadLanes, _mm_cmpeq_epi8(_mm_and_si128(v, fourByteLead), fourByteLead));
    }
    breaks += sum(breakLanes);
    continuations += sum(continuationLanes);
    fourByteLeads += sum(leadLanes);
  }
  const std::size_t counted = vectors * 16;
  counts.breaks += breaks;
  counts.utf16 += counted - continuations + fourByteLeads;
  return counted;
}
#endif

}  // namespace

TextCounts CountText(std::string_view text) {
  TextCounts counts;
  counts.bytes = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size();
  // Blocks of a fixed size first.
  constexpr std::size_t kBlock = 64;
#if defined(__SSE2__)
  const std::size_t counted = CountBlocks(counts, bytes, size, kBlock);
  bytes += counted;
  size -= counted;
#else
  while (size >= kBlock) {
    CountByteByByte(counts, bytes, kBlock);
    bytes += kBlock;
    size -= kBlock;
  }
#endif
  // The rest eight bytes at a time in a word (a short appended line is all rest); zero bytes
  // above the text's end in a word count as nothing.
  const auto countWord = [&counts](std::uint64_t word, std::size_t textBytes) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const auto sum = [](std::uint64_t highBits) {
      return ((highBits >> 7) * 0x0101010101010101u) >> 56;
    };
    const std::uint64_t breakBits = word ^ 0x0A0A0A0A0A0A0A0Au;
    const std::uint64_t breaks = ~(((breakBits & kLow7) + kLow7) | breakBits | kLow7);
    const std::uint64_t continuations = word & ~(word << 1) & kHigh;
    const std::uint64_t fourByteLeads = word & (word << 1) & (word << 2) & (word << 3) & kHigh;
    counts.breaks += sum(breaks);
    counts.utf16 += textBytes - sum(continuations) + sum(fourByteLeads);
  };
  while (size >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    countWord(word, 8);
    bytes += 8;
    size -= 8;
  }
  if (size == 0) return counts;
  if (std::endian::native == std::endian::little && text.size() >= 8) {
    // The last eight bytes of the text, shifted so that only those not yet counted remain.
    std::uint64_t word;
    std::memcpy(&word, bytes + size - 8, 8);
    countWord(word >> (8 * (8 - size)), size);
    return counts;
  }
  CountByteByByte(counts, bytes, size);
  return counts;
}

std::size_t OffsetOfUnit(std::string_view text, std::uint64_t unit) {
  std::uint64_t units = 0;
  std::size_t i = 0;
  // Whole blocks before the unit are counted quickly; the last one a byte at a time.
  constexpr std::size_t kBlock = 256;
  while (text.size() - i >= kBlock) {
    const std::uint64_t blockUnits = CountText(text.substr(i, kBlock)).utf16;
    if (units + blockUnits > unit) break;
    units += blockUnits;
    i += kBlock;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsContinuationByte(byte)) continue;
    units += Utf16Units(byte);
    if (units > unit) return i;
  }
  return text.size();
}

std::size_t OffsetAfterBreak(std::string_view text, std::uint64_t index) {
  std::size_t at = 0;
  // Whole blocks before the break are counted quickly; then a line at a time.
  constexpr std::size_t kBlock = 256;
  while (text.size() - at >= kBlock) {
    const std::uint64_t blockBreaks = CountText(text.substr(at, kBlock)).breaks;
    if (blockBreaks > index) break;
    index -= blockBreaks;
    at += kBlock;
  }
  for (std::uint64_t i = 0;; ++i) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return text.size();
    ++at;
    if (i == index) return at;
  }
}

}  // namespace output_list
