// The advances of characters in one font, as the wrapping sums them to find where rows end.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace output_list {

// The advances of characters in one font, learnt once for each character, and the kerning of
// pairs of them: of every pair of ASCII characters, and of as many other pairs as kPairSlots,
// the pairs met most recently, so that a line of thousands of distinct characters (Chinese)
// keeps a bounded memory. Wrapping sums them; the rows themselves are shaped by the toolkit in
// the same font, kerning included, as its own editors shape them.
class CharacterAdvances {
 public:
  explicit CharacterAdvances(const QFont& font);

  // How the font shapes two characters side by side.
  struct Pair {
    // What it adds to (or takes from) the advance of the first.
    float kerning = 0;
    // Whether it draws them with fewer or other glyphs than each alone (a ligature), so that a
    // third character may change their advances again.
    bool joins = false;
  };

  // The font rows are shaped in.
  const QFont& Font() const { return font_; }
  // A tab counts as a whole tab stop, so that a row never grows past its width.
  qreal Of(char32_t character) {
    if (character < 0x10000) {
      const float advance = basicPlane_[character];
      if (advance >= 0) return advance;
    }
    return Learn(character);
  }
  Pair PairOf(char32_t left, char32_t right) {
    if (left < kAsciiEnd && right < kAsciiEnd) {
      const Pair& pair = asciiPairs_[left * kAsciiEnd + right];
      if (!std::isnan(pair.kerning)) return pair;
    }
    return LearnPair(left, right);
  }
  // The advance of ASCII character `left` and its kerning against `right`, in 64ths of a pixel,
  // the toolkit's unit, so that sums of them are exact; kNoStep when either is not a whole number
  // of 64ths or the pair joins.
  static constexpr std::int32_t kNoStep = std::numeric_limits<std::int32_t>::min();
  std::int32_t AsciiStep(char16_t left, char16_t right) {
    const std::int32_t step = asciiSteps_[left * kAsciiEnd + right];
    return step != kUnknownStep ? step : LearnStep(left, right);
  }
  // Overhang of an ASCII character in 64ths of a pixel; kNoStep when it is not a whole number.
  std::int32_t AsciiOverhang(char16_t character) {
    const std::int32_t overhang = asciiOverhangs_[character];
    return overhang != kUnknownStep ? overhang : LearnAsciiOverhang(character);
  }
  // Steps of pairs of ASCII characters, kAsciiEnd by kAsciiEnd, that the wrapping keeps for this
  // font to read a word's inner pairs at one look each; kUnknownStep until it learns them.
  static constexpr std::int32_t kUnknownStep = std::numeric_limits<std::int32_t>::min() + 1;
  std::int32_t* InWordSteps() { return inWordSteps_.data(); }
  // Steps of pairs of ASCII characters, kAsciiEnd by kAsciiEnd, that the wrapping keeps for this
  // font to sum a row's text at one look and one comparison a unit, words and blanks alike:
  // kGlideStop, more than any row is wide, until it learns them, and for pairs it does not sum so.
  static constexpr std::int32_t kGlideStop = std::int32_t{1} << 30;
  std::int32_t* GlideSteps() { return glideSteps_.data(); }
  // The same step of two characters of the basic plane beyond ASCII (CJK text), found as the
  // wrapping finds it, from Of and PairOf, and the left one's ink past its advance (Overhang), in
  // 64ths; kNoWideStep where either is not whole or the pair joins. Kept for as many as
  // kWideStepSlots pairs, the ones met last, at one look each.
  // Held in 16 bits, so that a slot is 8 bytes and the table a unit is looked up in stays small:
  // a font whose ideographs are wider than 512 pixels goes the general way.
  static constexpr std::int16_t kNoWideStep = std::numeric_limits<std::int16_t>::min();
  struct WideStep {
    std::int16_t step = kNoWideStep;
    std::int16_t overhang = kNoWideStep;
  };
  const WideStep& WideStepOf(char16_t left, char16_t right) {
    const std::uint32_t key = (std::uint32_t{left} << 16) | right;
    WideStepSlot& slot = wideSteps_[(key * 0x9E3779B1u) >> (32 - kWideStepBits)];
    return slot.key == key ? slot.wide : LearnWideStep(slot, key);
  }
  // How far the character's ink reaches past its advance (a negative right bearing): the toolkit
  // keeps it inside the row, so the wrapping counts it for a row's last character.
  qreal Overhang(char32_t character) {
    if (character < 0x10000) {
      const float overhang = overhangs_[character];
      if (overhang >= 0) return overhang;
    }
    return LearnOverhang(character);
  }
  qreal RowHeight() const { return rowHeight_; }

  // Grapheme clusters of up to this many units have their advances kept.
  static constexpr std::size_t kClusterUnits = 16;
  // The advance of the grapheme cluster `units` (an emoji and its modifier, a joined sequence, a
  // letter and its marks) as the toolkit shapes it alone, which is not the sum of its characters'
  // advances: learnt once and kept, as many as kClusterSlots, the clusters met most recently.
  // Negative when it is longer than kClusterUnits.
  qreal ClusterOf(const char16_t* units, std::size_t size);

 private:
  static constexpr std::size_t kClusterSlots = std::size_t{1} << 12;
  struct ClusterSlot {
    std::array<char16_t, kClusterUnits> units{};
    std::size_t size = 0;  // none
    qreal advance = 0;
  };
  static constexpr char32_t kAsciiEnd = 0x80;
  static constexpr int kWideStepBits = 13;
  struct WideStepSlot {
    std::uint32_t key = ~std::uint32_t{0};  // U+FFFF twice, taken as no step
    WideStep wide;
  };
  const WideStep& LearnWideStep(WideStepSlot& slot, std::uint32_t key);
  // Pairs of other characters kept, in sets of two: a pair not met since both of its set were
  // taken by others is shaped again when met.
  static constexpr std::size_t kPairSlots = std::size_t{1} << 16;
  struct PairSlot {
    quint64 key = ~quint64{0};  // no pair of characters
    Pair pair;
  };
  qreal Learn(char32_t character);
  std::int32_t LearnStep(char16_t left, char16_t right);
  std::int32_t LearnAsciiOverhang(char16_t character);
  qreal LearnOverhang(char32_t character);
  Pair LearnPair(char32_t left, char32_t right);
  Pair ShapePair(char32_t left, char32_t right);

  QFont font_;
  QFontMetricsF metrics_;
  std::vector<float> basicPlane_;  // negative: not learnt yet
  std::vector<Pair> asciiPairs_;   // kerning NaN: not learnt yet
  std::vector<std::int32_t> asciiSteps_;
  std::vector<std::int32_t> asciiOverhangs_;
  std::vector<std::int32_t> inWordSteps_;
  std::vector<std::int32_t> glideSteps_;
  std::vector<WideStepSlot> wideSteps_;
  std::vector<float> overhangs_;  // negative: not learnt yet
  QHash<char32_t, qreal> others_;
  std::vector<PairSlot> pairs_;
  std::vector<ClusterSlot> clusters_;
  qreal tab_;
  qreal rowHeight_;
};

}  // namespace output_list
