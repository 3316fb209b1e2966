// One line of the output list wrapped into rows for a width: word wrap at the line-break
// opportunities, a word wider than the row broken anywhere, in time linear in the line's length.
// Each row is shaped and painted by a layout of its own, so no toolkit layout ever sees a long
// line whole.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <map>
#include <memory>
#include <vector>

namespace output_list {

// The advances of characters in one font, learnt once for each character, and the kerning of
// each pair of them, learnt once for each pair. Wrapping sums them; the rows themselves are
// shaped by the toolkit in the same font, kerning included, as its own editors shape them.
class CharacterAdvances {
 public:
  explicit CharacterAdvances(const QFont& font);

  // The font rows are shaped in.
  const QFont& Font() const { return font_; }
  qreal Of(char32_t character);
  // What the font adds to (or takes from) the advance of `left` when `right` follows it.
  qreal Kerning(char32_t left, char32_t right);
  // How far the character's ink reaches past its advance (a negative right bearing): the toolkit
  // keeps it inside the row, so the wrapping counts it for a row's last character.
  qreal Overhang(char32_t character);
  // What a tab is counted as: a whole tab stop, so that a row never grows past its width.
  qreal Tab() const { return tab_; }
  qreal RowHeight() const { return rowHeight_; }

 private:
  QFont font_;
  QFontMetricsF metrics_;
  std::vector<float> basicPlane_;  // negative: not learnt yet
  std::vector<float> overhangs_;   // negative: not learnt yet
  QHash<char32_t, qreal> others_;
  QHash<quint64, qreal> kerning_;
  qreal tab_;
  qreal rowHeight_;
};

// Where the rows of `text` begin when it is wrapped to `width`: the first is 0, every next one
// is a line-break opportunity or, inside a word wider than the row, a grapheme boundary. Blanks
// at the end of a row hang past its width, as in the toolkit's own word wrap.
std::vector<int> WrapRows(const QString& text, CharacterAdvances& advances, qreal width);

// Columns are UTF-16 positions in the line, from 0 to its length.
class LineLayout {
 public:
  // `formats` (in line columns) are drawn with the text: the underline of input-method text.
  LineLayout(QString text, CharacterAdvances& advances, qreal width,
             QList<QTextLayout::FormatRange> formats = {});

  const QString& Text() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  int RowCount() const { return static_cast<int>(rowStarts_.size()); }
  int RowStart(int row) const { return rowStarts_[static_cast<std::size_t>(row)]; }
  // The next row's start, or the line's length for the last row.
  int RowEnd(int row) const;
  // The row a caret at `column` stands in: a column where a row begins belongs to that row.
  int RowOf(int column) const;
  // The last caret position of a row: before the blank it was broken at, or before the last
  // character of a row broken inside a word, so that the caret stays on the row.
  int RowCaretEnd(int row) const;

  // x of a caret at `column` in `row`, from the row's left edge.
  qreal XOf(int row, int column) const;
  // The caret position in `row` nearest to `x`, between RowStart and RowCaretEnd.
  int ColumnAt(int row, qreal x) const;
  // The width of the row's text.
  qreal RowWidth(int row) const;

  // Paints `row` with its top left corner at `position`; `formats` are in line columns.
  void DrawRow(QPainter& painter, QPointF position, int row,
               const QList<QTextLayout::FormatRange>& formats) const;
  void DrawCaret(QPainter& painter, QPointF position, int row, int column, int width) const;

 private:
  QTextLine RowLine(int row) const;

  QString text_;
  QFont font_;
  qreal width_;
  std::vector<int> rowStarts_;
  QList<QTextLayout::FormatRange> formats_;
  // The rows laid out so far; only those shown or asked about are.
  mutable std::map<int, std::unique_ptr<QTextLayout>> rowLayouts_;
};

}  // namespace output_list
