// The output list's keys: each key press becomes a motion of the caret, an edit, an undo or redo
// step or a clipboard command, as in the toolkit's edit boxes.
#pragma once

class QKeyEvent;
class TMemo;

namespace output_list {

struct EditorState;

// Does what `event` asks of `state`; accepts the event, or ignores it when it is no key of an
// edit box (Tab, say) so that it goes on to the window.
void HandleKey(EditorState& state, const TMemo& memo, QKeyEvent* event);

}  // namespace output_list
