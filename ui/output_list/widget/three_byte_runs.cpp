#include "ui/output_list/widget/three_byte_runs.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SERIESGEN_THREE_BYTE_VECTORS 1
#endif

namespace output_list {

namespace {

bool IsThreeByteUnit(char16_t unit) {
  return unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF);
}

#if defined(SERIESGEN_THREE_BYTE_VECTORS)

// Byte shuffles need SSSE3 and the 32-to-16-bit pack SSE4.1, which the baseline x86-64 build
// does not assume: these are compiled for them and taken only where the processor has them.
#define SERIESGEN_WITH_SHUFFLES __attribute__((target("ssse3,sse4.1")))

bool HasShuffles() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
  return has;
}

// The twelve bytes of four units (32-bit lanes), in the first twelve of the result.
SERIESGEN_WITH_SHUFFLES __m128i FourToUtf8(__m128i four) {
  const __m128i low6 = _mm_set1_epi32(0x3F);
  const __m128i continuation = _mm_set1_epi32(0x80);
  // Lead, second and third byte, from each lane's low byte up.
  const __m128i lead = _mm_or_si128(_mm_srli_epi32(four, 12), _mm_set1_epi32(0xE0));
  const __m128i second = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(four, 6), low6), continuation);
  const __m128i third = _mm_or_si128(_mm_and_si128(four, low6), continuation);
  const __m128i lanes =
      _mm_or_si128(lead, _mm_or_si128(_mm_slli_epi32(second, 8), _mm_slli_epi32(third, 16)));
  return _mm_shuffle_epi8(lanes,
                          _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

SERIESGEN_WITH_SHUFFLES std::size_t VectorsToUtf8(const char16_t* units, std::size_t size,
                                                  char* out, std::size_t room) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t at = 0;
  // Eight units make 24 bytes; 28 are written, the last four made again by the next eight.
  while (size - at >= 8 && room - 3 * at >= 28) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    const __m128i top = _mm_and_si128(eight, _mm_set1_epi16(static_cast<short>(0xF800)));
    const __m128i surrogate = _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(top, zero), surrogate)) != 0) break;
    char* const to = out + 3 * at;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), FourToUtf8(_mm_unpacklo_epi16(eight, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12),
                     FourToUtf8(_mm_unpackhi_epi16(eight, zero)));
    at += 8;
  }
  return at;
}

SERIESGEN_WITH_SHUFFLES std::size_t VectorsToUtf16(const unsigned char* bytes, std::size_t size,
                                                   char16_t* out, std::size_t room) {
  // Each character's lead, second and third byte gathered in a 32-bit lane, third byte lowest.
  const __m128i gather = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i mask = _mm_set1_epi32(0x00F0C0C0);
  const __m128i pattern = _mm_set1_epi32(0x00E08080);
  std::size_t made = 0;
  // Four characters from each twelve bytes; sixteen are read.
  while (size - 3 * made >= 16 && room - made >= 4) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 3 * made));
    const __m128i lanes = _mm_shuffle_epi8(sixteen, gather);
    const __m128i shaped = _mm_cmpeq_epi32(_mm_and_si128(lanes, mask), pattern);
    const __m128i four =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(lanes, 4), _mm_set1_epi32(0xF000)),
                                  _mm_and_si128(_mm_srli_epi32(lanes, 2), _mm_set1_epi32(0x0FC0))),
                     _mm_and_si128(lanes, _mm_set1_epi32(0x3F)));
    // Overlong forms are below U+0800, and surrogates are no characters.
    const __m128i top = _mm_and_si128(four, _mm_set1_epi32(0xF800));
    const __m128i faulty = _mm_or_si128(_mm_cmpeq_epi32(top, _mm_setzero_si128()),
                                        _mm_cmpeq_epi32(top, _mm_set1_epi32(0xD800)));
    if (_mm_movemask_epi8(_mm_andnot_si128(faulty, shaped)) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + made), _mm_packus_epi32(four, four));
    made += 4;
  }
  return made;
}

#endif

}  // namespace

std::size_t ThreeByteRunToUtf8(const char16_t* units, std::size_t size, char* out,
                               std::size_t room) {
  std::size_t at = 0;
#if defined(SERIESGEN_THREE_BYTE_VECTORS)
  if (HasShuffles()) at = VectorsToUtf8(units, size, out, room);
#endif
  for (; at < size && 3 * at + 3 <= room && IsThreeByteUnit(units[at]); ++at) {
    const char16_t unit = units[at];
    char* const to = out + 3 * at;
    to[0] = static_cast<char>(0xE0 | (unit >> 12));
    to[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    to[2] = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return at;
}

std::size_t ThreeByteRunToUtf16(const unsigned char* bytes, std::size_t size, char16_t* out,
                                std::size_t room) {
  std::size_t made = 0;
#if defined(SERIESGEN_THREE_BYTE_VECTORS)
  if (HasShuffles()) made = VectorsToUtf16(bytes, size, out, room);
#endif
  for (; size - 3 * made >= 3 && made < room; ++made) {
    const unsigned char* const from = bytes + 3 * made;
    if ((from[0] & 0xF0) != 0xE0 || (from[1] & 0xC0) != 0x80 || (from[2] & 0xC0) != 0x80) break;
    const auto unit = static_cast<char16_t>(((from[0] & 0x0F) << 12) | ((from[1] & 0x3F) << 6) |
                                            (from[2] & 0x3F));
    if (!IsThreeByteUnit(unit)) break;
    out[made] = unit;
  }
  return made;
}

}  // namespace output_list
