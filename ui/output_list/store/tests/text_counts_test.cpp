// Counting a stretch of UTF-8 against counts kept while the text was made, for lengths on both
// sides of the block and lane-sum sizes and every width of character.
#include "ui/output_list/store/text_counts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace output_list {
namespace {

struct CountCase {
  const char* name;
  std::size_t characters;        // how many characters the text is made of
  std::vector<const char*> mix;  // the characters it is made of, drawn at random
};

std::ostream& operator<<(std::ostream& out, const CountCase& countCase) {
  return out << countCase.name;
}

class CountsOfText : public testing::TestWithParam<CountCase> {};

TEST_P(CountsOfText, EqualTheCountsOfTheCharactersItIsMadeOf) {
  const CountCase& countCase = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(countCase.characters));
  std::uniform_int_distribution<std::size_t> pick(0, countCase.mix.size() - 1);
  std::string text;
  // Counts after each character, so that every suffix of the text is checked too.
  std::vector<TextCounts> after(1);
  for (std::size_t i = 0; i < countCase.characters; ++i) {
    const std::string character = countCase.mix[pick(random)];
    text += character;
    TextCounts counts = after.back();
    counts.bytes += character.size();
    counts.utf16 += character.size() == 4 ? 2 : 1;
    counts.breaks += character == "\n" ? 1 : 0;
    after.push_back(counts);
  }
  const TextCounts all = CountText(text);
  EXPECT_EQ(all.bytes, after.back().bytes);
  EXPECT_EQ(all.utf16, after.back().utf16);
  EXPECT_EQ(all.breaks, after.back().breaks);
  for (std::size_t skipped : {std::size_t{1}, std::size_t{3}, countCase.characters / 2}) {
    if (skipped > countCase.characters) continue;
    const TextCounts rest = CountText(std::string_view(text).substr(after[skipped].bytes));
    EXPECT_EQ(rest.bytes, after.back().bytes - after[skipped].bytes) << skipped;
    EXPECT_EQ(rest.utf16, after.back().utf16 - after[skipped].utf16) << skipped;
    EXPECT_EQ(rest.breaks, after.back().breaks - after[skipped].breaks) << skipped;
  }
}

const std::vector<const char*> kAscii = {"a", "Z", " ", "-", "7", "\n", "\t", "~"};
const std::vector<const char*> kEveryWidth = {
    "a", "\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " "};
const std::vector<const char*> kBreaksOnly = {"\n"};
const std::vector<const char*> kFourBytesOnly = {"\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};

INSTANTIATE_TEST_SUITE_P(
    Table, CountsOfText,
    testing::Values(CountCase{"empty", 0, kAscii}, CountCase{"asciiBelowAWord", 7, kAscii},
                    CountCase{"asciiBelowABlock", 63, kAscii},
                    CountCase{"asciiOneBlock", 64, kAscii},
                    CountCase{"asciiBlockAndOne", 65, kAscii},
                    CountCase{"asciiJustBelowALaneSum", 4079, kAscii},
                    CountCase{"asciiOneLaneSum", 4080, kAscii},
                    CountCase{"asciiPastALaneSum", 4097, kAscii},
                    CountCase{"everyWidthShort", 37, kEveryWidth},
                    CountCase{"everyWidthLong", 100003, kEveryWidth},
                    CountCase{"breaksOnlyPastLaneSums", 20000, kBreaksOnly},
                    CountCase{"fourBytesOnlyPastLaneSums", 9000, kFourBytesOnly}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace output_list
