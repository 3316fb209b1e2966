#include "ui/output_list/widget/drag_and_drop.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

#include "ui/output_list/widget/clipboard.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo.h"

namespace output_list {
namespace {

bool Takes(const QMimeData* data) {
  return data && data->hasText();
}

}  // namespace

void MoveText(EditorState& state, std::uint64_t begin, std::uint64_t end, std::uint64_t to) {
  if (to >= begin && to <= end) {
    // Dropped onto itself: the text stays, the caret goes after it.
    state.MoveCaret(end, false);
    return;
  }
  state.Changed(state.document.Move(begin, end, to));
  // The caret goes after the moved text, which ends the replacement only in a move forward.
  if (to < begin) state.MoveCaret(to + (end - begin), false);
}

void DragSelection(EditorState& state, TMemo& memo) {
  if (!state.HasSelection()) return;
  const std::uint64_t begin = state.SelectionBegin();
  const std::uint64_t end = state.SelectionEnd();
  auto* drag = new QDrag(&memo);
  drag->setMimeData(SelectionMimeData(state, memo));
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // A drop here moved the text itself; a move elsewhere leaves the selection to take out.
  if (action == Qt::MoveAction && drag->target() != &memo && state.SelectionBegin() == begin &&
      state.SelectionEnd() == end) {
    state.ReplaceSelection({}, false);
  }
}

void DragEntered(EditorState&, QDragEnterEvent* event) {
  if (Takes(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void DraggedOver(EditorState& state, QDragMoveEvent* event, std::uint64_t offset) {
  if (Takes(event->mimeData())) {
    state.dropCaret = offset;
    event->acceptProposedAction();
  } else {
    state.dropCaret.reset();
    event->ignore();
  }
}

void DragLeft(EditorState& state, QDragLeaveEvent* event) {
  state.dropCaret.reset();
  event->accept();
}

void Dropped(EditorState& state, const TMemo& memo, QDropEvent* event, std::uint64_t offset) {
  state.dropCaret.reset();
  if (!Takes(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (event->source() == &memo && event->dropAction() == Qt::MoveAction && state.HasSelection()) {
    MoveText(state, state.SelectionBegin(), state.SelectionEnd(), offset);
    return;
  }
  state.MoveCaret(offset, false);
  InsertMimeData(state, memo, event->mimeData());
}

}  // namespace output_list
