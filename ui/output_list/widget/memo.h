// The output list: a multi-line edit box of our own, built for texts of any size. It consists of
// the document (document.h: the text as pieces and the history of its edits, no Qt), the
// layout of the lines on screen (line_layout.h, view_layout.h) and this widget, whose event
// handlers run in the guard the widget is handed and forward to the editor state (caret,
// selection, edits and undo: editor_state.h), the keys (key_handling.h), the input method
// (input_method.h), the clipboard (clipboard.h) and the paint (memo_paint.h).
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "ui/guard/event_guard.h"
#include "ui/guard/function_ref.h"
#include "ui/output_list/store/text_store.h"

class QMenu;
class QMimeData;

namespace engine {
class SeriesRun;
}

// Multi-line edit box: word wrap at word boundaries, no scroll bars, Enter inserts a line break,
// Tab moves on to the next control, flat with a thin border on the window background colour.
class TMemo : public QWidget {
 public:
  // `bounds` in the parent's pixels; every event handler runs in `guard`, which must outlive the
  // widget; `capacityBytes` bounds the stored text (see TextStore).
  TMemo(QWidget* parent, const QString& name, const QRect& bounds, EventGuard& guard,
        std::uint64_t capacityBytes = UINT64_MAX);
  ~TMemo() override;

  // The append rule of the output list; the caret goes to the end and the end is shown. Once
  // the text is stored the append cannot fail: a line that cannot be laid out is the paint's to
  // fall back from and report.
  void AppendLine(std::string_view line);
  void AppendRun(const std::shared_ptr<const engine::SeriesRun>& run);

  // While one lives, the appends make one undo step and one repaint; groups nest. Its end cannot
  // fail, since the text is stored by then.
  class AppendGroup {
   public:
    explicit AppendGroup(TMemo& memo) : memo_(memo) { memo_.BeginAppends(); }
    ~AppendGroup() { memo_.EndAppends(); }
    AppendGroup(const AppendGroup&) = delete;
    AppendGroup& operator=(const AppendGroup&) = delete;

   private:
    TMemo& memo_;
  };
  // The two ends of a group, for a group that does not follow a scope.
  void BeginAppends();
  void EndAppends() noexcept;

  const output_list::TextStore& Store() const;
  EventGuard& Guard() const;
  // The whole text as the toolkit's string (for small texts: tests, accessibility of a few
  // characters); raises EOutOfMemory beyond the capacity.
  QString toPlainText() const;

  // Caret and selection as byte offsets into the store's text; the anchor is where the
  // selection began, the caret where it ends.
  std::uint64_t CaretOffset() const;
  std::uint64_t AnchorOffset() const;
  void SetSelection(std::uint64_t anchor, std::uint64_t caret);
  bool HasSelection() const { return AnchorOffset() != CaretOffset(); }

  // The first and the last line at least partly on screen.
  std::uint64_t FirstLineShown() const;
  // Whether every line is shown in its own rows: none from an anchor that a resize or a far jump
  // left, whose own rows are still being found between events.
  bool RowsSettled() const;
  std::uint64_t LastLineShown() const;
  // Scrolls as little as puts the row of `offset` whole on screen.
  void ShowOffset(std::uint64_t offset);
  // The character at `offset` in widget pixels (a caret-wide box at a line's end); empty when
  // its row is not on screen.
  QRect CharacterRect(std::uint64_t offset) const;
  // The caret position nearest to `point` (widget pixels), as an offset.
  std::uint64_t OffsetAt(QPoint point) const;
  // The row on screen that holds the character at `offset`, as [first, second) byte offsets; a
  // line's last row ends before its break.
  std::pair<std::uint64_t, std::uint64_t> RowBoundsAt(std::uint64_t offset) const;

  // Replaces [begin, end) by `text` as the user's edit: one undo step, the caret after it.
  void ReplaceRange(std::uint64_t begin, std::uint64_t end, std::string_view text);
  // Moves [begin, end) to `to` as a drop of the list's own selection there does: one undo step,
  // the caret after the moved text.
  void MoveRange(std::uint64_t begin, std::uint64_t end, std::uint64_t to);
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // The clipboard: Copy and Cut raise EOutOfMemory when the selection could not be made text.
  void Copy();
  void Cut();
  void Paste();
  // The selection as the clipboard's data, made text only when someone reads it (as the primary
  // selection offers it); the caller owns it. Read beyond the capacity it gives no text, quietly:
  // the reader is mostly another program, and the user did nothing here.
  QMimeData* SelectionMimeData() const;
  void SelectAll();
  void DeleteSelection();
  // The menu of the right button, built as the toolkit's edit boxes build theirs.
  QMenu* CreateStandardContextMenu();

  // Raised after every change of the text (edits, appends, undo and redo): at byte offset `at`,
  // `removed` bytes went out and `inserted` bytes came in.
  std::function<void(std::uint64_t at, std::uint64_t removed, std::uint64_t inserted)>
      OnTextChanged;
  // Raised after the caret or the selection moved, by an edit or not.
  std::function<void()> OnCaretMoved;

  // What the input method asks about: the caret's line (or a stretch around the caret in a very
  // long one) as the surrounding text, the caret's rectangle, the selection. It must answer at
  // once: on a failure the answer is empty and the failure is reported later, once.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // Runs `work` for a query of the toolkit's that must be answered at once (accessibility):
  // false when it failed, the failure then reported once, as the widget's own queries are.
  bool AnswerQuery(FunctionRef<void()> work) const noexcept;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct View;
  std::unique_ptr<View> view_;
};
