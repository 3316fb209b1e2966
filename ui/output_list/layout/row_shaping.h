// Rows of a line shaped by the toolkit as lines of their own: to measure a row whose summed
// advances are too near its width to tell, and to draw a row and find its caret positions.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "ui/output_list/layout/line_source.h"

namespace output_list {

// The toolkit shapes at most this much of a row: a longer one (a run of blanks hanging past the
// edge, a grapheme of many marks) shows its beginning.
inline constexpr Column kShapedColumns = 1 << 14;
// The characters after a row's end that its shaping takes in: what the font joins or kerns the
// last character with.
inline constexpr qsizetype kShapingContext = 8;

// Whether the font's shaping of `unit` may place it right to left, where a position's x no longer
// tells the advances before it.
bool MayRunRightToLeft(char16_t unit);

// Where a row shaped from its start reaches: the x of the positions `end` and `next`, and how far
// the ink of the glyph that the toolkit asks for the row's last grapheme reaches past its advance.
struct RowAdvances {
  qreal end = 0;
  qreal next = 0;
  std::optional<qreal> overhang;  // nothing when no shorter line tells it
};

// `text` laid out as one line of its own, as the toolkit lays out a row.
struct ShapedLine {
  ShapedLine(const QString& text, const QFont& font);
  // The first glyph that the characters [from, to) are drawn with.
  std::optional<quint32> FirstGlyph(qsizetype from, qsizetype to) const;

  QTextLayout layout;
  QTextLine line;
};

// Shapes [begin, contextEnd) of `text` as the toolkit shapes a row that begins at `begin`, and
// gives the x of `end` and `next` from that of `origin` (begin <= origin <= end, begin <= last <=
// end <= next <= contextEnd, the row's last grapheme beginning at `last`, none when last == end);
// nothing for text that may run right to left. `graphemeBefore` gives the grapheme boundary
// before a position.
template <typename GraphemeBefore>
std::optional<RowAdvances> ShapeRow(const QString& text, qsizetype begin, qsizetype origin,
                                    qsizetype last, qsizetype end, qsizetype next,
                                    qsizetype contextEnd, const QFont& font,
                                    const GraphemeBefore& graphemeBefore) {
  QString row = text.mid(begin, contextEnd - begin);
  for (QChar& unit : row) {
    if (MayRunRightToLeft(unit.unicode())) return std::nullopt;
    if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) unit = u' ';
  }
  const ShapedLine shaped(row, font);
  if (!shaped.line.isValid()) return std::nullopt;
  const qreal originX = shaped.line.cursorToX(static_cast<int>(origin - begin));
  RowAdvances advances{shaped.line.cursorToX(static_cast<int>(end - begin)) - originX,
                       shaped.line.cursorToX(static_cast<int>(next - begin)) - originX,
                       std::nullopt};
  if (last == end) return advances;
  // The toolkit lets the ink of the first glyph of the row's last cluster reach past the row's
  // end: the glyph of a ligature when the row ends with one. Its overhang is what a line that
  // ends with that glyph is wider than its advances, found on the shortest tail of the row that
  // the font draws with the same last glyph.
  const std::optional<quint32> glyph = shaped.FirstGlyph(last - begin, end - begin);
  for (qsizetype tail = last; glyph && tail >= begin && end - tail <= kShapingContext;
       tail = tail > begin ? graphemeBefore(tail) : begin - 1) {
    const ShapedLine ending(row.mid(tail - begin, end - tail), font);
    if (!ending.line.isValid() || ending.FirstGlyph(last - tail, end - tail) != glyph) continue;
    advances.overhang = std::max<qreal>(
        0, ending.line.naturalTextWidth() - ending.line.cursorToX(static_cast<int>(end - tail)));
    break;
  }
  return advances;
}

// A row shaped as the toolkit draws it, at most kShapedColumns of it: what the caret positions,
// the x of a column and the painting of the row are asked of.
struct ShapedRow {
  // The row that begins at `start` and holds the rest of `stretch`, which begins at or before
  // `start`, shaped for `width`.
  ShapedRow(const LineStretch& stretch, Column start, const QFont& font, qreal width);

  Column start = 0;
  QString text;
  std::unique_ptr<QTextLayout> layout;
  QTextLine Line() const { return layout->lineAt(0); }
  // A column of the row as a position in the shaped text.
  int PositionOf(Column column, Column rowEnd) const {
    return static_cast<int>(
        std::clamp(column, start, std::min<Column>(rowEnd, start + text.size())) - start);
  }
};

}  // namespace output_list
