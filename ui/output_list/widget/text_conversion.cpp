// The toolkit's strings to stored bytes and back.
#include "ui/output_list/widget/text_conversion.h"

#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/widget/three_byte_runs.h"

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
// the three of the low one; and whether a carriage return is among them.
struct Utf8Size {
  std::size_t bytes = 0;
  bool carriageReturn = false;
};
Utf8Size Utf8Bytes(const char16_t* units, std::size_t size) {
  Utf8Size counted;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Eight units at a time, each lane adding -2 to 0 to two more bytes a unit: its sums fit in
  // 16 bits for 8192 blocks.
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [&](__m128i eight, short bits, short value) {
    return _mm_cmpeq_epi16(_mm_and_si128(eight, _mm_set1_epi16(bits)), _mm_set1_epi16(value));
  };
  __m128i returns = zero;
  while (at + 8 <= size) {
    const std::size_t end = at + 8 * std::min<std::size_t>((size - at) / 8, 8192);
    __m128i less = zero;
    for (std::size_t block = at; block < end; block += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + block));
      const __m128i high = lanes(eight, static_cast<short>(0xFC00), static_cast<short>(0xD800));
      less = _mm_add_epi16(less, lanes(eight, static_cast<short>(0xFF80), 0));
      less = _mm_add_epi16(less, lanes(eight, static_cast<short>(0xF800), 0));
      less = _mm_add_epi16(less, _mm_add_epi16(high, high));
      returns = _mm_or_si128(returns, _mm_cmpeq_epi16(eight, _mm_set1_epi16(u'\r')));
    }
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(less, _mm_set1_epi16(1)));
    const std::int64_t taken = std::int64_t{sums[0]} + sums[1] + sums[2] + sums[3];
    counted.bytes += 3 * (end - at) - static_cast<std::size_t>(-taken);
    at = end;
  }
  counted.carriageReturn = _mm_movemask_epi8(returns) != 0;
#endif
  for (; at < size; ++at) {
    const char16_t unit = units[at];
    counted.bytes += 1 + std::size_t{unit >= 0x80} + std::size_t{unit >= 0x800} -
                     2 * std::size_t{QChar::isHighSurrogate(unit)};
    counted.carriageReturn = counted.carriageReturn || unit == u'\r';
  }
  return counted;
}

void StoreEight(const char16_t* units, std::size_t at, char* out) {
#if defined(__SSE2__)
  const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
#else
  std::copy(units + at, units + at + 8, out);
#endif
}

// No step of the conversion below writes more than this beyond where it starts.
constexpr std::size_t kMostAStep = 32;

// The UTF-8 of `size` units, handed to `take` in blocks of at most kChunkBytes that end where a
// character does. False, with some blocks handed already, when a surrogate stands alone.
template <typename Take>
bool ToUtf8Blocks(const char16_t* units, std::size_t size, Take&& take) {
  char block[kChunkBytes];
  char* out = block;
  char* const end = block + sizeof block;
  // Units of other text are read one by one up to where the next eight are looked at together,
  // so that CJK text does not pay a look for each of its units.
  std::size_t oneByOne = 0;
  for (std::size_t at = 0; at < size;) {
    if (static_cast<std::size_t>(end - out) < kMostAStep) {
      take(block, static_cast<std::size_t>(out - block));
      out = block;
    }
    if (at >= oneByOne && at + 8 <= size) {
      if (EightAscii(units, at)) {
        StoreEight(units, at, out);
        out += 8;
        at += 8;
        continue;
      }
      oneByOne = at + 8;
    }
    if (units[at] >= 0x800 && !QChar::isSurrogate(units[at])) {
      // CJK text, many characters at a time.
      const std::size_t run =
          ThreeByteRunToUtf8(units + at, size - at, out, static_cast<std::size_t>(end - out));
      out += 3 * run;
      at += run;
      if (run > 0) continue;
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
        return false;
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
  if (out != block) take(block, static_cast<std::size_t>(out - block));
  return true;
}

// `text` in UTF-8, in one string of its exact length, made a block at a time: the toolkit's
// conversion makes a byte array that toStdString copies once more, and a string filled with
// zeros first would be written twice; for a long paste either is as much again in time.
// Nothing when a surrogate stands alone, which the toolkit's conversion decides.
std::optional<std::string> Utf8Of(QStringView text, bool& carriageReturn) {
  const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
  const auto size = static_cast<std::size_t>(text.size());
  const Utf8Size counted = Utf8Bytes(units, size);
  carriageReturn = counted.carriageReturn;
  std::string utf8;
  utf8.reserve(counted.bytes);
  const auto append = [&](const char* bytes, std::size_t length) { utf8.append(bytes, length); };
  if (!ToUtf8Blocks(units, size, append)) return std::nullopt;
  return utf8;
}

// Whether the sixteen bytes at `bytes` are all ASCII.
bool SixteenAscii(const unsigned char* bytes) {
#if defined(__SSE2__)
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))) == 0;
#else
  return std::all_of(bytes, bytes + 16, [](unsigned char byte) { return byte < 0x80; });
#endif
}

void WidenSixteen(const unsigned char* bytes, char16_t* out) {
#if defined(__SSE2__)
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(sixteen, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(sixteen, zero));
#else
  std::copy(bytes, bytes + 16, out);
#endif
}

// The UTF-16 units of valid UTF-8: one for each byte that is not a continuation, and one more
// for each lead of four bytes.
std::size_t Utf16Units(const unsigned char* bytes, std::size_t size) {
  std::size_t units = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each lane counting -1 to 1 units a byte: its sums fit in 8 bits for
  // 127 blocks.
  const __m128i zero = _mm_setzero_si128();
  while (at + 16 <= size) {
    const std::size_t end = at + 16 * std::min<std::size_t>((size - at) / 16, 127);
    __m128i less = zero;
    for (std::size_t block = at; block < end; block += 16) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block));
      // Continuations (10xxxxxx) count -1: as signed bytes they are below -64.
      less = _mm_add_epi8(less, _mm_cmplt_epi8(sixteen, _mm_set1_epi8(-64)));
      // Leads of four bytes (11110xxx and above) count +1: as signed bytes they are above -17.
      less = _mm_sub_epi8(less, _mm_and_si128(_mm_cmpgt_epi8(sixteen, _mm_set1_epi8(-17)),
                                              _mm_cmplt_epi8(sixteen, zero)));
    }
    // Sign-extended sums of the lanes, eight 16-bit sums added up.
    const __m128i low = _mm_srai_epi16(_mm_unpacklo_epi8(less, less), 8);
    const __m128i high = _mm_srai_epi16(_mm_unpackhi_epi8(less, less), 8);
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums),
                    _mm_madd_epi16(_mm_add_epi16(low, high), _mm_set1_epi16(1)));
    const std::int64_t taken = std::int64_t{sums[0]} + sums[1] + sums[2] + sums[3];
    units = static_cast<std::size_t>(static_cast<std::int64_t>(units + (end - at)) + taken);
    at = end;
  }
#endif
  for (; at < size; ++at) {
    units += std::size_t{(bytes[at] & 0xC0) != 0x80} + std::size_t{bytes[at] >= 0xF0};
  }
  return units;
}

// `bytes` in UTF-16, made in one string of its exact length, ASCII sixteen bytes at a time and
// CJK text several characters at a time: the toolkit's conversion reads CJK text one by one and
// makes room for as many units as bytes. Nothing when the bytes are
// not plain UTF-8 (a faulty sequence, or a byte order mark in front), which the toolkit reads.
std::optional<QString> Utf16Of(const std::string& bytes) {
  const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) return std::nullopt;
  QString text(static_cast<qsizetype>(Utf16Units(in, size)), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const end = out + text.size();
  std::size_t oneByOne = 0;
  for (std::size_t at = 0; at < size;) {
    if (at >= oneByOne && at + 16 <= size) {
      if (SixteenAscii(in + at) && out + 16 <= end) {
        WidenSixteen(in + at, out);
        out += 16;
        at += 16;
        continue;
      }
      oneByOne = at + 16;
    }
    if ((in[at] & 0xF0) == 0xE0) {
      // CJK text, many characters at a time.
      const std::size_t run =
          ThreeByteRunToUtf16(in + at, size - at, out, static_cast<std::size_t>(end - out));
      out += run;
      at += 3 * run;
      if (run > 0) continue;
    }
    const std::size_t left = size - at;
    const char32_t lead = in[at];
    const auto continues = [&](std::size_t byte) { return (in[at + byte] & 0xC0) == 0x80; };
    char32_t character = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
      character = lead;
      length = 1;
    } else if (lead >= 0xE0 && lead < 0xF0 && left >= 3 && continues(1) && continues(2)) {
      character = ((lead & 0x0F) << 12) | ((in[at + 1] & 0x3Fu) << 6) | (in[at + 2] & 0x3Fu);
      length = character >= 0x800 && !QChar::isSurrogate(character) ? 3 : 0;
    } else if (lead >= 0xC2 && lead < 0xE0 && left >= 2 && continues(1)) {
      character = ((lead & 0x1F) << 6) | (in[at + 1] & 0x3Fu);
      length = 2;
    } else if (lead >= 0xF0 && lead < 0xF5 && left >= 4 && continues(1) && continues(2) &&
               continues(3)) {
      character = ((lead & 0x07) << 18) | ((in[at + 1] & 0x3Fu) << 12) |
                  ((in[at + 2] & 0x3Fu) << 6) | (in[at + 3] & 0x3Fu);
      length = character >= 0x10000 && character <= 0x10FFFF ? 4 : 0;
    }
    const std::size_t units = character >= 0x10000 ? 2 : 1;
    if (length == 0 || out + units > end) return std::nullopt;
    if (units == 2) {
      *out++ = QChar::highSurrogate(character);
      *out++ = QChar::lowSurrogate(character);
    } else {
      *out++ = static_cast<char16_t>(character);
    }
    at += length;
  }
  if (out != end) return std::nullopt;
  return text;
}

}  // namespace

QString FromUtf8(const std::string& bytes) {
  if (std::optional<QString> text = Utf16Of(bytes)) return std::move(*text);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string WithLineBreaks(const QString& text) {
  bool carriageReturn = true;
  if (std::optional<std::string> utf8 = Utf8Of(text, carriageReturn)) {
    // Without a carriage return the bytes are as they should be, not read again.
    return carriageReturn ? WithLineBreaks(std::move(*utf8)) : std::move(*utf8);
  }
  return WithLineBreaks(text.toStdString());
}

std::optional<std::vector<std::string>> StoredBlocksOf(const QString& text) {
  const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
  const auto size = static_cast<std::size_t>(text.size());
  const Utf8Size counted = Utf8Bytes(units, size);
  if (counted.carriageReturn) return std::nullopt;
  std::vector<std::string> blocks;
  blocks.reserve(counted.bytes / (kChunkBytes - kMostAStep) + 1);
  const auto keep = [&](const char* bytes, std::size_t length) {
    blocks.emplace_back(bytes, length);
  };
  if (!ToUtf8Blocks(units, size, keep)) return std::nullopt;
  return blocks;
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
