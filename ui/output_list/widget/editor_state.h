// The output list's editor state: the document (text and history) with the layout, the caret
// and the anchor (selection.h), and the group that makes a run of appends one undo step. Its
// parts: the lines as shown with the composed text (shown_text.cpp), the caret's motions
// (caret_motion.cpp), and the edits, each one call of the document (editor_state.cpp). What the
// widget does after a change (repaint, blink, tell listeners) it supplies by overriding the hooks.
#pragma once

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/failures.h"
#include "ui/guard/function_ref.h"
#include "ui/output_list/layout/view_layout.h"
#include "ui/output_list/store/document.h"
#include "ui/output_list/store/text_store.h"
#include "ui/output_list/widget/selection.h"
#include "ui/output_list/widget/text_conversion.h"

namespace output_list {

enum class Motion {
  NextCharacter,
  PreviousCharacter,
  NextWord,
  PreviousWord,
  NextRow,
  PreviousRow,
  RowStart,
  RowEnd,
  LineStart,
  LineEnd,
  NextPage,
  PreviousPage,
  TextStart,
  TextEnd,
};

struct EditorState : LineSource {
  explicit EditorState(std::uint64_t capacityBytes);
  ~EditorState() override;

  // Every edit goes through the document; the rest of the widget reads its text.
  Document document;
  const TextStore& store;
  ViewLayout layout;
  Selection selection{store};
  // Where Up and Down keep the caret, while they move it.
  qreal preferredX = std::numeric_limits<qreal>::quiet_NaN();
  // How far below the top the caret stood before a run of Page Up and Page Down, while it lasts.
  qreal pageCaretY = std::numeric_limits<qreal>::quiet_NaN();

  // Where text dragged over the list would be dropped, while it is: the caret shows there
  // instead, as in the toolkit's edit boxes.
  std::optional<std::uint64_t> dropCaret;

  // The input method's text being composed, shown at the caret but not part of the text.
  QString preedit;
  std::uint64_t preeditLine = 0;
  Column preeditColumn = 0;
  int preeditCursor = 0;
  bool preeditCursorShown = true;
  QList<QTextLayout::FormatRange> preeditFormats;

  // LineSource: the lines as shown, the composed text in its line.
  std::uint64_t LineCount() const override;
  Column LineLength(std::uint64_t line) const override;
  LineStretch Stretch(std::uint64_t line, Column from, Column to) const override;
  // Columns [from, to) of the store's line, widened to whole characters.
  LineStretch StoredStretch(std::uint64_t line, Column from, Column to) const;

  // Columns of the store's line and of the line as shown, which holds the composed text too.
  Column ShownColumn(std::uint64_t line, Column column) const;
  Column StoredColumn(std::uint64_t line, Column column) const;

  TextPosition PositionOf(std::uint64_t offset) const;
  std::uint64_t OffsetOf(TextPosition position) const;

  std::uint64_t Caret() const { return selection.Caret(); }
  std::uint64_t Anchor() const { return selection.Anchor(); }
  std::uint64_t SelectionBegin() const { return selection.Begin(); }
  std::uint64_t SelectionEnd() const { return selection.End(); }
  bool HasSelection() const { return !selection.Empty(); }

  // After anything that moved the caret: shown (unless `show` is false), then CaretChanged.
  void CaretMoved(bool show = true);

  void MoveCaret(std::uint64_t offset, bool extend);

  // Takes [begin, end) out and puts `text` in, as one step of the history; typed text (`typing`)
  // may join the step before. Typing may go on after what was put in, in the same step, unless
  // it ends with a line break or `typingMayFollow` is false. Raises EOutOfMemory with nothing
  // changed when it cannot be done whole.
  void Replace(std::uint64_t begin, std::uint64_t end, std::string_view text, bool typing,
               bool typingMayFollow = true);
  void Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice,
               bool typingMayFollow = true);

  void ReplaceSelection(std::string_view text, bool typing);
  // Tells the layout of what `change` changed: an edit within one line wraps again only around
  // itself.
  void LayoutEdited(const DocumentChange& change);
  // After the document changed: the layout, the widget and the caret follow. Cannot fail.
  void Changed(const DocumentChange& change) noexcept;

  // The appends between the two make one undo step and one change; groups nest. Ending the
  // group cannot fail: its text is stored by then.
  void BeginAppends();
  void EndAppends() noexcept;

  // The text searched for boundaries around `column` of `line`: the whole line, or a stretch
  // around the column of a very long one, so that a key press never costs the whole line.
  struct Boundaries {
    QString text;
    Column offset = 0;  // column of text's start
  };
  Boundaries AroundColumn(std::uint64_t line, Column column);

  // The column where `stop` (a word stop of word_boundaries.h) puts a caret at `position`.
  Column WordStop(TextPosition position, qsizetype (*stop)(const QString& text, qsizetype column));

  std::uint64_t Moved(std::uint64_t from, Motion motion);
  void Move(Motion motion, bool extend);
  // Page Down (`down`) or Page Up: the view moves by the rows that fit whole, the caret keeps its
  // height on screen; at either end the caret goes to the first or last row.
  void MovePage(bool down, bool extend);

  // The previous code point: Backspace takes accents off one at a time, as the toolkit's boxes.
  std::uint64_t PreviousCodePoint(std::uint64_t from) const;

  void DeleteBackward(Motion motion);
  void DeleteForward(bool word);
  // Selects the word at `offset` where it stands: the view does not move to show it, as a double
  // click in the toolkit's edit boxes does not.
  void SelectWordAt(std::uint64_t offset);

  void Undo();
  void Redo();

  // After the text changed at byte offset `at` (`removed` bytes out, `inserted` in): the layout
  // learns of it through `updateLayout` (or forgets every line where that fails), the widget is
  // told, and the caret goes after what came in and is shown. Cannot fail, since the text is
  // stored by then: a line that cannot be laid out now is left to the paint, which falls back
  // and reports it, and a failure of the widget's hooks is reported later.
  void TextEdited(std::uint64_t at, std::uint64_t removed, std::uint64_t inserted,
                  FunctionRef<void()> updateLayout) noexcept;
  // The next or previous boundary of `type` from `column`, stopping where `accept` holds.
  template <class Accept>
  Column Boundary(std::uint64_t line, Column column, QTextBoundaryFinder::BoundaryType type,
                  bool forward, Accept&& accept);

  // Hooks of the widget. After the caret or the selection moved (the caret already shown).
  virtual void CaretChanged() = 0;
  // After every change of the text: at byte offset `at`, `removed` bytes went out and
  // `inserted` bytes came in.
  virtual void TextChanged(std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) = 0;
  // After the user chose a selection (by keys or by a double click), to offer it where the
  // desktop shares selections.
  virtual void SelectionChosen() = 0;
  // Reports `failure` once the toolkit's current handling has returned, for what failed after
  // the text was stored and so must not fail the edit.
  virtual void ReportLater(std::exception_ptr failure) noexcept = 0;
};

}  // namespace output_list
