/*
 * Turns a key press into one action on the editor state. Editing and clipboard shortcuts are tried
 * first, then the table of caret motions, and only what matches neither can be typed text.
 * Shortcuts are compared through the toolkit's standard keys, so the bindings are the platform's.
 * A handled event is accepted even when it changed nothing; one that is neither a command nor text
 * is ignored, which lets the toolkit offer it to the parent widget.
 */
#include "ui/output_list/widget/key_handling.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "ui/output_list/widget/clipboard.h"
#include "ui/output_list/widget/editor_state.h"

namespace output_list {
namespace {

// What a key press types: printable text without Ctrl (Ctrl+Alt is AltGr on some keyboards).
bool IsTypedText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
  // Some presses carry a control character as their text, Escape and Tab among them; one such unit
  // rejects the whole text. Halves of a surrogate pair have another category, so characters
  // outside the basic plane pass.
  for (QChar unit : text) {
    if (unit.category() == QChar::Other_Control) return false;
  }
  return true;
}

struct MotionKeys {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Motion motion;
};

// Rows are what wrapping shows and lines are what the store holds, so the toolkit's "line" keys
// map to row motions and its "block" keys to line motions.
constexpr MotionKeys kMotionKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::NextCharacter},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::PreviousCharacter},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Motion::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Motion::PreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::NextRow},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::PreviousRow},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::RowStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::RowEnd},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Motion::LineStart},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Motion::LineEnd},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PreviousPage},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Motion::TextStart},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::TextEnd},
};

}  // namespace

void HandleKey(EditorState& state, const TMemo& memo, QKeyEvent* event) {
  if (event == QKeySequence::Undo) {
    state.Undo();
  } else if (event == QKeySequence::Redo) {
    state.Redo();
  } else if (event == QKeySequence::Cut) {
    CutSelection(state, memo);
  } else if (event == QKeySequence::Copy) {
    CopySelection(state, memo);
  } else if (event == QKeySequence::Paste) {
    Paste(state, memo, QClipboard::Clipboard);
  } else if (event == QKeySequence::SelectAll) {
    // The anchor is put at 0 first, so that extending to the end of the text covers all of it and
    // leaves the caret there.
    state.selection.Collapse(0);
    state.MoveCaret(state.store.Size(), true);
  } else if (event == QKeySequence::Delete) {
    state.DeleteForward(false);
  } else if (event == QKeySequence::DeleteEndOfWord) {
    state.DeleteForward(true);
  } else if (event == QKeySequence::DeleteStartOfWord) {
    state.DeleteBackward(Motion::PreviousWord);
  } else if (event == QKeySequence::Backspace ||
             (event->key() == Qt::Key_Backspace &&
              !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))) {
    // The explicit key test also takes Backspace with Shift or from the keypad; with other
    // modifiers it needs a standard binding.
    state.DeleteBackward(Motion::PreviousCharacter);
  } else if (event == QKeySequence::InsertParagraphSeparator ||
             event == QKeySequence::InsertLineSeparator ||
             ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
              !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))) {
    // A line break is a step of its own: undo takes back the typing after it, then the break.
    state.ReplaceSelection("\n", false);
  } else {
    for (const MotionKeys& keys : kMotionKeys) {
      // Both bindings of an entry run the same motion; the selecting one keeps the anchor where it
      // is.
      if (event == keys.move || event == keys.select) {
        state.Move(keys.motion, event == keys.select);
        event->accept();
        return;
      }
    }
    if (!IsTypedText(event)) {
      event->ignore();
      return;
    }
    // Typing over a selection starts a step of its own, which the typing after it joins, as in
    // the toolkit's edit boxes.
    state.ReplaceSelection(event->text().toStdString(), !state.HasSelection());
  }
  event->accept();
}

}  // namespace output_list
