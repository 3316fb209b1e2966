#include "ui/output_list/layout/character_advances.h"

#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <limits>

namespace output_list {

CharacterAdvances::CharacterAdvances(const QFont& font)
    : font_(font),
      metrics_(font_),
      basicPlane_(0x10000, -1.0f),
      asciiPairs_(kAsciiEnd * kAsciiEnd, Pair{std::numeric_limits<float>::quiet_NaN(), false}),
      overhangs_(0x10000, -1.0f),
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
  auto known = others_.constFind(character);
  if (known != others_.constEnd()) return *known;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&character, 1));
  others_.insert(character, advance);
  return advance;
}

CharacterAdvances::Pair CharacterAdvances::LearnPair(char32_t left, char32_t right) {
  Pair* ascii =
      left < kAsciiEnd && right < kAsciiEnd ? &asciiPairs_[left * kAsciiEnd + right] : nullptr;
  if (left == U'\t' || right == U'\t') return ascii ? *ascii = Pair{} : Pair{};
  const quint64 key = (quint64{left} << 32) | right;
  auto known = pairs_.constFind(key);
  if (known != pairs_.constEnd()) return *known;
  const char32_t both[] = {left, right};
  const QString text = QString::fromUcs4(both, 2);
  Pair pair;
  pair.kerning = static_cast<float>(metrics_.horizontalAdvance(text) - Of(left) - Of(right));
  // A pair that shapes as its two advances draws each glyph as it stands; any other is asked
  // what glyphs it takes.
  if (pair.kerning != 0) {
    const auto glyphsOf = [this](const QString& shaped) {
      QTextLayout layout(shaped, font_);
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
  if (ascii) return *ascii = pair;
  pairs_.insert(key, pair);
  return pair;
}

qreal CharacterAdvances::Overhang(char32_t character) {
  if (character >= 0x10000) return 0;
  float& overhang = overhangs_[character];
  if (overhang < 0) {
    overhang = static_cast<float>(
        std::max<qreal>(0, -metrics_.rightBearing(QChar(static_cast<char16_t>(character)))));
  }
  return overhang;
}

}  // namespace output_list
