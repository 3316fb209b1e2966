// The output list and the input method: the text being composed, shown at the caret until it is
// committed, and the answers to what the input method asks (the surrounding text, the caret's
// rectangle, the selection).
#pragma once

#include <QVariant>

class QInputMethodEvent;
class QWidget;

namespace output_list {

struct EditorState;

// Commits what `event` commits and shows what it composes.
void HandleInputMethod(EditorState& state, QInputMethodEvent* event);

// The answer to `query` about `memo`, whose state is `state`.
QVariant InputMethodQuery(EditorState& state, const QWidget& memo, Qt::InputMethodQuery query);

}  // namespace output_list
