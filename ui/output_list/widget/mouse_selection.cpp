// The mouse in the output list: how a press, a double or triple click and a drag select, and
// the widget's mouse handlers that run them (and start a drag of the selection, and paste the
// primary selection with the middle button).
#include "ui/output_list/widget/mouse_selection.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <algorithm>
#include <limits>

#include "ui/output_list/widget/drag_and_drop.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo_view.h"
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

// The widget's mouse handlers, which select through MouseSelection.

namespace {

// How often a drag beyond the top or bottom edge scrolls by a row.
constexpr int kAutoScrollMilliseconds = 50;

}  // namespace

using output_list::TextPosition;

void TMemo::View::DragTo(QPointF point) {
  lastMousePoint = point;
  const QRect area = TextArea();
  if (point.y() < area.top() || point.y() >= area.bottom()) {
    if (!autoScrollTimer.isActive()) autoScrollTimer.start(kAutoScrollMilliseconds, &memo);
  } else {
    autoScrollTimer.stop();
  }
  const QPointF inside(point.x(), std::clamp<qreal>(point.y(), area.top(), area.bottom()));
  mouseSelection.ExtendTo(*this, OffsetAtWidgetPoint(inside), inside.x() - Origin().x());
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    // A click ends the composing first: the input method commits what it holds.
    if (!view.preedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const std::uint64_t offset = view.OffsetAtWidgetPoint(event->position());
    if (event->button() != Qt::LeftButton) return;
    view.mouseSelecting = true;
    if (view.tripleClickTimer.isActive() &&
        (event->position() - view.tripleClickPoint).manhattanLength() <
            QApplication::startDragDistance()) {
      view.tripleClickTimer.stop();
      view.mouseSelection.TripleClicked(view);
    } else if (event->modifiers() & Qt::ShiftModifier) {
      view.mouseSelection.ExtendTo(view, offset, event->position().x() - view.Origin().x());
    } else if (view.OnSelectedText(event->position())) {
      // The selection stays: this may be the start of a drag of it.
      view.mightStartDrag = true;
      view.pressPoint = event->position();
    } else {
      view.mouseSelection.Pressed(view, offset);
    }
  });
  event->accept();
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    if (!view.mouseSelecting || !(event->buttons() & Qt::LeftButton)) return;
    if (view.mightStartDrag) {
      if ((event->position() - view.pressPoint).manhattanLength() <
          QApplication::startDragDistance()) {
        return;
      }
      view.mightStartDrag = false;
      view.mouseSelecting = false;
      output_list::DragSelection(view, *this);
      return;
    }
    view.DragTo(event->position());
  });
  event->accept();
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    // The middle button pastes the primary selection where it is let go, as the toolkit's own
    // edit boxes do.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      view.selection.Collapse(view.OffsetAtWidgetPoint(event->position()));
      output_list::Paste(view, *this, QClipboard::Selection);
      view.CaretMoved();
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    view.mouseSelecting = false;
    view.autoScrollTimer.stop();
    if (view.mightStartDrag) {
      // A click in the selection that dragged nothing puts the caret there.
      view.mightStartDrag = false;
      view.mouseSelection.Pressed(view, view.OffsetAtWidgetPoint(event->position()));
      return;
    }
    output_list::OfferPrimarySelection(view, *this);
  });
  event->accept();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    if (event->button() != Qt::LeftButton) return;
    view_->mouseSelecting = true;
    view_->mightStartDrag = false;
    view_->mouseSelection.DoubleClicked(*view_, view_->OffsetAtWidgetPoint(event->position()));
    view_->tripleClickPoint = event->position();
    view_->tripleClickTimer.start(QApplication::doubleClickInterval(), this);
  });
  event->accept();
}
