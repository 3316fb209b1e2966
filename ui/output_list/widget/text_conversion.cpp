// The toolkit's strings to stored bytes and back.
#include "ui/output_list/widget/text_conversion.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace output_list {

namespace {

// Whether units [at, at + 8) are all ASCII, read 8 at a time where the machine can.
bool EightAscii(const char16_t* units, std::size_t at) {
#if defined(__SSE2__)
  const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
  const __m128i high = _mm_and_si128(eight, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
#else
  return std::all_of(units + at, units + at + 8, [](char16_t unit) { return unit < 0x80; });
#endif
}

// The UTF-8 bytes of `size` units, a high surrogate counted as the one byte its pair adds to
// the three of the low one.
std::size_t Utf8Bytes(const char16_t* units, std::size_t size) {
  std::size_t bytes = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Eight units at a time, each lane adding -2 to 0 to two more bytes a unit: its sums fit in
  // 16 bits for 8192 blocks.
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [&](__m128i eight, short bits, short value) {
    return _mm_cmpeq_epi16(_mm_and_si128(eight, _mm_set1_epi16(bits)), _mm_set1_epi16(value));
  };
  while (at + 8 <= size) {
    const std::size_t end = at + 8 * std::min<std::size_t>((size - at) / 8, 8192);
    __m128i less = zero;
    for (std::size_t block = at; block < end; block += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + block));
      const __m128i high = lanes(eight, static_cast<short>(0xFC00), static_cast<short>(0xD800));
      less = _mm_add_epi16(less, lanes(eight, static_cast<short>(0xFF80), 0));
      less = _mm_add_epi16(less, lanes(eight, static_cast<short>(0xF800), 0));
      less = _mm_add_epi16(less, _mm_add_epi16(high, high));
    }
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(less, _mm_set1_epi16(1)));
    const std::int64_t taken = std::int64_t{sums[0]} + sums[1] + sums[2] + sums[3];
    bytes += 3 * (end - at) - static_cast<std::size_t>(-taken);
    at = end;
  }
#endif
  for (; at < size; ++at) {
    const char16_t unit = units[at];
    bytes += 1 + std::size_t{unit >= 0x80} + std::size_t{unit >= 0x800} -
             2 * std::size_t{QChar::isHighSurrogate(unit)};
  }
  return bytes;
}

void StoreEight(const char16_t* units, std::size_t at, char* out) {
#if defined(__SSE2__)
  const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
#else
  std::copy(units + at, units + at + 8, out);
#endif
}

// `text` in UTF-8, made in one string of its exact length: the toolkit's conversion makes a byte
// array that toStdString copies once more, which for a long paste is as much again in time and
// memory. Nothing when a surrogate stands alone, which the toolkit's conversion decides.
std::optional<std::string> Utf8Of(QStringView text) {
  const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
  const auto size = static_cast<std::size_t>(text.size());
  // Lone surrogates are found as the bytes are made, before any is written.
  const std::size_t bytes = Utf8Bytes(units, size);
  std::string utf8(bytes, '\0');
  char* out = utf8.data();
  for (std::size_t at = 0; at < size;) {
    if (at + 8 <= size && EightAscii(units, at)) {
      StoreEight(units, at, out);
      out += 8;
      at += 8;
      continue;
    }
    char32_t character = units[at++];
    if (character < 0x80) {
      *out++ = static_cast<char>(character);
      continue;
    }
    if (character < 0x800) {
      *out++ = static_cast<char>(0xC0 | (character >> 6));
      *out++ = static_cast<char>(0x80 | (character & 0x3F));
      continue;
    }
    if (QChar::isSurrogate(character)) {
      if (!QChar::isHighSurrogate(character) || at == size || !QChar::isLowSurrogate(units[at])) {
        return std::nullopt;
      }
      character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units[at++]);
      *out++ = static_cast<char>(0xF0 | (character >> 18));
      *out++ = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | (character >> 12));
    }
    *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  }
  return utf8;
}

}  // namespace

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string WithLineBreaks(const QString& text) {
  if (std::optional<std::string> utf8 = Utf8Of(text)) return WithLineBreaks(std::move(*utf8));
  return WithLineBreaks(text.toStdString());
}

std::string WithLineBreaks(std::string bytes) {
  // Most texts have no carriage return: they are kept as they are, and the others are mended in
  // place, so that a long paste is not copied a byte at a time.
  std::size_t at = bytes.find('\r');
  if (at == std::string::npos) return bytes;
  std::size_t kept = at;
  while (at < bytes.size()) {
    if (bytes[at] == '\r') {
      bytes[kept++] = '\n';
      at += at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::size_t next = std::min(bytes.find('\r', at), bytes.size());
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(next),
              bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += next - at;
    at = next;
  }
  bytes.resize(kept);
  return bytes;
}

}  // namespace output_list
