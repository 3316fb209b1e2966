/*
 * Measures characters, pairs and grapheme clusters with the toolkit and stores the results in
 * tables. The inline lookups in the header read those tables first and come here on a miss. Float
 * advances, kernings and overhangs are the base; the integer steps in 64ths of a pixel are derived
 * from them through Of, PairOf and Overhang. Even lookups write to the tables, so one object must
 * not be used from several threads at once without a lock.
 */
#include "ui/output_list/layout/character_advances.h"

#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <limits>

namespace output_list {

// Each table starts with a marker no learnt value uses: -1 for advances and overhangs, but NaN for
// kerning, which may itself be negative. metrics_ needs font_, and rowHeight_ needs metrics_, so
// their declaration order matters. The height is rounded up: 14.3 + 3.9 gives 19.
CharacterAdvances::CharacterAdvances(const QFont& font)
    : font_(font),
      metrics_(font_),
      basicPlane_(0x10000, -1.0f),
      asciiPairs_(kAsciiEnd * kAsciiEnd, Pair{std::numeric_limits<float>::quiet_NaN(), false}),
      asciiSteps_(kAsciiEnd * kAsciiEnd, kUnknownStep),
      asciiOverhangs_(kAsciiEnd, kUnknownStep),
      inWordSteps_(kAsciiEnd * kAsciiEnd, kUnknownStep),
      glideSteps_(kAsciiEnd * kAsciiEnd, kGlideStop),
      wideSteps_(std::size_t{1} << kWideStepBits),
      overhangs_(0x10000, -1.0f),
      pairs_(kPairSlots),
      clusters_(kClusterSlots),
      tab_(QTextOption().tabStopDistance()),
      rowHeight_(std::ceil(metrics_.ascent() + metrics_.descent())) {}

qreal CharacterAdvances::Learn(char32_t character) {
  if (character < 0x10000) {
    float& advance = basicPlane_[character];
    advance = character == U'\t' ? static_cast<float>(tab_)
                                 : static_cast<float>(metrics_.horizontalAdvance(
                                       QChar(static_cast<char16_t>(character))));
    return advance;
  }
  // Of looks only at the basic plane, so the lookup for characters beyond it happens here.
  auto known = others_.constFind(character);
  if (known != others_.constEnd()) return *known;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&character, 1));
  others_.insert(character, advance);
  return advance;
}

CharacterAdvances::Pair CharacterAdvances::LearnPair(char32_t left, char32_t right) {
  if (left < kAsciiEnd && right < kAsciiEnd) {
    return asciiPairs_[left * kAsciiEnd + right] = ShapePair(left, right);
  }
  const quint64 key = (quint64{left} << 32) | right;
  // The set of two slots the pair may take; the first holds the one met last.
  const std::size_t set = (((key * 0x9E3779B97F4A7C15ull) >> 40) & (kPairSlots / 2 - 1)) * 2;
  PairSlot* const ways = &pairs_[set];
  if (ways[0].key == key) return ways[0].pair;
  if (ways[1].key == key) {
    std::swap(ways[0], ways[1]);
    return ways[0].pair;
  }
  const Pair pair = ShapePair(left, right);
  // The older entry of the set is dropped: after A, then B, a new C leaves C and B.
  ways[1] = ways[0];
  ways[0] = {key, pair};
  return pair;
}

// The hash only picks the set; size and units are then compared, so clusters that collide are
// never mixed up. An unused slot has size 0, which cannot match because empty input has already
// returned -1.
qreal CharacterAdvances::ClusterOf(const char16_t* units, std::size_t size) {
  if (size == 0 || size > kClusterUnits) return -1;
  quint64 hash = 0xCBF29CE484222325ull;
  for (std::size_t unit = 0; unit < size; ++unit) hash = (hash ^ units[unit]) * 0x100000001B3ull;
  // The set of two slots the cluster may take; the first holds the one met last.
  const std::size_t set = (((hash * 0x9E3779B97F4A7C15ull) >> 40) & (kClusterSlots / 2 - 1)) * 2;
  ClusterSlot* const ways = &clusters_[set];
  const auto holds = [&](const ClusterSlot& slot) {
    return slot.size == size && std::equal(units, units + size, slot.units.begin());
  };
  if (holds(ways[0])) return ways[0].advance;
  if (holds(ways[1])) {
    std::swap(ways[0], ways[1]);
    return ways[0].advance;
  }
  ClusterSlot learnt;
  std::copy(units, units + size, learnt.units.begin());
  learnt.size = size;
  learnt.advance =
      metrics_.horizontalAdvance(QString::fromUtf16(units, static_cast<qsizetype>(size)));
  ways[1] = ways[0];
  ways[0] = learnt;
  return learnt.advance;
}

// Kerning is what remains of the pair's width after both advances: 11.5 for characters of 7 and 6
// gives -1.5. A tab has a fixed advance, so it gets no kerning and never joins.
CharacterAdvances::Pair CharacterAdvances::ShapePair(char32_t left, char32_t right) {
  if (left == U'\t' || right == U'\t') return Pair{};
  const char32_t both[] = {left, right};
  const QString text = QString::fromUcs4(both, 2);
  Pair pair;
  pair.kerning = static_cast<float>(metrics_.horizontalAdvance(text) - Of(left) - Of(right));
  // A pair that shapes as its two advances draws each glyph as it stands; any other is asked
  // what glyphs it takes.
  if (pair.kerning != 0) {
    const auto glyphsOf = [this](const QString& shaped) {
      QTextLayout layout(shaped, font_);
      // Glyph runs can be read only once a line has been laid out.
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      QList<quint32> glyphs;
      for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
      return glyphs;
    };
    pair.joins = glyphsOf(text) !=
                 glyphsOf(QString::fromUcs4(both, 1)) + glyphsOf(QString::fromUcs4(both + 1, 1));
  }
  return pair;
}

// An advance of 7.5 and a kerning of -0.25 give 480 - 16 = 464. One of 7.51 gives 480.64, not
// whole, so kNoStep is stored; as it differs from kUnknownStep, the refusal is remembered too.
std::int32_t CharacterAdvances::LearnStep(char16_t left, char16_t right) {
  const qreal advance = Of(left) * 64;
  const Pair pair = PairOf(left, right);
  const qreal kerning = qreal{pair.kerning} * 64;
  std::int32_t& step = asciiSteps_[left * kAsciiEnd + right];
  const bool whole = advance == std::floor(advance) && kerning == std::floor(kerning) &&
                     std::abs(advance) + std::abs(kerning) < (1 << 24);
  step = whole && !pair.joins ? static_cast<std::int32_t>(advance + kerning) : kNoStep;
  return step;
}

// Overwrites whatever pair held the slot, so the returned reference describes this pair only until
// another one takes its place.
const CharacterAdvances::WideStep& CharacterAdvances::LearnWideStep(WideStepSlot& slot,
                                                                    std::uint32_t key) {
  const auto left = static_cast<char16_t>(key >> 16);
  const auto right = static_cast<char16_t>(key & 0xFFFF);
  const Pair pair = PairOf(left, right);
  const qreal step = (Of(left) + qreal{pair.kerning}) * 64;
  const qreal overhang = Overhang(left) * 64;
  slot.key = key;
  constexpr qreal kLargest = std::numeric_limits<std::int16_t>::max();
  // The limit is 32767 / 64, just under 512 pixels, on either side of zero, which keeps -32768
  // free as the marker. Step and overhang are judged apart: one may be kNoWideStep while the other
  // is usable.
  slot.wide.step = !pair.joins && std::abs(step) <= kLargest && step == std::floor(step)
                       ? static_cast<std::int16_t>(step)
                       : kNoWideStep;
  slot.wide.overhang = overhang <= kLargest && overhang == std::floor(overhang)
                           ? static_cast<std::int16_t>(overhang)
                           : kNoWideStep;
  return slot.wide;
}

// The table has kAsciiEnd entries, so `character` must be below 0x80.
std::int32_t CharacterAdvances::LearnAsciiOverhang(char16_t character) {
  const qreal overhang = Overhang(character) * 64;
  std::int32_t& learnt = asciiOverhangs_[character];
  learnt = overhang == std::floor(overhang) && overhang < (1 << 24)
               ? static_cast<std::int32_t>(overhang)
               : kNoStep;
  return learnt;
}

// A right bearing of -1.25 gives an overhang of 1.25, and a positive one gives 0, which counts as
// learnt. Characters beyond the basic plane do not fit the single QChar measured here and count as
// 0.
qreal CharacterAdvances::LearnOverhang(char32_t character) {
  if (character >= 0x10000) return 0;
  float& overhang = overhangs_[character];
  if (overhang < 0) {
    overhang = static_cast<float>(
        std::max<qreal>(0, -metrics_.rightBearing(QChar(static_cast<char16_t>(character)))));
  }
  return overhang;
}

}  // namespace output_list
