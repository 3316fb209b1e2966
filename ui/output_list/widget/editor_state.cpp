// The output list's edits as the widget makes them: each one a call of the document, after
// which the layout, the widget's hooks and the caret follow from what it says changed.
#include "ui/output_list/widget/editor_state.h"

namespace output_list {

EditorState::EditorState(std::uint64_t capacityBytes)
    : document(capacityBytes), store(document.Store()), layout(*this) {}

EditorState::~EditorState() = default;

namespace {

EditKind KindOf(bool typing, bool typingMayFollow) {
  if (typing) return EditKind::Typed;
  return typingMayFollow ? EditKind::Pasted : EditKind::Replaced;
}

}  // namespace

void EditorState::Replace(std::uint64_t begin, std::uint64_t end, std::string_view text,
                          bool typing, bool typingMayFollow) {
  Changed(document.Replace(begin, end, text, KindOf(typing, typingMayFollow)));
}

void EditorState::Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice,
                          bool typingMayFollow) {
  Changed(document.Replace(begin, end, slice, KindOf(false, typingMayFollow)));
}

void EditorState::ReplaceSelection(std::string_view text, bool typing) {
  Replace(SelectionBegin(), SelectionEnd(), text, typing);
}

void EditorState::LayoutEdited(const DocumentChange& change) {
  const std::uint64_t line = change.firstLine;
  const std::uint64_t column =
      store.Utf16Before(change.at) - store.Utf16Before(store.LineStart(line));
  // A line break alone put in or taken out (Enter, its undo and redo) keeps the rows of both
  // parts.
  if (change.removed.utf16 == 0 && change.inserted.utf16 == 1 && change.inserted.breaks == 1) {
    layout.Split(line, ShownColumn(line, static_cast<Column>(column)));
    return;
  }
  if (change.removed.utf16 == 1 && change.removed.breaks == 1 && change.inserted.utf16 == 0) {
    layout.Joined(line);
    return;
  }
  if (change.removed.breaks > 0 || change.inserted.breaks > 0) {
    layout.InvalidateFrom(line);
    return;
  }
  layout.Edited(line, ShownColumn(line, static_cast<Column>(column)),
                static_cast<Column>(change.removed.utf16),
                static_cast<Column>(change.inserted.utf16));
}

void EditorState::Changed(const DocumentChange& change) noexcept {
  if (!change.changed) return;
  TextEdited(change.at, change.removedBytes, change.insertedBytes, [&] { LayoutEdited(change); });
}

void EditorState::BeginAppends() {
  document.BeginAppends();
}

void EditorState::EndAppends() noexcept {
  const DocumentChange change = document.EndAppends();
  if (!change.changed) return;
  // The last line before the appends keeps its rows: only a break comes after it.
  TextEdited(change.at, 0, change.insertedBytes, [&] { layout.InvalidateFrom(change.firstLine); });
}

void EditorState::TextEdited(std::uint64_t at, std::uint64_t removed, std::uint64_t inserted,
                             FunctionRef<void()> updateLayout) noexcept {
  try {
    updateLayout();
  } catch (...) {
    layout.InvalidateAll();
  }
  try {
    TextChanged(at, removed, inserted);
  } catch (...) {
    ReportLater(std::current_exception());
  }
  selection.CollapseAfterEdit(at + inserted);
  preferredX = std::numeric_limits<qreal>::quiet_NaN();
  try {
    layout.EnsureVisible(PositionOf(Caret()));
  } catch (...) {
    // The caret stays off screen; the paint falls back from the line and reports it. A line
    // whose rows were being laid out when memory ran short is laid out again.
    layout.InvalidateAll();
  }
  try {
    CaretChanged();
  } catch (...) {
    ReportLater(std::current_exception());
  }
}

void EditorState::DeleteBackward(Motion motion) {
  if (HasSelection()) return ReplaceSelection({}, false);
  const bool character = motion == Motion::PreviousCharacter;
  const std::uint64_t caret = Caret();
  const std::uint64_t from = character ? PreviousCodePoint(caret) : Moved(caret, motion);
  // Backspaces one after the other make one undo step, as typing does; a line break taken out
  // is a step of its own.
  Replace(from, caret, std::string_view(), character && store.LineOf(from) == store.LineOf(caret));
}

void EditorState::DeleteForward(bool word) {
  if (HasSelection()) return ReplaceSelection({}, false);
  // A word goes with the blanks after it, up to where Ctrl+Right would stop.
  const std::uint64_t caret = Caret();
  const std::uint64_t to = Moved(caret, word ? Motion::NextWord : Motion::NextCharacter);
  Replace(caret, to, std::string_view(), !word && store.LineOf(to) == store.LineOf(caret));
}

void EditorState::Undo() {
  Changed(document.Undo());
}

void EditorState::Redo() {
  Changed(document.Redo());
}

}  // namespace output_list
