#include "ui/output_list/widget/mouse_selection.h"

#include <limits>

#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/word_boundaries.h"

namespace output_list {

void MouseSelection::Pressed(EditorState& state, std::uint64_t offset) {
  unit_ = Unit::Characters;
  state.preferredX = std::numeric_limits<qreal>::quiet_NaN();
  state.selection.Collapse(offset);
  state.CaretMoved();
}

void MouseSelection::DoubleClicked(EditorState& state, std::uint64_t offset) {
  state.SelectWordAt(offset);
  unit_ = Unit::Words;
  begin_ = state.SelectionBegin();
  end_ = state.SelectionEnd();
}

void MouseSelection::TripleClicked(EditorState& state) {
  const TextStore& store = state.store;
  const std::uint64_t line = store.LineOf(state.Caret());
  unit_ = Unit::Lines;
  begin_ = store.LineStart(line);
  end_ = line + 1 < store.LineCount() ? store.LineStart(line + 1) : store.LineEnd(line);
  state.selection.Select(begin_, end_);
  state.CaretMoved();
  state.SelectionChosen();
}

void MouseSelection::ExtendTo(EditorState& state, std::uint64_t offset, qreal pointX) {
  switch (unit_) {
    case Unit::Characters:
      if (offset == state.Caret()) return;
      state.selection.MoveCaret(offset, true);
      state.CaretMoved(false);
      return;
    case Unit::Words:
      return ExtendByWords(state, offset, pointX);
    case Unit::Lines:
      return ExtendByLines(state, offset);
  }
}

void MouseSelection::ExtendByWords(EditorState& state, std::uint64_t offset, qreal pointX) {
  const auto select = [&](std::uint64_t anchor, std::uint64_t caret) {
    if (state.Anchor() == anchor && state.Caret() == caret) return;
    state.selection.Select(anchor, caret);
    state.CaretMoved(false);
  };
  // Inside the word first selected, that word stays.
  if (offset >= begin_ && offset <= end_) return select(begin_, end_);
  const TextPosition position = state.PositionOf(offset);
  const EditorState::Boundaries around = state.AroundColumn(position.line, position.column);
  const qsizetype column = position.column - around.offset;
  const qsizetype start = StartOfWord(around.text, column);
  const qsizetype end = EndOfWord(around.text, start);
  if (end == start) return;
  const TextPosition startPosition{position.line, around.offset + static_cast<int>(start)};
  const TextPosition endPosition{position.line, around.offset + static_cast<int>(end)};
  // Only a word on one row, and only while the pointer is over it.
  const RowIndex row = state.layout.RowOf(startPosition);
  if (!(state.layout.RowOf(endPosition) == row)) return;
  const qreal startX = state.layout.XOf(startPosition);
  const qreal endX = state.layout.Layout(row.line).XOf(row.row, endPosition.column);
  if (pointX < startX || pointX > endX) return;
  // The first word stays selected whichever way the drag goes; the caret takes the nearer edge.
  const bool backwards = offset < end_;
  const TextPosition nearer = pointX - startX < endX - pointX ? startPosition : endPosition;
  select(backwards ? end_ : begin_, state.OffsetOf(nearer));
}

void MouseSelection::ExtendByLines(EditorState& state, std::uint64_t offset) {
  const TextStore& store = state.store;
  std::uint64_t anchor = begin_;
  std::uint64_t caret = end_;
  const std::uint64_t line = store.LineOf(offset);
  if (offset < begin_) {
    anchor = end_;
    caret = store.LineStart(line);
  } else if (offset > end_) {
    caret = line + 1 < store.LineCount() ? store.LineStart(line + 1) : store.LineEnd(line);
  }
  if (state.Anchor() == anchor && state.Caret() == caret) return;
  state.selection.Select(anchor, caret);
  state.CaretMoved(false);
}

}  // namespace output_list
