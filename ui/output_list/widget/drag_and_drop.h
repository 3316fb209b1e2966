// Drag and drop of text, as the toolkit's edit boxes do it: the selection dragged from the list
// (moved within it, or copied with Ctrl; taken out after another program took it as a move),
// and text dropped into it from anywhere, each drop one undo step.
#pragma once

#include <cstdint>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class TMemo;

namespace output_list {

struct EditorState;

// Drags the selection of `memo` until it is dropped somewhere; returns after the drop.
void DragSelection(EditorState& state, TMemo& memo);

void DragEntered(EditorState& state, QDragEnterEvent* event);
// Text dragged over `offset`: the drop caret goes there.
void DraggedOver(EditorState& state, QDragMoveEvent* event, std::uint64_t offset);
void DragLeft(EditorState& state, QDragLeaveEvent* event);
// Moves [begin, end) to `to` as a drop of the list's own selection does: the stretch between
// them and the moved text make one replacement, so that one undo puts both back.
void MoveText(EditorState& state, std::uint64_t begin, std::uint64_t end, std::uint64_t to);
// Drops what `event` carries at `offset`: the caret goes after the dropped text.
void Dropped(EditorState& state, const TMemo& memo, QDropEvent* event, std::uint64_t offset);

}  // namespace output_list
