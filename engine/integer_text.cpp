// Written by hand rather than with std::from_chars: the forms, the hexadecimal prefixes, the
// blank skipping and the limits differ from the library's, and every failure needs our message.
#include "engine/integer_text.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "engine/failures.h"

namespace engine {
namespace {

constexpr std::uint32_t kLargestDecimalBeforeDigit = 214748364;
constexpr std::uint32_t kLargestHexadecimalBeforeDigit = 0x0FFFFFFF;
constexpr std::uint32_t kLargestPositiveMagnitude = 2147483647;
constexpr std::uint32_t kLargestNegativeMagnitude = 2147483648;
constexpr std::uint32_t kNotADigit = 16;

constexpr std::array<std::uint8_t, 256> MakeDigitValues(bool hexadecimal) {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (int digit = 0; digit < 10; ++digit) values['0' + digit] = digit;
  if (hexadecimal) {
    for (int letter = 0; letter < 6; ++letter) {
      values['A' + letter] = 10 + letter;
      values['a' + letter] = 10 + letter;
    }
  }
  return values;
}

// The value of each byte as a digit, or kNotADigit. Series output converts the count and the
// step for every line, so these loops are kept to a table look-up and a limit test a digit.
constexpr auto kDecimalDigits = MakeDigitValues(false);
constexpr auto kHexadecimalDigits = MakeDigitValues(true);

// Reads the digits that make up all of `digits` in the given base; no value when there are none,
// when one is not a digit, or when the value before a digit is above `largestBeforeDigit`.
std::optional<std::uint32_t> ReadDigits(std::string_view digits, std::uint32_t base,
                                        const std::array<std::uint8_t, 256>& digitValues,
                                        std::uint32_t largestBeforeDigit) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char character : digits) {
    const std::uint32_t digit = digitValues[static_cast<unsigned char>(character)];
    if (digit == kNotADigit || value > largestBeforeDigit) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::optional<std::uint32_t> ReadDecimal(std::string_view digits) {
  return ReadDigits(digits, 10, kDecimalDigits, kLargestDecimalBeforeDigit);
}

// The 32-bit pattern written by the digits: at most eight significant ones.
std::optional<std::uint32_t> ReadHexadecimal(std::string_view digits) {
  return ReadDigits(digits, 16, kHexadecimalDigits, kLargestHexadecimalBeforeDigit);
}

bool IsHexadecimalPrefix(char character) {
  return character == '$' || character == 'x' || character == 'X';
}

std::optional<Integer> ParseInteger(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  if (first == text.size()) return std::nullopt;
  const std::string_view number = text.substr(first);

  if (number[0] == '-') {
    const auto magnitude = ReadDecimal(number.substr(1));
    if (!magnitude || *magnitude > kLargestNegativeMagnitude) return std::nullopt;
    // Negated in unsigned arithmetic so that 2147483648 becomes -2147483648 without overflow.
    return static_cast<Integer>(0u - *magnitude);
  }
  std::optional<std::uint32_t> pattern;
  if (IsHexadecimalPrefix(number[0])) {
    pattern = ReadHexadecimal(number.substr(1));
  } else if (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    pattern = ReadHexadecimal(number.substr(2));
  } else {
    pattern = ReadDecimal(number[0] == '+' ? number.substr(1) : number);
    if (pattern && *pattern > kLargestPositiveMagnitude) return std::nullopt;
  }
  if (!pattern) return std::nullopt;
  return static_cast<Integer>(*pattern);
}

// Joined piece by piece, never through a format string: the text may hold '%' or anything else.
Text InvalidIntegerMessage(std::string_view text) {
  constexpr std::string_view kAfterText = "' is not a valid integer value";
  Text message;
  message.reserve(1 + text.size() + kAfterText.size());
  message += '\'';
  message += text;
  message += kAfterText;
  return message;
}

}  // namespace

Integer TextToInteger(std::string_view text) {
  if (const auto value = ParseInteger(text)) return *value;
  throw EConvertError(ReportingOutOfMemory([&] { return InvalidIntegerMessage(text); }));
}

std::string_view IntegerToText(Integer value, IntegerTextBuffer& buffer) {
  static_assert(std::tuple_size_v<IntegerTextBuffer> == std::numeric_limits<Integer>::digits10 + 2);
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

Text IntegerToText(Integer value) {
  IntegerTextBuffer buffer;
  return Text(IntegerToText(value, buffer));
}

}  // namespace engine
