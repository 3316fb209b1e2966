// The caret's motions: by characters, words, rows, lines and pages, the boundaries searched
// around the caret in a long line, and the word a double click selects.
#include <cmath>

#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo_paint.h"
#include "ui/output_list/widget/word_boundaries.h"

namespace output_list {
namespace {

// Lines longer than this are searched for word and character boundaries near the caret only.
constexpr Column kWholeLineSearched = 1 << 16;
constexpr Column kSearchedAroundCaret = 4096;

}  // namespace

void EditorState::CaretMoved(bool show) {
  pageCaretY = std::numeric_limits<qreal>::quiet_NaN();
  if (show) layout.EnsureVisible(PositionOf(Caret()));
  CaretChanged();
}

void EditorState::MoveCaret(std::uint64_t offset, bool extend) {
  selection.MoveCaret(offset, extend);
  CaretMoved();
  if (extend) SelectionChosen();
}

template <class Accept>
Column EditorState::Boundary(std::uint64_t line, Column column,
                             QTextBoundaryFinder::BoundaryType type, bool forward,
                             Accept&& accept) {
  const Boundaries around = AroundColumn(line, column);
  QTextBoundaryFinder finder(type, around.text);
  finder.setPosition(column - around.offset);
  for (;;) {
    const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (next < 0) return forward ? around.offset + around.text.size() : around.offset;
    if (accept(finder)) return around.offset + next;
  }
}

EditorState::Boundaries EditorState::AroundColumn(std::uint64_t line, Column column) {
  const Column length = LineLength(line);
  const bool whole = length <= kWholeLineSearched;
  const Column from = whole ? 0 : std::max<Column>(0, column - kSearchedAroundCaret);
  const Column to = whole ? length : std::min(length, column + kSearchedAroundCaret);
  LineStretch stretch = Stretch(line, from, to);
  return {std::move(stretch.text), stretch.start};
}

Column EditorState::WordStop(TextPosition position,
                             qsizetype (*stop)(const QString& text, qsizetype column)) {
  const Boundaries around = AroundColumn(position.line, position.column);
  return around.offset + static_cast<Column>(stop(around.text, position.column - around.offset));
}

std::uint64_t EditorState::Moved(std::uint64_t from, Motion motion) {
  const TextPosition position = PositionOf(from);
  const auto anyBoundary = [](const QTextBoundaryFinder&) { return true; };
  switch (motion) {
    case Motion::NextCharacter:
      if (position.column >= LineLength(position.line)) {
        return position.line + 1 < store.LineCount() ? store.LineStart(position.line + 1) : from;
      }
      return OffsetOf({position.line, Boundary(position.line, position.column,
                                               QTextBoundaryFinder::Grapheme, true, anyBoundary)});
    case Motion::PreviousCharacter:
      if (position.column == 0) {
        return position.line > 0 ? store.LineEnd(position.line - 1) : from;
      }
      return OffsetOf({position.line, Boundary(position.line, position.column,
                                               QTextBoundaryFinder::Grapheme, false, anyBoundary)});
    case Motion::NextWord:
      if (position.column >= LineLength(position.line)) return Moved(from, Motion::NextCharacter);
      return OffsetOf({position.line, WordStop(position, NextWordStop)});
    case Motion::PreviousWord:
      if (position.column == 0) return Moved(from, Motion::PreviousCharacter);
      return OffsetOf({position.line, WordStop(position, PreviousWordStop)});
    case Motion::NextRow:
    case Motion::PreviousRow:
    case Motion::NextPage:
    case Motion::PreviousPage: {
      if (std::isnan(preferredX)) preferredX = layout.XOf(position);
      const bool page = motion == Motion::NextPage || motion == Motion::PreviousPage;
      const bool down = motion == Motion::NextRow || motion == Motion::NextPage;
      const std::int64_t rows = page ? layout.WholeRowsShown() : 1;
      const RowIndex row = layout.RowOf(position);
      const RowIndex target = layout.RowsFrom(row, down ? rows : -rows);
      if (target == row) return from;
      return OffsetOf(layout.PositionInRow(target, preferredX));
    }
    case Motion::RowStart: {
      const RowIndex row = layout.RowOf(position);
      return OffsetOf({row.line, layout.Layout(row.line).RowStart(row.row)});
    }
    case Motion::RowEnd: {
      // The row's end; a row broken at a blank ends before it, so that the caret stays there.
      const RowIndex row = layout.RowOf(position);
      LineLayout& rows = layout.Layout(row.line);
      Column end = rows.RowEnd(row.row);
      if (rows.HasRow(row.row + 1) && end > rows.RowStart(row.row)) {
        const LineStretch last = Stretch(row.line, end - 1, end);
        if (!last.text.isEmpty() && last.text.back().isSpace()) --end;
      }
      return OffsetOf({row.line, end});
    }
    case Motion::LineStart:
      return store.LineStart(position.line);
    case Motion::LineEnd:
      return store.LineEnd(position.line);
    case Motion::TextStart:
      return 0;
    case Motion::TextEnd:
      return store.Size();
  }
  return from;
}

void EditorState::Move(Motion motion, bool extend) {
  const bool keepsX = motion == Motion::NextRow || motion == Motion::PreviousRow ||
                      motion == Motion::NextPage || motion == Motion::PreviousPage;
  if (!keepsX) preferredX = std::numeric_limits<qreal>::quiet_NaN();
  if (!extend && HasSelection() &&
      (motion == Motion::NextCharacter || motion == Motion::PreviousCharacter)) {
    // An arrow first takes the selection away, leaving the caret at its edge.
    MoveCaret(motion == Motion::NextCharacter ? SelectionEnd() : SelectionBegin(), false);
    return;
  }
  if (motion == Motion::NextPage || motion == Motion::PreviousPage) {
    return MovePage(motion == Motion::NextPage, extend);
  }
  const std::uint64_t target = Moved(Caret(), motion);
  if (target == Caret() && (motion == Motion::NextRow || motion == Motion::PreviousRow)) {
    // On the last row Shift+Down selects to the end, on the first Shift+Up to the start; without
    // Shift the caret and the selection stay, as in the toolkit's edit boxes.
    if (extend) {
      preferredX = std::numeric_limits<qreal>::quiet_NaN();
      MoveCaret(motion == Motion::NextRow ? store.Size() : 0, true);
    }
    return;
  }
  MoveCaret(target, extend);
}

void EditorState::MovePage(bool down, bool extend) {
  TextPosition position = PositionOf(Caret());
  layout.EnsureVisible(position);
  if (std::isnan(preferredX)) preferredX = layout.XOf(position);
  const qreal rowHeight = layout.RowHeight();
  // Where a row stands on screen as the toolkit's editors count it: the margin above the text
  // shows only while its first row is at the top.
  const auto margin = [&] { return layout.AtTextStart() ? qreal(kTextMargin) : 0; };
  const auto screenRow = [&](RowIndex row) {
    const std::vector<RowIndex> shown = layout.RowsShown();
    return std::int64_t(std::find(shown.begin(), shown.end(), row) - shown.begin());
  };
  const RowIndex from = layout.RowOf(position);
  // Page after page the caret keeps the height it had before the first.
  if (std::isnan(pageCaretY)) pageCaretY = margin() + screenRow(from) * rowHeight;
  const qreal caretY = pageCaretY;
  const RowIndex topBefore = layout.Top();
  RowIndex target;
  if (!layout.ScrollRows(down ? layout.WholeRowsShown() : -layout.WholeRowsShown())) {
    // At either end of the text the caret goes to its last or first row.
    target = layout.RowsFrom(from, down ? layout.WholeRowsShown() : -screenRow(from));
  } else {
    // The first row at (down) or above (up) the caret's height on the new page.
    const qreal rows = (caretY - margin()) / rowHeight;
    const std::int64_t onScreen =
        std::max<std::int64_t>(0, down ? std::int64_t(std::ceil(rows)) : std::int64_t(rows));
    target = layout.RowsFrom(layout.Top(), onScreen);
  }
  if (target == from && layout.Top() == topBefore) return;
  const std::uint64_t offset = OffsetOf(layout.PositionInRow(target, preferredX));
  if (offset != Caret()) {
    selection.MoveCaret(offset, extend);
    CaretMoved(false);
    if (extend) SelectionChosen();
  } else {
    CaretChanged();
  }
  pageCaretY = caretY;
}

std::uint64_t EditorState::PreviousCodePoint(std::uint64_t from) const {
  if (from == 0) return 0;
  const std::uint64_t utf16 = store.Utf16Before(from);
  std::uint64_t before = store.OffsetAtUtf16(utf16 - 1);
  if (before == from) before = from - 1;
  return before;
}

void EditorState::SelectWordAt(std::uint64_t offset) {
  const TextPosition position = PositionOf(offset);
  const Boundaries around = AroundColumn(position.line, position.column);
  const WordRange word = WordAt(around.text, position.column - around.offset);
  selection.Select(OffsetOf({position.line, around.offset + static_cast<Column>(word.begin)}),
                   OffsetOf({position.line, around.offset + static_cast<Column>(word.end)}));
  CaretMoved(false);
  SelectionChosen();
}

}  // namespace output_list
