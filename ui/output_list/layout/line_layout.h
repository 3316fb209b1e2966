// One line of the output list wrapped into rows for a width: word wrap at the line-break
// opportunities, a word wider than the row broken anywhere. The line is read a stretch at a time
// and wrapped only as far as rows are asked for; after an edit only the rows around it are
// wrapped again. Each row is shaped and painted by a layout of its own, so no toolkit layout and
// no string ever holds a long line whole.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ui/output_list/layout/line_source.h"

namespace output_list {

// The advances of characters in one font, learnt once for each character, and the kerning of
// each pair of them, learnt once for each pair. Wrapping sums them; the rows themselves are
// shaped by the toolkit in the same font, kerning included, as its own editors shape them.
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
  // How far the character's ink reaches past its advance (a negative right bearing): the toolkit
  // keeps it inside the row, so the wrapping counts it for a row's last character.
  qreal Overhang(char32_t character);
  // What a tab is counted as: a whole tab stop, so that a row never grows past its width.
  qreal Tab() const { return tab_; }
  qreal RowHeight() const { return rowHeight_; }

 private:
  static constexpr char32_t kAsciiEnd = 0x80;
  qreal Learn(char32_t character);
  Pair LearnPair(char32_t left, char32_t right);

  QFont font_;
  QFontMetricsF metrics_;
  std::vector<float> basicPlane_;  // negative: not learnt yet
  std::vector<Pair> asciiPairs_;   // kerning NaN: not learnt yet
  std::vector<float> overhangs_;   // negative: not learnt yet
  QHash<char32_t, qreal> others_;
  QHash<quint64, Pair> pairs_;
  qreal tab_;
  qreal rowHeight_;
};

// A format drawn over columns [begin, end) of a line, such as the selection.
struct ColumnFormat {
  Column begin = 0;
  Column end = 0;
  QTextCharFormat format;
};

// Rows are numbered from 0 in their line. Rows begin where the toolkit's word wrap begins them:
// the first at 0, every next one at a line-break opportunity or, inside a word wider than the
// row, at a grapheme boundary; blanks at the end of a row hang past its width.
class LineLayout {
 public:
  // Line `line` of `source`, which must outlive the layout, as do `advances`.
  LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
             qreal width);
  ~LineLayout();

  Column Length() const { return length_; }
  // Wraps the whole line.
  std::int64_t RowCount();
  // Whether the line has row `row`, wrapping no further than needed to know.
  bool HasRow(std::int64_t row);
  // The row's first column; the row must exist.
  Column RowStart(std::int64_t row);
  // The next row's start, or the line's length for the last row.
  Column RowEnd(std::int64_t row);
  // The row a caret at `column` stands in: a column where a row begins belongs to that row.
  std::int64_t RowOf(Column column);
  // The last caret position of a row: before the blank it was broken at, or before the last
  // character of a row broken inside a word, so that the caret stays on the row.
  Column RowCaretEnd(std::int64_t row);
  // The row starts found so far, the wrapping of the rest left for when it is asked for.
  const std::vector<Column>& RowStartsFound() const { return rowStarts_; }

  // x of a caret at `column` in `row`, from the row's left edge.
  qreal XOf(std::int64_t row, Column column);
  // The caret position in `row` nearest to `x`, between RowStart and RowCaretEnd.
  Column ColumnAt(std::int64_t row, qreal x);
  // The width of the row's text.
  qreal RowWidth(std::int64_t row);
  // Paints `row` with its top left corner at `position`.
  void DrawRow(QPainter& painter, QPointF position, std::int64_t row,
               const QList<ColumnFormat>& formats);

  // The source's line changed: columns [column, column + removed) became `inserted` columns.
  // The rows before the edit stay, those after it are wrapped again when asked for, and as soon
  // as a row begins where an old one began (moved by the edit) the old rows from there on are
  // taken over.
  void Edited(Column column, Column removed, Column inserted);

 private:
  struct Wrapping;
  struct ShapedRow;
  // Wraps the next stretch of the line.
  void WrapFurther();
  // Whether the rows are known up to `column` (every row that begins before it).
  bool WrappedPast(Column column) const;
  ShapedRow& Shaped(std::int64_t row);

  const LineSource& source_;
  std::uint64_t line_;
  CharacterAdvances& advances_;
  qreal width_;
  Column length_;
  std::vector<Column> rowStarts_;
  std::unique_ptr<Wrapping> wrapping_;
  // The rows shaped so far; only those shown or asked about are.
  std::map<std::int64_t, std::unique_ptr<ShapedRow>> shaped_;
};

}  // namespace output_list
