// One line of the output list laid out in rows for a width: where its rows begin (LineWrapper),
// and the rows shown or asked about shaped by the toolkit, to draw them and place the caret. The
// line is wrapped only as far as rows are asked for, in stretches of bounded length, and each row
// is shaped by a layout of its own of a bounded part of the row, so no string and no toolkit
// layout here holds a long line whole. The one exception: a word longer than a stretch that
// still fits in a row (marks heaped on one letter) is read in one stretch.
#pragma once

#include <QList>
#include <QPainter>
#include <QTextCharFormat>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "ui/output_list/layout/character_advances.h"
#include "ui/output_list/layout/line_source.h"
#include "ui/output_list/layout/line_wrapper.h"
#include "ui/output_list/layout/row_shaping.h"

namespace output_list {

// A format drawn over columns [begin, end) of a line, such as the selection.
struct ColumnFormat {
  Column begin = 0;
  Column end = 0;
  QTextCharFormat format;
};

// Rows are numbered from 0 in their line, and begin where LineWrapper finds them; in a layout
// made from an anchor, from the anchor's row until it settles.
class LineLayout {
 public:
  // Line `line` of `source`, which must outlive the layout, as do `advances`.
  LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
             qreal width);
  // The same, its rows found from column `anchor` on (a grapheme boundary, where the view's top
  // row began before the width changed) as if a row began there, so that the rows on screen
  // deep in a long line are known at once. Row 0 begins at the anchor; the rows before it are
  // numbered back from it (-1 the nearest) and found only when asked for, the last of them
  // ending at the anchor. Settle makes the rows the line's own.
  LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances, qreal width,
             Column anchor);
  ~LineLayout();

  Column Length() const { return wrapper_.Length(); }
  // Whether rows are still numbered from an anchor.
  bool Anchored() const { return anchor_ != nullptr; }
  // Wraps the line from its start towards the anchor until `deadline`; once it is reached, the
  // rows are the line's own, numbered from 0, and true is given back. An edit settles the layout
  // first.
  bool Settle(std::chrono::steady_clock::time_point deadline);
  // The numbers of the first and the last row: the first is 0 but in an anchored layout, the
  // last wraps the whole line.
  std::int64_t FirstRow();
  std::int64_t LastRow();
  // How many rows the line has; wraps the whole line.
  std::int64_t RowCount() { return LastRow() - FirstRow() + 1; }
  // Whether the line has row `row`, wrapping no further than needed to know.
  bool HasRow(std::int64_t row);
  // Whether the row of a caret at `column` is known, or found by reading at most `columns` more
  // of the line (before an anchor, the rows up to it must be).
  bool RowNear(Column column, Column columns) const;
  // The row's first column; the row must exist.
  Column RowStart(std::int64_t row);
  // The next row's start, or the line's length for the last row.
  Column RowEnd(std::int64_t row);
  // The row a caret at `column` stands in: a column where a row begins belongs to that row.
  std::int64_t RowOf(Column column);
  // The last caret position of a row: before the blank it was broken at, or before the last
  // character of a row broken inside a word, so that the caret stays on the row.
  Column RowCaretEnd(std::int64_t row);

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
  // A line break was put in at `column`: this line keeps its rows before it, and the layout of
  // the next line, given back, takes over those after it as far as they were found.
  std::unique_ptr<LineLayout> SplitAt(Column column);
  // The break at this line's end was taken out, joining the next line, laid out by `next` if it
  // was: the rows of both are kept but those near where they meet.
  void JoinedWith(const LineLayout* next);
  // The line is now line `line` of the source, its text as it was.
  void MovedTo(std::uint64_t line);

  // A long run of ' ' the wrapping has read, and the same told to a layout for another width,
  // which then passes over it by its width without reading it.
  std::optional<LineWrapper::Spaces> SpacesRead() const { return wrapper_.SpacesRead(); }
  void KnowSpaces(LineWrapper::Spaces spaces);

 private:
  ShapedRow& Shaped(std::int64_t row);
  // The wrapper that numbers rows from 0 up.
  LineWrapper& Rows() { return anchor_ ? anchor_->rows : wrapper_; }
  // How many of the line's own rows begin before the anchor.
  std::int64_t RowsBeforeAnchor();

  // Rows found from an anchor on; wrapper_ finds the line's own from its start.
  struct Anchor {
    Column column;
    LineWrapper rows;
  };

  const LineSource& source_;
  std::uint64_t line_;
  CharacterAdvances& advances_;
  qreal width_;
  LineWrapper wrapper_;
  std::unique_ptr<Anchor> anchor_;
  // How many columns Settle reads at a time.
  Column settleColumns_ = 2048;
  // The rows shaped so far; only those shown or asked about are.
  std::map<std::int64_t, std::unique_ptr<ShapedRow>> shaped_;
};

}  // namespace output_list
