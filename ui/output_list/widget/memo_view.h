// The widget's own state behind TMemo: the editor state with the caret's blink, the mouse's
// selecting and the widget's answers to the state's hooks. Shared by the widget's files only.
#pragma once

#include <QApplication>
#include <QBasicTimer>
#include <QGuiApplication>
#include <QInputMethod>
#include <exception>
#include <utility>

#include "ui/guard/event_guard.h"
#include "ui/output_list/widget/clipboard.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/fallback_reports.h"
#include "ui/output_list/widget/memo.h"
#include "ui/output_list/widget/memo_paint.h"
#include "ui/output_list/widget/mouse_selection.h"

struct TMemo::View : output_list::EditorState {
  View(TMemo& memo, EventGuard& guard, std::uint64_t capacityBytes)
      : EditorState(capacityBytes), memo(memo), guard(guard) {}

  TMemo& memo;
  EventGuard& guard;
  output_list::FallbackReports reports{guard};

  QBasicTimer blinkTimer;
  bool caretOn = true;
  bool mouseSelecting = false;
  output_list::MouseSelection mouseSelection;
  // A press in the selection may start a drag of it, once the pointer moves far enough.
  bool mightStartDrag = false;
  QPointF pressPoint;
  QBasicTimer autoScrollTimer;
  QPointF lastMousePoint;
  // Rows the wheel turned short of a whole one.
  qreal wheelRows = 0;
  // A press soon after a double click, near it, selects the whole line.
  QBasicTimer tripleClickTimer;
  QPointF tripleClickPoint;
  // While a long line is laid out from the view's top after a resize, its own rows are found a
  // slice at a time between events.
  QBasicTimer settleTimer;

  QRect TextArea() const { return output_list::TextArea(memo.rect()); }
  QPointF Origin() const { return TextArea().topLeft(); }

  // Blinking from the start, repainted, reported.
  void CaretChanged() override {
    RestartBlink();
    memo.update();
    if (memo.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (memo.OnCaretMoved) memo.OnCaretMoved();
  }
  void TextChanged(std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) override {
    reports.TextChanged();
    if (memo.OnTextChanged) memo.OnTextChanged(at, removed, inserted);
  }
  void SelectionChosen() override { output_list::OfferPrimarySelection(*this, memo); }
  void ReportLater(std::exception_ptr failure) noexcept override { guard.Post(std::move(failure)); }

  void RestartBlink() {
    caretOn = true;
    const int interval = QApplication::cursorFlashTime() / 2;
    if (memo.hasFocus() && interval > 0) {
      blinkTimer.start(interval, &memo);
    } else {
      blinkTimer.stop();
    }
  }

  std::uint64_t OffsetAtWidgetPoint(QPointF point) {
    return OffsetOf(layout.PositionAt(point - Origin()));
  }

  // Whether `point` is on the selected text itself, not beside a row's end.
  bool OnSelectedText(QPointF point) {
    if (!HasSelection()) return false;
    const QPointF inArea = point - Origin();
    const output_list::TextPosition position = layout.PositionAt(inArea);
    const std::uint64_t offset = OffsetOf(position);
    if (offset < SelectionBegin() || offset > SelectionEnd()) return false;
    const output_list::RowIndex row = layout.RowOf(position);
    return inArea.x() <= layout.Layout(row.line).RowWidth(row.row);
  }

  void DragTo(QPointF point);
};
