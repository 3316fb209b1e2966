/*
 * Keeps the composed text out of the document: an input event first takes the previous composition
 * out of the state and the layout, then applies what is committed, then puts the new composition
 * at the caret. Queries answer from the same state, and the stretch around the caret that they
 * report is also what positions in it, and selections the input method sends back, are counted
 * from. The input method counts UTF-16 units while the store's offsets are bytes, so numbers are
 * converted both ways.
 */
#include "ui/output_list/widget/input_method.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <QWidget>
#include <algorithm>

#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo_paint.h"

namespace output_list {
namespace {

// The input method sees the caret's line, or this many bytes either side of the caret in a longer
// one.
constexpr std::uint64_t kSurroundingBytes = 2048;
// A selection longer than this is not handed to the input method as text.
constexpr std::uint64_t kLargestSelectionReported = 1 << 20;

// The caret's line, or a stretch of kSurroundingBytes either side of the caret in a longer one.
void SurroundingRange(const EditorState& state, std::uint64_t& begin, std::uint64_t& end) {
  const TextStore& store = state.store;
  const std::uint64_t caret = state.Caret();
  const std::uint64_t line = store.LineOf(caret);
  begin = store.LineStart(line);
  end = store.LineEnd(line);
  // Up to 4096 bytes the whole line is given. Beyond that the subtraction must not wrap below
  // zero: for a caret at byte 500 only 500 is taken off, not 2048, and the line's start then
  // bounds the result.
  if (end - begin <= 2 * kSurroundingBytes) return;
  // Offsets inside a character count as its start, so the stretch never splits one.
  begin = store.OffsetAtUtf16(
      store.Utf16Before(std::max(begin, caret - std::min(caret, kSurroundingBytes))));
  end = store.OffsetAtUtf16(store.Utf16Before(std::min(end, caret + kSurroundingBytes)));
}

}  // namespace

void HandleInputMethod(EditorState& state, QInputMethodEvent* event) {
  const TextStore& store = state.store;
  // The composed text goes before anything changes, so that columns are the store's again.
  const Column hadComposed = state.preedit.size();
  state.preedit.clear();
  state.preeditFormats.clear();
  // The layout takes the old composition out as an edit within its line, which needs the length
  // read before the text was cleared.
  if (hadComposed > 0) state.layout.Edited(state.preeditLine, state.preeditColumn, hadComposed, 0);

  // Composing over a selection replaces it, as in the toolkit's edit boxes.
  if (state.HasSelection() && !event->preeditString().isEmpty() &&
      event->commitString().isEmpty() && event->replacementLength() == 0) {
    state.ReplaceSelection({}, true);
  }
  if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
    std::uint64_t begin = state.SelectionBegin();
    std::uint64_t end = state.SelectionEnd();
    // The replacement counts from the caret in UTF-16 units and may start before it, hence the
    // signed arithmetic: with the caret at 10, start -3 and length 3 replace units 7 to 10. Both
    // ends are clamped to the text, and the selection no longer decides what goes out.
    if (event->replacementLength() != 0 || event->replacementStart() != 0) {
      const std::int64_t utf16 = static_cast<std::int64_t>(store.Utf16Before(state.Caret()));
      const std::int64_t total = static_cast<std::int64_t>(store.Counts().utf16);
      const std::int64_t from =
          std::clamp<std::int64_t>(utf16 + event->replacementStart(), 0, total);
      const std::int64_t to =
          std::clamp<std::int64_t>(from + event->replacementLength(), from, total);
      begin = store.OffsetAtUtf16(static_cast<std::uint64_t>(from));
      end = store.OffsetAtUtf16(static_cast<std::uint64_t>(to));
    }
    // A commit is a step of its own, which typed text after it may join, as in the toolkit's
    // editors.
    state.Replace(begin, end, event->commitString().toStdString(), false);
  }

  const QString composed = event->preeditString();
  // Without a cursor attribute the cursor stands after the composed text and is shown; an
  // attribute of length 0 hides it.
  state.preeditCursor = static_cast<int>(composed.size());
  state.preeditCursorShown = true;
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid() && attribute.length > 0) {
        state.preeditFormats.append({attribute.start, attribute.length, format});
      }
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      state.preeditCursor = std::clamp(attribute.start, 0, static_cast<int>(composed.size()));
      state.preeditCursorShown = attribute.length != 0;
    } else if (attribute.type == QInputMethodEvent::Selection && composed.isEmpty()) {
      std::uint64_t begin = 0;
      std::uint64_t end = 0;
      // Taken afresh, since a commit above may have moved the caret. With 100 units before the
      // stretch, start 5 and length 3 select units 105 to 108.
      SurroundingRange(state, begin, end);
      const std::uint64_t base = store.Utf16Before(begin);
      const auto at = [&](std::int64_t column) {
        return store.OffsetAtUtf16(static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(base) + column)));
      };
      state.selection.Select(at(attribute.start), at(attribute.start + attribute.length));
    }
  }
  if (!composed.isEmpty()) {
    const TextPosition position = state.PositionOf(state.SelectionBegin());
    state.selection.Collapse(state.OffsetOf(position));
    // Set after the position was taken, while columns were still the store's, and before the
    // layout is told, because it reads its lines from this state with the composition in them.
    state.preedit = composed;
    state.preeditLine = position.line;
    state.preeditColumn = position.column;
    state.layout.Edited(state.preeditLine, state.preeditColumn, 0, composed.size());
    state.layout.EnsureVisible({state.preeditLine, state.preeditColumn + state.preeditCursor});
  }
  // While composing, the composition's own cursor was already brought into view, so the caret is
  // not shown again here.
  state.CaretMoved(composed.isEmpty());
  event->accept();
}

QVariant InputMethodQuery(EditorState& state, const QWidget& memo, Qt::InputMethodQuery query) {
  const TextStore& store = state.store;
  const auto surrounding = [&](std::uint64_t& begin, std::uint64_t& end) {
    SurroundingRange(state, begin, end);
  };
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  const auto utf16Between = [&](std::uint64_t from, std::uint64_t to) {
    return static_cast<int>(store.Utf16Before(to) - store.Utf16Before(from));
  };
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      return static_cast<int>(memo.inputMethodHints());
    case Qt::ImFont:
      return memo.font();
    case Qt::ImCursorRectangle: {
      TextPosition position = state.PositionOf(state.Caret());
      // With the composition at column 4 and its cursor at 2, the rectangle is that of column 6.
      if (!state.preedit.isEmpty()) position.column = state.preeditColumn + state.preeditCursor;
      const QRectF rect = state.layout.CaretRect(position);
      return rect.isNull() ? QRectF() : rect.translated(TextArea(memo.rect()).topLeft());
    }
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(store.Utf16Before(state.Caret()));
    case Qt::ImCursorPosition:
      surrounding(begin, end);
      return utf16Between(begin, state.Caret());
    case Qt::ImAnchorPosition:
      surrounding(begin, end);
      // An anchor outside the stretch is reported at its nearer edge, so that the position stays
      // within the surrounding text.
      return utf16Between(begin, std::clamp(state.Anchor(), begin, end));
    case Qt::ImSurroundingText:
      surrounding(begin, end);
      return FromUtf8(store.Text(begin, end));
    case Qt::ImTextBeforeCursor:
      surrounding(begin, end);
      return FromUtf8(store.Text(begin, state.Caret()));
    case Qt::ImTextAfterCursor:
      surrounding(begin, end);
      return FromUtf8(store.Text(state.Caret(), end));
    case Qt::ImCurrentSelection:
      if (state.SelectionEnd() - state.SelectionBegin() > kLargestSelectionReported)
        return QString();
      return FromUtf8(store.Text(state.SelectionBegin(), state.SelectionEnd()));
    default:
      // The qualified call skips virtual dispatch, so an override in the widget that calls this
      // function is not entered again.
      return memo.QWidget::inputMethodQuery(query);
  }
}

}  // namespace output_list
