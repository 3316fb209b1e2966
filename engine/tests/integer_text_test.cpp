// TextToInteger over every written form and limit, and IntegerToText with its round trip.
#include "engine/integer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/failures.h"

namespace engine {
namespace {

// `name` becomes the last part of the test's name, so within one list it must be unique and hold
// only letters, digits or underscores, as GoogleTest demands.
struct ValidText {
  const char* name;
  std::string text;
  Integer value;
};

class ValidIntegerText : public testing::TestWithParam<ValidText> {};

TEST_P(ValidIntegerText, GivesItsValue) {
  EXPECT_EQ(TextToInteger(GetParam().text), GetParam().value);
}

// Decimal forms stop at the signed 32-bit limits, while hexadecimal forms fill all 32 bits as a
// pattern: $80000000 is the smallest value and $FFFFFFFF is -1. Leading zeros do not count towards
// the length, so sixteen of them before eight digits still fit. In 2147483640 the first nine
// digits equal the limit divided by ten, 214748364, the last prefix that can take another digit.
// The smallest value is written as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit
// integer.
INSTANTIATE_TEST_SUITE_P(
    Forms, ValidIntegerText,
    testing::Values(ValidText{"Zero", "0", 0}, ValidText{"MinusZero", "-0", 0},
                    ValidText{"PlusZero", "+0", 0}, ValidText{"Plain", "12", 12},
                    ValidText{"Plus", "+12", 12}, ValidText{"OneBlank", " 12", 12},
                    ValidText{"ThreeBlanks", "   12", 12}, ValidText{"Minus", "-12", -12},
                    ValidText{"BlankMinus", " -12", -12}, ValidText{"LeadingZeros", "007", 7},
                    ValidText{"TwentyZeros", std::string(20, '0') + "12", 12},
                    ValidText{"Largest", "2147483647", 2147483647},
                    ValidText{"Smallest", "-2147483648", -2147483647 - 1},
                    ValidText{"PlusLargest", "+2147483647", 2147483647},
                    ValidText{"DollarUpper", "$1F", 31}, ValidText{"DollarLower", "$1f", 31},
                    ValidText{"LowerX", "x1F", 31}, ValidText{"UpperX", "X1F", 31},
                    ValidText{"ZeroLowerX", "0x1F", 31}, ValidText{"ZeroUpperX", "0X1F", 31},
                    ValidText{"BlankDollar", " $1F", 31}, ValidText{"DollarZero", "$0", 0},
                    ValidText{"XZero", "x0", 0}, ValidText{"ZeroXZero", "0x0", 0},
                    ValidText{"HexLargest", "$7FFFFFFF", 2147483647},
                    ValidText{"HexSmallest", "$80000000", -2147483647 - 1},
                    ValidText{"HexAllOnes", "$FFFFFFFF", -1},
                    ValidText{"HexAllOnesLower", "0xffffffff", -1},
                    ValidText{"HexLeadingZeros", "$00000000FF", 255},
                    ValidText{"HexSixteenZeros", "$" + std::string(16, '0') + "FFFFFFFF", -1},
                    ValidText{"HexMixedCase", "$aBcD", 0xABCD},
                    ValidText{"DecimalAtLimitBeforeDigit", "2147483640", 2147483640}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidText {
  const char* name;
  std::string text;
};

class InvalidIntegerText : public testing::TestWithParam<InvalidText> {};

// The message quotes the whole text, byte for byte, between two apostrophes.
TEST_P(InvalidIntegerText, RaisesEConvertErrorQuotingTheText) {
  const std::string& text = GetParam().text;
  try {
    TextToInteger(text);
    // Reached only when the conversion returns; without it a text wrongly accepted would pass the
    // test.
    FAIL() << "no failure for '" << text << "'";
  } catch (const EConvertError& error) {
    // Joining onto a std::string keeps a NUL inside the text, so the part after it is compared
    // too.
    EXPECT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
  }
}

// The number cases fail at different points: 2147483648 only with its last digit, 2147483650
// already with its prefix 214748365 before the last digit. 99999999999 modulo 2^32 is 1215752191,
// a positive number, so looking for a changed sign would not catch it. Signs belong to decimal
// forms only, and blanks may only lead. EmbeddedNul is built from single characters because a
// string made from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    NotAnInteger, InvalidIntegerText,
    testing::Values(InvalidText{"Empty", ""}, InvalidText{"BlanksOnly", "   "},
                    InvalidText{"TrailingBlank", "12 "}, InvalidText{"LeadingTab", "\t12"},
                    InvalidText{"LeadingNoBreakSpace", "\u00A012"},
                    InvalidText{"LeadingFullWidthBlank", "\u300012"}, InvalidText{"LoneMinus", "-"},
                    InvalidText{"LonePlus", "+"}, InvalidText{"BlankAfterMinus", "- 12"},
                    InvalidText{"PlusMinus", "+-12"}, InvalidText{"MinusMinus", "--12"},
                    InvalidText{"OneAboveLargest", "2147483648"},
                    InvalidText{"OneBelowSmallest", "-2147483649"},
                    InvalidText{"ElevenNines", "99999999999"},
                    InvalidText{"TenDigitsPastLimitBeforeDigit", "2147483650"},
                    InvalidText{"LoneDollar", "$"}, InvalidText{"LoneX", "x"},
                    InvalidText{"ZeroX", "0x"}, InvalidText{"NineHexDigits", "$100000000"},
                    InvalidText{"MinusHex", "-$10"}, InvalidText{"PlusHex", "+$10"},
                    InvalidText{"MinusZeroX", "-0x10"}, InvalidText{"NotHexDigit", "$1G"},
                    InvalidText{"DollarBlank", "$ 1"}, InvalidText{"ZeroXBlank", "0x 1"},
                    InvalidText{"TwoZerosBeforeX", "00x10"},
                    InvalidText{"ZeroBeforeDollar", "0$1F"}, InvalidText{"GroupSeparator", "1,000"},
                    InvalidText{"Fraction", "1.5"}, InvalidText{"Exponent", "1e3"},
                    InvalidText{"TrailingLetters", "12abc"}, InvalidText{"FullWidthDigits", "１２"},
                    InvalidText{"BasicHexPrefix", "&H12"}, InvalidText{"BinaryPrefix", "0b101"},
                    InvalidText{"NumberSign", "#12"}, InvalidText{"PercentSign", "50%"},
                    InvalidText{"FormatDirectives", "%s%n%d"},
                    InvalidText{"EmbeddedNul", std::string{'1', '\0', '2'}},
                    InvalidText{"StartFieldPrompt", "請直接在要作修改的格子上按一下滑鼠左鍵"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text has 1,048,576 characters, so a message built in a buffer of fixed size would come out
// cut and fail here.
TEST(InvalidIntegerTextMessage, QuotesALongTextWithoutShortening) {
  const std::string text(1 << 20, 'z');
  try {
    TextToInteger(text);
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
  }
}

// EXPECT_THROW also accepts types derived from the one named, so this holds as long as handlers
// for Exception catch the conversion's failure.
TEST(InvalidIntegerTextMessage, IsAnExceptionOfTheSystem) {
  EXPECT_THROW(TextToInteger("abc"), Exception);
}

struct WrittenInteger {
  const char* name;
  Integer value;
  std::string text;
};

class IntegerWrittenAsText : public testing::TestWithParam<WrittenInteger> {};

// The written text is compared as well, since the round trip alone would also pass for +7 or 007,
// which TextToInteger reads as 7.
TEST_P(IntegerWrittenAsText, InDecimalAndReadsBack) {
  EXPECT_EQ(IntegerToText(GetParam().value), GetParam().text);
  EXPECT_EQ(TextToInteger(IntegerToText(GetParam().value)), GetParam().value);
}

TEST_P(IntegerWrittenAsText, IntoABufferAsWell) {
  IntegerTextBuffer buffer;
  // The filler shows up in the comparison if the returned view reaches past the characters
  // written.
  buffer.fill('#');
  EXPECT_EQ(IntegerToText(GetParam().value, buffer), GetParam().text);
}

// The smallest value gives the longest text, 11 characters, and its magnitude does not fit a
// signed 32-bit integer, so code that negates first and then writes digits would overflow on it.
// Ten checks that a closing zero is kept.
INSTANTIATE_TEST_SUITE_P(
    Values, IntegerWrittenAsText,
    testing::Values(WrittenInteger{"Zero", 0, "0"}, WrittenInteger{"Seven", 7, "7"},
                    WrittenInteger{"MinusSeven", -7, "-7"}, WrittenInteger{"Ten", 10, "10"},
                    WrittenInteger{"Largest", 2147483647, "2147483647"},
                    WrittenInteger{"Smallest", -2147483647 - 1, "-2147483648"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
