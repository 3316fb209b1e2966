/*
 * Draws the output list in layers, each over the one before. PaintMemo fills the background and
 * border, clips to what lies inside them, then walks the shown rows downwards, drawing text with
 * its selection, then a selected line break, then the caret. PaintFallback repeats just the first
 * layer with a painter of its own, so PaintMemo's must be gone by then: a widget takes one painter
 * at a time. The mouse code maps points through TextArea too, which keeps clicks and drawn text
 * aligned.
 */
#include "ui/output_list/widget/memo_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QWidget>
#include <algorithm>

#include "ui/output_list/widget/editor_state.h"
#include "ui/platform/system_colors.h"

namespace output_list {
namespace {

// The thin border.
constexpr int kBorder = 1;

}  // namespace

QRect TextArea(const QRect& bounds) {
  // 1 + 4 = 5 pixels a side, so a 100 by 50 widget leaves 90 by 40 at (5, 5).
  const int inset = kBorder + kTextMargin;
  return bounds.adjusted(inset, inset, -inset, -inset);
}

namespace {

void PaintFrame(QPainter& painter, const QWidget& memo) {
  painter.fillRect(memo.rect(), SystemColor(TColor::clWindow));
  painter.setPen(SystemColor(TColor::clWindowText));
  // A one-pixel outline reaches one pixel beyond its rectangle's width and height; unshrunk, the
  // right and bottom edges would fall outside the widget.
  painter.drawRect(memo.rect().adjusted(0, 0, -1, -1));
}

}  // namespace

void PaintFallback(QWidget& memo) noexcept {
  try {
    QPainter painter(&memo);
    PaintFrame(painter, memo);
  } catch (...) {
    // Not even the frame could be drawn: the toolkit shows what it had.
  }
}

void PaintMemo(QWidget& memo, EditorState& state, bool caretOn, const QRect& exposed) {
  QPainter painter(&memo);
  const QColor text = SystemColor(TColor::clWindowText);
  PaintFrame(painter, memo);
  // Set after the frame is drawn, so that rows cut off at an edge can't paint over the border.
  painter.setClipRect(memo.rect().adjusted(kBorder, kBorder, -kBorder, -kBorder) & exposed);

  const QPointF origin = TextArea(memo.rect()).topLeft();
  ViewLayout& layout = state.layout;
  const qreal rowHeight = layout.RowHeight();
  const QPalette& palette = memo.palette();
  QTextCharFormat selected;
  selected.setBackground(palette.brush(QPalette::Highlight));
  selected.setForeground(palette.brush(QPalette::HighlightedText));
  TextPosition selectionBegin;
  TextPosition selectionEnd;
  if (state.HasSelection()) {
    selectionBegin = state.PositionOf(state.SelectionBegin());
    selectionEnd = state.PositionOf(state.SelectionEnd());
  }
  bool caretShown = caretOn && (state.preedit.isEmpty() || state.preeditCursorShown);
  TextPosition caretPosition = state.PositionOf(state.Caret());
  if (!state.preedit.isEmpty()) {
    caretPosition.column = state.preeditColumn + state.preeditCursor;
  }
  // While text is dragged over the list, the caret stands where it would be dropped, steady.
  if (state.dropCaret) {
    caretShown = true;
    // An offset beyond the text's end is drawn at the end.
    caretPosition = state.PositionOf(std::min(*state.dropCaret, state.store.Size()));
  }
  const std::optional<RowIndex> caretRow = layout.ShownRowOf(caretPosition);

  qreal y = origin.y();
  for (const RowIndex& row : layout.RowsShown()) {
    const QRectF rowRect(origin.x(), y, layout.Width(), rowHeight);
    if (rowRect.intersects(exposed)) {
      LineLayout& line = layout.Layout(row.line);
      QList<ColumnFormat> formats;
      bool breakSelected = false;
      if (state.HasSelection() && row.line >= selectionBegin.line &&
          row.line <= selectionEnd.line) {
        const Column from = row.line == selectionBegin.line ? selectionBegin.column : 0;
        const Column to = row.line == selectionEnd.line ? selectionEnd.column : line.Length();
        if (to > from) formats.append({from, to, selected});
        // Only a line's last row shows its break, and an empty line inside the selection shows
        // nothing else.
        breakSelected = row.line < selectionEnd.line && !line.HasRow(row.row + 1);
      }
      const QPointF rowOrigin(origin.x(), y);
      line.DrawRow(painter, rowOrigin, row.row, formats);
      if (breakSelected) {
        // The selected break shows as a blank's width after the line's end.
        const qreal x = line.XOf(row.row, line.Length());
        const qreal width = QFontMetricsF(memo.font()).horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(origin.x() + x, y, width, rowHeight),
                         palette.brush(QPalette::Highlight));
      }
      if (caretShown && caretRow && row == *caretRow) {
        const qreal x = line.XOf(row.row, caretPosition.column);
        painter.fillRect(QRectF(origin.x() + x, y, 1, rowHeight), text);
      }
    }
    // Skipped rows count too, or the rows below would move up.
    y += rowHeight;
  }
}

}  // namespace output_list
