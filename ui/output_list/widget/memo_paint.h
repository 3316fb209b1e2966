// The output list's picture: the window background, the thin border, the rows on screen with the
// selection and the composed text, and the caret (or the drop caret while text is dragged over);
// and the text area the border leaves.
#pragma once

#include <QRect>

class QWidget;

namespace output_list {

struct EditorState;

// The margin the toolkit's edit boxes keep between their border and the text, above its first
// row too.
inline constexpr int kTextMargin = 4;

// Where the text goes inside a widget of `bounds` (its own rect): the border and the margin the
// toolkit's edit boxes keep between it and the text are left out.
QRect TextArea(const QRect& bounds);

// Paints `memo` inside `exposed`; the caret shows when `caretOn` (the widget has the focus and
// the blink is on) and the input method does not hide it.
void PaintMemo(QWidget& memo, EditorState& state, bool caretOn, const QRect& exposed);

// What a paint that failed leaves: the background and the border, without the text.
void PaintFallback(QWidget& memo) noexcept;

}  // namespace output_list
