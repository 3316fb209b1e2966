// Fuzzes TextToInteger against a second reading of the rules, written another way: the exact
// value of the significant digits in 64 bits, instead of limits checked digit by digit. A result
// must come exactly for the valid texts and read back through IntegerToText; every other text
// must fail with EConvertError quoting it whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/failures.h"
#include "engine/integer_text.h"

namespace {

bool IsDecimalDigit(char character) {
  return character >= '0' && character <= '9';
}

bool IsHexadecimalDigit(char character) {
  return IsDecimalDigit(character) || (character >= 'a' && character <= 'f') ||
         (character >= 'A' && character <= 'F');
}

// Callers pass at most 8 hexadecimal or 10 decimal digits, already checked, so the sum cannot
// overflow 64 bits.
std::uint64_t ValueOf(std::string_view digits, int base) {
  std::uint64_t value = 0;
  for (char character : digits) {
    // Setting bit 0x20 turns a capital letter into its small one, so 'F' and 'f' both give 15.
    const int digit = IsDecimalDigit(character) ? character - '0' : (character | 0x20) - 'a' + 10;
    value = value * base + digit;
  }
  return value;
}

// A sign and a hexadecimal prefix exclude each other: after the "-" of "-$5" only decimal digits
// are accepted, so it has no value. Spaces are skipped in front only.
std::optional<std::int32_t> ReferenceValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  bool hexadecimal = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with('+')) {
    text.remove_prefix(1);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    hexadecimal = true;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    hexadecimal = true;
    text.remove_prefix(2);
  }
  // Needed before the digit check, which holds for an empty text and would let a lone "-" or "0x"
  // through as 0.
  if (text.empty()) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), hexadecimal ? IsHexadecimalDigit : IsDecimalDigit)) {
    return std::nullopt;
  }
  // For zeros alone the search finds nothing and gives npos, which substr would reject by
  // throwing; capped at the size, it leaves no digits and the value 0.
  const auto firstSignificant = std::min(text.find_first_not_of('0'), text.size());
  const std::string_view significant = text.substr(firstSignificant);

  if (hexadecimal) {
    if (significant.size() > 8) return std::nullopt;
    // Eight digits fill all 32 bits, so "$FFFFFFFF" reads as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ValueOf(significant, 16)));
  }
  if (significant.size() > 10) return std::nullopt;
  const std::uint64_t magnitude = ValueOf(significant, 10);
  // The negative side reaches one further: "-2147483648" is valid, "2147483648" is not.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
}

void Check(bool holds) {
  // A trap ends the process at once, which the fuzzer records as a crash, and unlike assert it
  // stays in builds with NDEBUG.
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto expected = ReferenceValue(text);
  try {
    const engine::Integer value = engine::TextToInteger(text);
    Check(expected.has_value() && *expected == value);
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "%d", value);
    const engine::Text written = engine::IntegerToText(value);
    Check(written == decimal);
    Check(engine::TextToInteger(written) == value);
  } catch (const engine::EConvertError& error) {
    // Also reached if reading `written` back fails; `expected` then holds a value, and the check
    // traps.
    Check(!expected.has_value());
    Check(error.Message() == "'" + std::string(text) + "' is not a valid integer value");
  }
  return 0;
}
