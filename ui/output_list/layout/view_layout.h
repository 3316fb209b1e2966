// What the output list shows: the first line on screen and the wrapped row within it, the rows
// laid out from there down to the bottom edge, and the moves of the view and of the caret by
// rows. Nothing here needs the wrapped height of the whole text: only lines near the screen are
// ever laid out, and of a long line only the rows up to those asked about, so a text of any
// length costs the same.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/output_list/layout/line_layout.h"

namespace output_list {

// A caret position: a line and a UTF-16 column in it.
struct TextPosition {
  std::uint64_t line = 0;
  Column column = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// A wrapped row: a line and the row's number within it.
struct RowIndex {
  std::uint64_t line = 0;
  std::int64_t row = 0;
  friend auto operator<=>(const RowIndex&, const RowIndex&) = default;
};

class ViewLayout {
 public:
  explicit ViewLayout(const LineSource& source);

  void SetFont(const QFont& font);
  // The text area's size in pixels; rows are wrapped to its width. The view's top stays at the
  // text it showed; deep in a long line, its rows are found from there at once (an anchored
  // layout), and Settle finds the line's own.
  void SetSize(qreal width, qreal height);
  // Wraps the line laid out from an anchor, if any, until `deadline`; true when no line is.
  bool Settle(std::chrono::steady_clock::time_point deadline);
  qreal Width() const { return width_; }
  qreal Height() const { return height_; }
  qreal RowHeight() const { return advances_->RowHeight(); }

  // Forgets the layouts of lines from `line` on, after an edit there that added or took away
  // line breaks; InvalidateAll after anything that changes every line's wrapping.
  void InvalidateFrom(std::uint64_t line);
  void InvalidateAll();
  // After an edit within line `line` that left every line break as it was: its columns
  // [column, column + removed) became `inserted` columns. Only rows around it are wrapped again.
  void Edited(std::uint64_t line, Column column, Column removed, Column inserted);
  // After a line break was put in line `line` at `column` and nothing else changed (Enter, and
  // the redo of it): the rows of both parts are kept, and the lines after it keep theirs.
  void Split(std::uint64_t line, Column column);
  // After the break at the end of line `line` was taken out and nothing else changed (the undo
  // of Enter, Delete at a line's end): the rows of both lines are kept but those where they meet.
  void Joined(std::uint64_t line);

  LineLayout& Layout(std::uint64_t line);

  RowIndex Top();
  // Whether the view shows the text from its very start.
  bool AtTextStart();
  // The rows at least partly on screen, from the top.
  std::vector<RowIndex> RowsShown();
  // How many rows fit whole on screen; at least one.
  int WholeRowsShown() const;

  // Moves the view by `rows` rows, down for positive counts, no further than the text's start
  // or than where its last row reaches the bottom edge; false when it did not move.
  bool ScrollRows(std::int64_t rows);
  // Scrolls as little as puts the row of `position` whole on screen. Deep in a long line and far
  // from every row found (the end of a long paste, Ctrl+End), its line is laid out from an anchor
  // near it, as after a resize, and Settle finds the line's own rows.
  void EnsureVisible(TextPosition position);
  // Whether a line is laid out from an anchor, which Settle is to make the line's own.
  bool Settled() const { return !anchored_; }

  RowIndex RowOf(TextPosition position);
  // RowOf a position that may be on screen; nothing, without wrapping the rows before the view,
  // for one above it.
  std::optional<RowIndex> ShownRowOf(TextPosition position);
  // The row `rows` rows below (negative: above) `row`, stopping at the text's first and last.
  RowIndex RowsFrom(RowIndex row, std::int64_t rows);
  bool NextRow(RowIndex& row);
  bool PreviousRow(RowIndex& row);

  // x of the caret at `position` in its row.
  qreal XOf(TextPosition position);
  // The caret position in `row` nearest to `x`.
  TextPosition PositionInRow(RowIndex row, qreal x);
  // The caret position nearest to `point` (text-area pixels); points above the first row shown
  // or below the last one give positions in those rows.
  TextPosition PositionAt(QPointF point);
  // The caret's rectangle (one pixel wide) in text-area pixels; empty when its row is not shown.
  QRectF CaretRect(TextPosition position);
  // Top of `row` in text-area pixels when it is on screen.
  bool RowTop(RowIndex row, qreal& y);

 private:
  void Normalize();
  // The layout of the line laid out from an anchor, when it is the top's line.
  LineLayout* AnchoredTop();
  // After the anchored layout of the top's line settled or was dropped: the top's row is the one
  // that holds `column`, where it began.
  void TopAt(Column column);
  // The same after an edit or a join took the top's line from its anchor: deep in a long line
  // whose own rows are not found near `column`, the line is laid out from an anchor there again.
  void TopAtOrAnchor(Column column);
  // Lays the line of `position` out anew, from an anchor near it where it lies deep in the line,
  // when its row is far from every row found; the top is then the row some rows above it.
  void AnchorNear(TextPosition position);
  // Row 0 of a layout made from an anchor, whose line's own rows up to the anchor are far from
  // found: the line is laid out from an anchor further up, and `row` (and the top, if in the
  // line) numbered as its rows number it, so that a row above can be shown at once.
  void AnchorAbove(RowIndex& row);
  // A long line above the top, about to be shown from its last row up, whose rows are far from
  // found there: it is laid out from an anchor near its end, unless another line is.
  void AnchorNearEnd(std::uint64_t line);
  // A layout of `line` made anew, its rows found from a grapheme boundary kAnchorLead columns
  // before `column`, or from the line's start when that is near.
  std::unique_ptr<LineLayout> LaidOutBefore(std::uint64_t line, Column column) const;
  // `layout` in place of the kept layout of `line`, which is then the line laid out from an
  // anchor if `layout` is; another line's anchored layout is dropped.
  void Install(std::uint64_t line, std::unique_ptr<LineLayout> layout);
  // The start of the grapheme that holds `column` of line `line`.
  Column GraphemeStart(std::uint64_t line, Column column) const;
  // The layouts of the lines after `line` move by `lines` (1 or -1).
  void Renumber(std::uint64_t line, int lines);
  void Keep(std::uint64_t line, std::unique_ptr<LineLayout> layout);
  // Forgets the layouts of lines from `line` on, or of `line` alone.
  void DropFrom(std::uint64_t line);
  void DropLine(std::uint64_t line);

  const LineSource& source_;
  std::unique_ptr<CharacterAdvances> advances_;
  qreal width_ = 0;
  qreal height_ = 0;
  RowIndex top_;
  // The line laid out from an anchor, while one is.
  std::optional<std::uint64_t> anchored_;
  // Recently laid-out lines, the most recent first.
  std::list<std::pair<std::uint64_t, std::unique_ptr<LineLayout>>> recent_;
  std::unordered_map<std::uint64_t, decltype(recent_)::iterator> byLine_;
};

}  // namespace output_list
