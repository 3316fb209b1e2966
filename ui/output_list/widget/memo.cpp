#include "ui/output_list/widget/memo.h"

#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/failures.h"
#include "ui/output_list/layout/view_layout.h"
#include "ui/output_list/widget/memo_accessible.h"
#include "ui/platform/system_colors.h"

using output_list::RowIndex;
using output_list::TextPosition;
using output_list::TextSlice;

namespace {

// The thin border, and the margin the toolkit's edit boxes keep between it and the text.
constexpr int kBorder = 1;
constexpr int kMargin = 4;
// How often a drag beyond the top or bottom edge scrolls by a row.
constexpr int kAutoScrollMilliseconds = 50;
// Lines longer than this are searched for word and character boundaries near the caret only.
constexpr int kWholeLineSearched = 1 << 16;
constexpr int kSearchedAroundCaret = 4096;
// The input method sees the caret's line, or this many bytes either side of the caret in a longer
// one.
constexpr std::uint64_t kSurroundingBytes = 2048;
// A selection longer than this is not handed to the input method as text.
constexpr std::uint64_t kLargestSelectionReported = 1 << 20;

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Line breaks as the output list holds them: "\r\n" and "\r" become "\n".
std::string WithLineBreaks(const QString& text) {
  std::string bytes = text.toStdString();
  std::string converted;
  converted.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r') {
      converted += '\n';
      if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    } else {
      converted += bytes[at];
    }
  }
  return converted;
}

// What a key press types: printable text without Ctrl (Ctrl+Alt is AltGr on some keyboards).
bool IsTypedText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
  for (QChar unit : text) {
    if (unit.category() == QChar::Other_Control) return false;
  }
  return true;
}

// The clipboard's text of a copy: the slice taken when the user copied, made into text only when
// someone reads it. The memo it came from pastes the slice itself.
class SliceMimeData : public QMimeData {
 public:
  SliceMimeData(TextSlice slice, const TMemo* origin)
      : slice_(std::move(slice)), origin_(origin), guard_(&origin->Guard()) {}

  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

  // Whether this copy was taken from `memo`, which still exists (a slice shares its store's
  // memory and its capacity).
  bool CameFrom(const TMemo* memo) const { return origin_ && origin_ == memo; }
  const TextSlice& Slice() const { return slice_; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    if (mimeType != QLatin1String("text/plain")) return {};
    // The toolkit reads this from deep inside its own frames, for another program too: the
    // reader gets no text, and the user learns why from the error box once the toolkit is done.
    try {
      return FromUtf8(slice_.Text());
    } catch (...) {
      ReportLater();
      return {};
    }
  }

 private:
  void ReportLater() const noexcept {
    try {
      guard_->Post(std::make_exception_ptr(engine::EOutOfMemory()));
    } catch (...) {
      // Not even the report could be made: the reader has no text, as before.
    }
  }

  TextSlice slice_;
  QPointer<const QObject> origin_;
  EventGuard* guard_;
};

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

struct MotionKeys {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Motion motion;
};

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

struct TMemo::View : output_list::LineSource {
  View(TMemo& memo, EventGuard& guard, std::uint64_t capacityBytes)
      : memo(memo), guard(guard), store(capacityBytes), layout(*this) {}

  TMemo& memo;
  EventGuard& guard;
  output_list::TextStore store;
  output_list::EditHistory history;
  output_list::ViewLayout layout;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  // Where Up and Down keep the caret, while they move it.
  qreal preferredX = std::numeric_limits<qreal>::quiet_NaN();

  int appendDepth = 0;
  std::uint64_t appendStart = 0;
  std::uint64_t appendFirstLine = 0;

  // The input method's text being composed, shown at the caret but not part of the text.
  QString preedit;
  std::uint64_t preeditLine = 0;
  int preeditColumn = 0;
  int preeditCursor = 0;
  bool preeditCursorShown = true;
  QList<QTextLayout::FormatRange> preeditFormats;

  QBasicTimer blinkTimer;
  bool caretOn = true;
  bool mouseSelecting = false;
  QBasicTimer autoScrollTimer;
  QPointF lastMousePoint;
  int wheelRemainder = 0;
  // A press soon after a double click, near it, selects the whole line.
  QBasicTimer tripleClickTimer;
  QPointF tripleClickPoint;

  // LineSource
  std::uint64_t LineCount() const override { return store.LineCount(); }
  QString LineText(std::uint64_t line, QList<QTextLayout::FormatRange>& formats) const override {
    QString text = FromUtf8(store.Line(line));
    if (!preedit.isEmpty() && line == preeditLine) {
      text.insert(preeditColumn, preedit);
      for (QTextLayout::FormatRange format : preeditFormats) {
        format.start += preeditColumn;
        formats.append(format);
      }
    }
    return text;
  }

  QRect TextArea() const {
    const int inset = kBorder + kMargin;
    return memo.rect().adjusted(inset, inset, -inset, -inset);
  }
  QPointF Origin() const { return TextArea().topLeft(); }

  // Columns of the store's line and of the line as shown, which holds the composed text too.
  int ShownColumn(std::uint64_t line, int column) const {
    if (preedit.isEmpty() || line != preeditLine || column < preeditColumn) return column;
    return column + static_cast<int>(preedit.size());
  }
  int StoredColumn(std::uint64_t line, int column) const {
    if (preedit.isEmpty() || line != preeditLine || column <= preeditColumn) return column;
    return std::max(preeditColumn, column - static_cast<int>(preedit.size()));
  }

  TextPosition PositionOf(std::uint64_t offset) const {
    offset = std::min(offset, store.Size());
    const std::uint64_t line = store.LineOf(offset);
    const std::uint64_t column =
        store.Utf16Before(offset) - store.Utf16Before(store.LineStart(line));
    return {line, ShownColumn(line, static_cast<int>(column))};
  }
  std::uint64_t OffsetOf(TextPosition position) const {
    const int column = StoredColumn(position.line, position.column);
    const std::uint64_t start = store.LineStart(position.line);
    return std::min(
        store.LineEnd(position.line),
        store.OffsetAtUtf16(store.Utf16Before(start) + static_cast<std::uint64_t>(column)));
  }

  std::uint64_t SelectionBegin() const { return std::min(caret, anchor); }
  std::uint64_t SelectionEnd() const { return std::max(caret, anchor); }
  bool HasSelection() const { return caret != anchor; }

  // After anything that moved the caret: shown, blinking from the start, reported.
  void CaretMoved(bool show = true) {
    if (show) layout.EnsureVisible(PositionOf(caret));
    RestartBlink();
    memo.update();
    if (memo.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (memo.OnCaretMoved) memo.OnCaretMoved();
  }

  void RestartBlink() {
    caretOn = true;
    const int interval = QApplication::cursorFlashTime() / 2;
    if (memo.hasFocus() && interval > 0) {
      blinkTimer.start(interval, &memo);
    } else {
      blinkTimer.stop();
    }
  }

  void MoveCaret(std::uint64_t offset, bool extend) {
    caret = std::min(offset, store.Size());
    if (!extend) anchor = caret;
    history.CloseStep();
    CaretMoved();
    if (extend) OfferPrimarySelection();
  }

  // Takes [begin, end) out and puts `text` in, as one step of the history.
  void Replace(std::uint64_t begin, std::uint64_t end, std::string_view text, bool typing) {
    ReplaceBy(
        begin, end, text.size(), [&](std::uint64_t at) { store.Insert(at, text); }, typing);
  }
  void Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice) {
    ReplaceBy(
        begin, end, slice.Size(), [&](std::uint64_t at) { store.Insert(at, slice); }, false);
  }

  // Takes [begin, end) out and lets `insert` put `size` bytes in at a position.
  template <class Insert>
  void ReplaceBy(std::uint64_t begin, std::uint64_t end, std::uint64_t size, Insert&& insert,
                 bool typing) {
    begin = std::min(begin, store.Size());
    end = std::clamp(end, begin, store.Size());
    if (begin == end && size == 0) return;
    // Inserting first leaves the text as it was when there is no room for the new bytes.
    if (size > 0) insert(end);
    TextSlice removed;
    if (end > begin) {
      try {
        removed = store.Cut(begin, end);
      } catch (...) {
        if (size > 0) store.Cut(end, end + size);
        throw;
      }
    }
    history.Record(begin, std::move(removed), size, typing);
    if (!typing) history.CloseStep();
    layout.InvalidateFrom(store.LineOf(begin));
    if (memo.OnTextChanged) memo.OnTextChanged(begin, end - begin, size);
    caret = anchor = begin + size;
    preferredX = std::numeric_limits<qreal>::quiet_NaN();
    CaretMoved();
  }

  void ReplaceSelection(std::string_view text, bool typing) {
    Replace(SelectionBegin(), SelectionEnd(), text, typing);
  }

  // Appends by `append`, giving the history's oldest steps back while there is no room.
  template <class Append>
  void AppendWithRoom(Append&& append) {
    for (;;) {
      try {
        append();
        return;
      } catch (const engine::EOutOfMemory&) {
        if (!history.DropOldest()) throw;
      }
    }
  }

  void BeginAppends() {
    if (appendDepth++ > 0) return;
    appendStart = store.Size();
    appendFirstLine = store.LineCount() - 1;
    history.CloseStep();
  }

  void EndAppends() {
    if (appendDepth == 0 || --appendDepth > 0) return;
    const std::uint64_t end = store.Size();
    if (end == appendStart) return;
    history.Record(appendStart, TextSlice(), end - appendStart, false);
    history.CloseStep();
    layout.InvalidateFrom(appendFirstLine);
    if (memo.OnTextChanged) memo.OnTextChanged(appendStart, 0, end - appendStart);
    caret = anchor = end;
    preferredX = std::numeric_limits<qreal>::quiet_NaN();
    CaretMoved();
  }

  // The text searched for boundaries around `column` of `line`: the whole line, or a stretch
  // around the column of a very long one, so that a key press never costs the whole line.
  struct Boundaries {
    QString text;
    int offset = 0;  // column of text's start
  };
  Boundaries AroundColumn(std::uint64_t line, int column) {
    const QString& text = layout.Layout(line).Text();
    if (text.size() <= kWholeLineSearched) return {text, 0};
    const int from = std::max(0, column - kSearchedAroundCaret);
    return {text.mid(from, 2 * kSearchedAroundCaret), from};
  }

  // The next or previous boundary of `type` from `column`, stopping where `accept` holds.
  template <class Accept>
  int Boundary(std::uint64_t line, int column, QTextBoundaryFinder::BoundaryType type, bool forward,
               Accept&& accept) {
    const Boundaries around = AroundColumn(line, column);
    QTextBoundaryFinder finder(type, around.text);
    finder.setPosition(column - around.offset);
    for (;;) {
      const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
      if (next < 0)
        return forward ? around.offset + static_cast<int>(around.text.size()) : around.offset;
      if (accept(finder)) return around.offset + static_cast<int>(next);
    }
  }

  int LineLength(std::uint64_t line) { return layout.Layout(line).Length(); }

  std::uint64_t Moved(std::uint64_t from, Motion motion) {
    const TextPosition position = PositionOf(from);
    const auto anyBoundary = [](const QTextBoundaryFinder&) { return true; };
    const auto wordStart = [](const QTextBoundaryFinder& finder) {
      return bool(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    };
    switch (motion) {
      case Motion::NextCharacter:
        if (position.column >= LineLength(position.line)) {
          return position.line + 1 < store.LineCount() ? store.LineStart(position.line + 1) : from;
        }
        return OffsetOf(
            {position.line, Boundary(position.line, position.column, QTextBoundaryFinder::Grapheme,
                                     true, anyBoundary)});
      case Motion::PreviousCharacter:
        if (position.column == 0) {
          return position.line > 0 ? store.LineEnd(position.line - 1) : from;
        }
        return OffsetOf(
            {position.line, Boundary(position.line, position.column, QTextBoundaryFinder::Grapheme,
                                     false, anyBoundary)});
      case Motion::NextWord:
        if (position.column >= LineLength(position.line)) return Moved(from, Motion::NextCharacter);
        return OffsetOf({position.line, Boundary(position.line, position.column,
                                                 QTextBoundaryFinder::Word, true, wordStart)});
      case Motion::PreviousWord:
        if (position.column == 0) return Moved(from, Motion::PreviousCharacter);
        return OffsetOf({position.line, Boundary(position.line, position.column,
                                                 QTextBoundaryFinder::Word, false, wordStart)});
      case Motion::NextRow:
      case Motion::PreviousRow:
      case Motion::NextPage:
      case Motion::PreviousPage: {
        if (std::isnan(preferredX)) preferredX = layout.XOf(position);
        const bool page = motion == Motion::NextPage || motion == Motion::PreviousPage;
        const bool down = motion == Motion::NextRow || motion == Motion::NextPage;
        const std::int64_t rows = page ? layout.WholeRowsShown() : 1;
        const RowIndex row = layout.RowOf(position);
        const RowIndex target = layout.RowsFrom(row, down ? rows : -rows);
        if (page) layout.ScrollRows(down ? rows : -rows);
        if (target == row) return from;
        return OffsetOf(layout.PositionInRow(target, preferredX));
      }
      case Motion::RowStart: {
        const RowIndex row = layout.RowOf(position);
        return OffsetOf({row.line, layout.Layout(row.line).RowStart(row.row)});
      }
      case Motion::RowEnd: {
        const RowIndex row = layout.RowOf(position);
        return OffsetOf({row.line, layout.Layout(row.line).RowCaretEnd(row.row)});
      }
      case Motion::LineStart:
        return store.LineStart(position.line);
      case Motion::LineEnd:
        return store.LineEnd(position.line);
      case Motion::TextStart:
        return 0;
      case Motion::TextEnd:
        return store.Size();
    }
    return from;
  }

  void Move(Motion motion, bool extend) {
    const bool keepsX = motion == Motion::NextRow || motion == Motion::PreviousRow ||
                        motion == Motion::NextPage || motion == Motion::PreviousPage;
    if (!keepsX) preferredX = std::numeric_limits<qreal>::quiet_NaN();
    if (!extend && HasSelection() &&
        (motion == Motion::NextCharacter || motion == Motion::PreviousCharacter)) {
      // An arrow first takes the selection away, leaving the caret at its edge.
      MoveCaret(motion == Motion::NextCharacter ? SelectionEnd() : SelectionBegin(), false);
      return;
    }
    MoveCaret(Moved(caret, motion), extend);
  }

  // The previous code point: Backspace takes accents off one at a time, as the toolkit's boxes.
  std::uint64_t PreviousCodePoint(std::uint64_t from) const {
    if (from == 0) return 0;
    const std::uint64_t utf16 = store.Utf16Before(from);
    std::uint64_t before = store.OffsetAtUtf16(utf16 - 1);
    if (before == from) before = from - 1;
    return before;
  }

  void DeleteBackward(Motion motion) {
    if (HasSelection()) return ReplaceSelection({}, false);
    const bool character = motion == Motion::PreviousCharacter;
    const std::uint64_t from = character ? PreviousCodePoint(caret) : Moved(caret, motion);
    // Backspaces one after the other make one undo step, as typing does.
    Replace(from, caret, {}, character);
  }

  void DeleteForward(bool word) {
    if (HasSelection()) return ReplaceSelection({}, false);
    std::uint64_t to = caret;
    if (word) {
      const TextPosition position = PositionOf(caret);
      if (position.column >= LineLength(position.line)) {
        to = Moved(caret, Motion::NextCharacter);
      } else {
        to = OffsetOf(
            {position.line, Boundary(position.line, position.column, QTextBoundaryFinder::Word,
                                     true, [](const QTextBoundaryFinder& finder) {
                                       return bool(finder.boundaryReasons() &
                                                   QTextBoundaryFinder::EndOfItem);
                                     })});
      }
    } else {
      to = Moved(caret, Motion::NextCharacter);
    }
    Replace(caret, to, {}, !word);
  }

  void SelectWordAt(std::uint64_t offset) {
    const TextPosition position = PositionOf(offset);
    const Boundaries around = AroundColumn(position.line, position.column);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, around.text);
    const int column = position.column - around.offset;
    finder.setPosition(column);
    int begin = column;
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
      const qsizetype previous = finder.toPreviousBoundary();
      begin = previous < 0 ? 0 : static_cast<int>(previous);
    }
    finder.setPosition(begin);
    const qsizetype next = finder.toNextBoundary();
    const int end = next < 0 ? static_cast<int>(around.text.size()) : static_cast<int>(next);
    anchor = OffsetOf({position.line, around.offset + begin});
    caret = OffsetOf({position.line, around.offset + end});
    history.CloseStep();
    CaretMoved();
    OfferPrimarySelection();
  }

  // The selection as a slice, checked to fit the capacity when it must be made text.
  TextSlice SelectionSlice() const {
    const std::uint64_t size = SelectionEnd() - SelectionBegin();
    const std::uint64_t capacity = store.Capacity();
    const std::uint64_t left = capacity - std::min(capacity, store.StoredBytes());
    // Made text it takes its bytes once more and their UTF-16 form, at most twice as many.
    if (size > left / 3) throw engine::EOutOfMemory();
    return store.Copy(SelectionBegin(), SelectionEnd());
  }

  void Copy() {
    if (!HasSelection()) return;
    QGuiApplication::clipboard()->setMimeData(new SliceMimeData(SelectionSlice(), &memo));
  }

  // On X11 a selection is offered to other programs at once, as the toolkit's edit boxes do.
  void OfferPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !HasSelection()) return;
    clipboard->setMimeData(SelectionMimeData(), QClipboard::Selection);
  }

  // The selection as data for the clipboard, made text only when read.
  QMimeData* SelectionMimeData() const {
    return new SliceMimeData(store.Copy(SelectionBegin(), SelectionEnd()), &memo);
  }

  void Paste(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A copy of this list, as it was taken, goes back in as its slice: however large, no bytes
    // are made of it.
    if (const auto* ours = dynamic_cast<const SliceMimeData*>(clipboard->mimeData(mode));
        ours && ours->CameFrom(&memo)) {
      if (!ours->Slice().Empty()) Replace(SelectionBegin(), SelectionEnd(), ours->Slice());
      return;
    }
    const QString text = clipboard->text(mode);
    if (text.isEmpty()) return;
    ReplaceSelection(WithLineBreaks(text), false);
  }

  void Undo() {
    if (!history.CanUndo()) return;
    const std::uint64_t before = store.Size();
    AfterHistory(before, history.Undo(store));
  }
  void Redo() {
    if (!history.CanRedo()) return;
    const std::uint64_t before = store.Size();
    AfterHistory(before, history.Redo(store));
  }
  void AfterHistory(std::uint64_t sizeBefore, const output_list::EditedRange& range) {
    layout.InvalidateFrom(store.LineOf(std::min(range.begin, store.Size())));
    if (memo.OnTextChanged) {
      // What went out is what came in and the difference in size.
      const std::uint64_t inserted = range.end - range.begin;
      memo.OnTextChanged(range.begin, sizeBefore + inserted - store.Size(), inserted);
    }
    caret = anchor = std::min(range.end, store.Size());
    preferredX = std::numeric_limits<qreal>::quiet_NaN();
    CaretMoved();
  }

  std::uint64_t OffsetAtWidgetPoint(QPointF point) {
    return OffsetOf(layout.PositionAt(point - Origin()));
  }

  void HandleKey(QKeyEvent* event);
  void Paint(QPaintEvent* event);
  void HandleInputMethod(QInputMethodEvent* event);
  QVariant InputMethodQuery(Qt::InputMethodQuery query);
  void SurroundingRange(std::uint64_t& begin, std::uint64_t& end) const;
  void DragTo(QPointF point);
};

void TMemo::View::HandleKey(QKeyEvent* event) {
  if (event == QKeySequence::Undo) {
    Undo();
  } else if (event == QKeySequence::Redo) {
    Redo();
  } else if (event == QKeySequence::Cut) {
    if (HasSelection()) {
      Copy();
      ReplaceSelection({}, false);
    }
  } else if (event == QKeySequence::Copy) {
    Copy();
  } else if (event == QKeySequence::Paste) {
    Paste(QClipboard::Clipboard);
  } else if (event == QKeySequence::SelectAll) {
    anchor = 0;
    MoveCaret(store.Size(), true);
  } else if (event == QKeySequence::Delete) {
    DeleteForward(false);
  } else if (event == QKeySequence::DeleteEndOfWord) {
    DeleteForward(true);
  } else if (event == QKeySequence::DeleteStartOfWord) {
    DeleteBackward(Motion::PreviousWord);
  } else if (event == QKeySequence::Backspace ||
             (event->key() == Qt::Key_Backspace &&
              !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))) {
    DeleteBackward(Motion::PreviousCharacter);
  } else if (event == QKeySequence::InsertParagraphSeparator ||
             event == QKeySequence::InsertLineSeparator ||
             ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
              !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))) {
    ReplaceSelection("\n", true);
  } else {
    for (const MotionKeys& keys : kMotionKeys) {
      if (event == keys.move || event == keys.select) {
        Move(keys.motion, event == keys.select);
        event->accept();
        return;
      }
    }
    if (!IsTypedText(event)) {
      event->ignore();
      return;
    }
    ReplaceSelection(event->text().toStdString(), true);
  }
  event->accept();
}

void TMemo::View::Paint(QPaintEvent* event) {
  QPainter painter(&memo);
  const QColor text = SystemColor(TColor::clWindowText);
  painter.fillRect(memo.rect(), SystemColor(TColor::clWindow));
  painter.setPen(text);
  painter.drawRect(memo.rect().adjusted(0, 0, -1, -1));
  painter.setClipRect(memo.rect().adjusted(kBorder, kBorder, -kBorder, -kBorder) & event->rect());

  const QPointF origin = Origin();
  const qreal rowHeight = layout.RowHeight();
  const QPalette& palette = memo.palette();
  QTextCharFormat selected;
  selected.setBackground(palette.brush(QPalette::Highlight));
  selected.setForeground(palette.brush(QPalette::HighlightedText));
  TextPosition selectionBegin;
  TextPosition selectionEnd;
  if (HasSelection()) {
    selectionBegin = PositionOf(SelectionBegin());
    selectionEnd = PositionOf(SelectionEnd());
  }
  const bool caretShown = memo.hasFocus() && caretOn && (preedit.isEmpty() || preeditCursorShown);
  TextPosition caretPosition = PositionOf(caret);
  if (!preedit.isEmpty()) caretPosition.column = preeditColumn + preeditCursor;
  const RowIndex caretRow = layout.RowOf(caretPosition);

  qreal y = origin.y();
  for (const RowIndex& row : layout.RowsShown()) {
    const QRectF rowRect(origin.x(), y, layout.Width(), rowHeight);
    if (rowRect.intersects(event->rect())) {
      const output_list::LineLayout& line = layout.Layout(row.line);
      QList<QTextLayout::FormatRange> formats;
      bool breakSelected = false;
      if (HasSelection() && row.line >= selectionBegin.line && row.line <= selectionEnd.line) {
        const int from = row.line == selectionBegin.line ? selectionBegin.column : 0;
        const int to = row.line == selectionEnd.line ? selectionEnd.column : line.Length();
        if (to > from) formats.append({from, to - from, selected});
        breakSelected = row.line < selectionEnd.line && row.row + 1 == line.RowCount();
      }
      const QPointF rowOrigin(origin.x(), y);
      line.DrawRow(painter, rowOrigin, row.row, formats);
      if (breakSelected) {
        // The selected break shows as a blank's width after the line's end.
        const qreal x = line.XOf(row.row, line.Length());
        const qreal width = QFontMetricsF(memo.font()).horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(origin.x() + x, y, width, rowHeight),
                         palette.brush(QPalette::Highlight));
      }
      if (caretShown && row == caretRow) {
        const qreal x = line.XOf(row.row, caretPosition.column);
        painter.fillRect(QRectF(origin.x() + x, y, 1, rowHeight), text);
      }
    }
    y += rowHeight;
  }
}

void TMemo::View::SurroundingRange(std::uint64_t& begin, std::uint64_t& end) const {
  const std::uint64_t line = store.LineOf(caret);
  begin = store.LineStart(line);
  end = store.LineEnd(line);
  if (end - begin <= 2 * kSurroundingBytes) return;
  // Offsets inside a character count as its start, so the stretch never splits one.
  begin = store.OffsetAtUtf16(
      store.Utf16Before(std::max(begin, caret - std::min(caret, kSurroundingBytes))));
  end = store.OffsetAtUtf16(store.Utf16Before(std::min(end, caret + kSurroundingBytes)));
}

void TMemo::View::HandleInputMethod(QInputMethodEvent* event) {
  // The composed text goes before anything changes, so that columns are the store's again.
  const bool hadPreedit = !preedit.isEmpty();
  preedit.clear();
  preeditFormats.clear();
  if (hadPreedit) layout.InvalidateFrom(preeditLine);

  // Composing over a selection replaces it, as in the toolkit's edit boxes.
  if (HasSelection() && !event->preeditString().isEmpty() && event->commitString().isEmpty() &&
      event->replacementLength() == 0) {
    ReplaceSelection({}, true);
  }
  if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
    std::uint64_t begin = SelectionBegin();
    std::uint64_t end = SelectionEnd();
    if (event->replacementLength() != 0 || event->replacementStart() != 0) {
      const std::int64_t utf16 = static_cast<std::int64_t>(store.Utf16Before(caret));
      const std::int64_t total = static_cast<std::int64_t>(store.Counts().utf16);
      const std::int64_t from =
          std::clamp<std::int64_t>(utf16 + event->replacementStart(), 0, total);
      const std::int64_t to =
          std::clamp<std::int64_t>(from + event->replacementLength(), from, total);
      begin = store.OffsetAtUtf16(static_cast<std::uint64_t>(from));
      end = store.OffsetAtUtf16(static_cast<std::uint64_t>(to));
    }
    Replace(begin, end, event->commitString().toStdString(), true);
  }

  const QString composed = event->preeditString();
  preeditCursor = static_cast<int>(composed.size());
  preeditCursorShown = true;
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid() && attribute.length > 0) {
        preeditFormats.append({attribute.start, attribute.length, format});
      }
    } else if (attribute.type == QInputMethodEvent::Cursor) {
      preeditCursor = std::clamp(attribute.start, 0, static_cast<int>(composed.size()));
      preeditCursorShown = attribute.length != 0;
    } else if (attribute.type == QInputMethodEvent::Selection && composed.isEmpty()) {
      std::uint64_t begin = 0;
      std::uint64_t end = 0;
      SurroundingRange(begin, end);
      const std::uint64_t base = store.Utf16Before(begin);
      const auto at = [&](std::int64_t column) {
        return store.OffsetAtUtf16(static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(base) + column)));
      };
      anchor = std::min(at(attribute.start), store.Size());
      caret = std::min(at(attribute.start + attribute.length), store.Size());
    }
  }
  if (!composed.isEmpty()) {
    const TextPosition position = PositionOf(SelectionBegin());
    anchor = caret = OffsetOf(position);
    preedit = composed;
    preeditLine = position.line;
    preeditColumn = position.column;
    layout.InvalidateFrom(preeditLine);
    layout.EnsureVisible({preeditLine, preeditColumn + preeditCursor});
  }
  CaretMoved(composed.isEmpty());
  event->accept();
}

QVariant TMemo::View::InputMethodQuery(Qt::InputMethodQuery query) {
  const auto surrounding = [&](std::uint64_t& begin, std::uint64_t& end) {
    SurroundingRange(begin, end);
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
      TextPosition position = PositionOf(caret);
      if (!preedit.isEmpty()) position.column = preeditColumn + preeditCursor;
      const QRectF rect = layout.CaretRect(position);
      return rect.isNull() ? QRectF() : rect.translated(Origin());
    }
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(store.Utf16Before(caret));
    case Qt::ImCursorPosition:
      surrounding(begin, end);
      return utf16Between(begin, caret);
    case Qt::ImAnchorPosition:
      surrounding(begin, end);
      return utf16Between(begin, std::clamp(anchor, begin, end));
    case Qt::ImSurroundingText:
      surrounding(begin, end);
      return FromUtf8(store.Text(begin, end));
    case Qt::ImTextBeforeCursor:
      surrounding(begin, end);
      return FromUtf8(store.Text(begin, caret));
    case Qt::ImTextAfterCursor:
      surrounding(begin, end);
      return FromUtf8(store.Text(caret, end));
    case Qt::ImCurrentSelection:
      if (SelectionEnd() - SelectionBegin() > kLargestSelectionReported) return QString();
      return FromUtf8(store.Text(SelectionBegin(), SelectionEnd()));
    default:
      return memo.QWidget::inputMethodQuery(query);
  }
}

void TMemo::View::DragTo(QPointF point) {
  lastMousePoint = point;
  const QRect area = TextArea();
  if (point.y() < area.top() || point.y() >= area.bottom()) {
    if (!autoScrollTimer.isActive()) autoScrollTimer.start(kAutoScrollMilliseconds, &memo);
  } else {
    autoScrollTimer.stop();
  }
  const QPointF inside(point.x(), std::clamp<qreal>(point.y(), area.top(), area.bottom()));
  caret = OffsetAtWidgetPoint(inside);
  CaretMoved(false);
}

TMemo::TMemo(QWidget* parent, const QString& name, const QRect& bounds, EventGuard& guard,
             std::uint64_t capacityBytes)
    : QWidget(parent), view_(std::make_unique<View>(*this, guard, capacityBytes)) {
  InstallMemoAccessibility();
  setObjectName(name);
  setGeometry(bounds);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  view_->layout.SetFont(font());
  const QRect area = view_->TextArea();
  view_->layout.SetSize(area.width(), area.height());
}

TMemo::~TMemo() = default;

EventGuard& TMemo::Guard() const {
  return view_->guard;
}

void TMemo::AppendLine(std::string_view line) {
  View& view = *view_;
  if (view.appendDepth > 0) {
    view.AppendWithRoom([&] { view.store.AppendLine(line); });
    return;
  }
  view.BeginAppends();
  try {
    view.AppendWithRoom([&] { view.store.AppendLine(line); });
  } catch (...) {
    view.EndAppends();
    throw;
  }
  view.EndAppends();
}

void TMemo::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  View& view = *view_;
  view.BeginAppends();
  try {
    view.AppendWithRoom([&] { view.store.AppendRun(run); });
  } catch (...) {
    view.EndAppends();
    throw;
  }
  view.EndAppends();
}

void TMemo::BeginAppends() {
  view_->BeginAppends();
}

void TMemo::EndAppends() {
  view_->EndAppends();
}

const output_list::TextStore& TMemo::Store() const {
  return view_->store;
}

QString TMemo::toPlainText() const {
  return FromUtf8(view_->store.Text(0, view_->store.Size()));
}

std::uint64_t TMemo::CaretOffset() const {
  return view_->caret;
}

std::uint64_t TMemo::AnchorOffset() const {
  return view_->anchor;
}

void TMemo::SetSelection(std::uint64_t anchor, std::uint64_t caret) {
  view_->anchor = std::min(anchor, view_->store.Size());
  view_->caret = std::min(caret, view_->store.Size());
  view_->history.CloseStep();
  view_->CaretMoved();
}

std::uint64_t TMemo::FirstLineShown() const {
  return view_->layout.Top().line;
}

std::uint64_t TMemo::LastLineShown() const {
  return view_->layout.RowsShown().back().line;
}

void TMemo::ShowOffset(std::uint64_t offset) {
  view_->layout.EnsureVisible(view_->PositionOf(offset));
  update();
}

QRect TMemo::CharacterRect(std::uint64_t offset) const {
  View& view = *view_;
  const TextPosition position = view.PositionOf(offset);
  const QRectF caret = view.layout.CaretRect(position);
  if (caret.isNull()) return {};
  const std::uint64_t next = view.Moved(offset, Motion::NextCharacter);
  qreal right = caret.right();
  if (next > offset && view.store.LineOf(next) == position.line) {
    const TextPosition after = view.PositionOf(next);
    const QRectF afterRect = view.layout.CaretRect(after);
    if (!afterRect.isNull() && afterRect.top() == caret.top()) right = afterRect.left();
  }
  return QRectF(QPointF(caret.left(), caret.top()),
                QPointF(std::max(right, caret.left() + 1), caret.bottom()))
      .translated(view.Origin())
      .toAlignedRect();
}

std::uint64_t TMemo::OffsetAt(QPoint point) const {
  return view_->OffsetAtWidgetPoint(point);
}

void TMemo::ReplaceRange(std::uint64_t begin, std::uint64_t end, std::string_view text) {
  view_->Replace(begin, end, text, false);
}

bool TMemo::CanUndo() const {
  return view_->history.CanUndo();
}

bool TMemo::CanRedo() const {
  return view_->history.CanRedo();
}

void TMemo::Undo() {
  view_->Undo();
}

void TMemo::Redo() {
  view_->Redo();
}

void TMemo::Copy() {
  view_->Copy();
}

void TMemo::Cut() {
  if (!HasSelection()) return;
  view_->Copy();
  view_->ReplaceSelection({}, false);
}

void TMemo::Paste() {
  view_->Paste(QClipboard::Clipboard);
}

QMimeData* TMemo::SelectionMimeData() const {
  return view_->SelectionMimeData();
}

void TMemo::SelectAll() {
  view_->anchor = 0;
  view_->MoveCaret(view_->store.Size(), true);
}

void TMemo::DeleteSelection() {
  view_->ReplaceSelection({}, false);
}

QMenu* TMemo::CreateStandardContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                       bool enabled, void (TMemo::*action)()) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty() &&
        !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
        QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
      label += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
    }
    QAction* added = menu->addAction(label);
    added->setObjectName(QLatin1String(name));
    added->setEnabled(enabled);
    connect(added, &QAction::triggered, this,
            [this, action] { view_->guard.HandleEvent([this, action] { (this->*action)(); }); });
  };
  const bool selection = HasSelection();
  add("&Undo", QKeySequence::Undo, "edit-undo", CanUndo(), &TMemo::Undo);
  add("&Redo", QKeySequence::Redo, "edit-redo", CanRedo(), &TMemo::Redo);
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, "edit-cut", selection, &TMemo::Cut);
  add("&Copy", QKeySequence::Copy, "edit-copy", selection, &TMemo::Copy);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  add("&Paste", QKeySequence::Paste, "edit-paste", clipboard && clipboard->hasText(),
      &TMemo::Paste);
  add("Delete", QKeySequence::UnknownKey, "edit-delete", selection, &TMemo::DeleteSelection);
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, "select-all", !view_->store.Empty(),
      &TMemo::SelectAll);
  return menu;
}

void TMemo::paintEvent(QPaintEvent* event) {
  view_->guard.HandleEvent([&] { view_->Paint(event); });
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  event->accept();
  view_->guard.HandleEvent([&] { view_->HandleKey(event); });
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    // A click ends the composing first: the input method commits what it holds.
    if (!view.preedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const std::uint64_t offset = view.OffsetAtWidgetPoint(event->position());
    if (event->button() == Qt::LeftButton && view.tripleClickTimer.isActive() &&
        (event->position() - view.tripleClickPoint).manhattanLength() <
            QApplication::startDragDistance()) {
      view.tripleClickTimer.stop();
      // The line with its break, as the toolkit's edit boxes select it.
      const std::uint64_t line = view.store.LineOf(offset);
      view.anchor = view.store.LineStart(line);
      view.caret = line + 1 < view.store.LineCount() ? view.store.LineStart(line + 1)
                                                     : view.store.LineEnd(line);
      view.history.CloseStep();
      view.CaretMoved();
      view.OfferPrimarySelection();
    } else if (event->button() == Qt::LeftButton) {
      view.mouseSelecting = true;
      view.preferredX = std::numeric_limits<qreal>::quiet_NaN();
      view.caret = offset;
      if (!(event->modifiers() & Qt::ShiftModifier)) view.anchor = offset;
      view.history.CloseStep();
      view.CaretMoved();
    }
  });
  event->accept();
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    if (view_->mouseSelecting && (event->buttons() & Qt::LeftButton)) {
      view_->DragTo(event->position());
    }
  });
  event->accept();
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    // The middle button pastes the primary selection where it is let go, as the toolkit's own
    // edit boxes do.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      view.caret = view.anchor = view.OffsetAtWidgetPoint(event->position());
      view.history.CloseStep();
      view.Paste(QClipboard::Selection);
      view.CaretMoved();
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    view_->mouseSelecting = false;
    view_->autoScrollTimer.stop();
    view_->OfferPrimarySelection();
  });
  event->accept();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  view_->guard.HandleEvent([&] {
    if (event->button() != Qt::LeftButton) return;
    view_->SelectWordAt(view_->OffsetAtWidgetPoint(event->position()));
    view_->tripleClickPoint = event->position();
    view_->tripleClickTimer.start(QApplication::doubleClickInterval(), this);
  });
  event->accept();
}

void TMemo::wheelEvent(QWheelEvent* event) {
  bool moved = false;
  int steps = 0;
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    view.wheelRemainder += event->angleDelta().y();
    steps = view.wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    view.wheelRemainder -= steps * QWheelEvent::DefaultDeltasPerStep;
    moved = steps != 0 &&
            view.layout.ScrollRows(-std::int64_t{steps} * QApplication::wheelScrollLines());
    if (moved) update();
  });
  // At either end the wheel goes on to the window, which may scroll.
  if (moved || steps == 0) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  view_->guard.HandleEvent([&] { view_->HandleInputMethod(event); });
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  QVariant answer;
  view_->guard.HandleEvent([&] { answer = view_->InputMethodQuery(query); });
  return answer;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  view_->guard.HandleEvent([&] {
    QMenu* menu = CreateStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
  event->accept();
}

void TMemo::focusInEvent(QFocusEvent* event) {
  view_->guard.HandleEvent([&] {
    view_->RestartBlink();
    update();
  });
  QWidget::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  view_->guard.HandleEvent([&] {
    view_->blinkTimer.stop();
    update();
  });
  QWidget::focusOutEvent(event);
}

void TMemo::resizeEvent(QResizeEvent*) {
  view_->guard.HandleEvent([&] {
    const QRect area = view_->TextArea();
    view_->layout.SetSize(area.width(), area.height());
  });
}

void TMemo::timerEvent(QTimerEvent* event) {
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    if (event->timerId() == view.blinkTimer.timerId()) {
      view.caretOn = !view.caretOn;
      update();
    } else if (event->timerId() == view.tripleClickTimer.timerId()) {
      view.tripleClickTimer.stop();
    } else if (event->timerId() == view.autoScrollTimer.timerId()) {
      const QRect area = view.TextArea();
      view.layout.ScrollRows(view.lastMousePoint.y() < area.top() ? -1 : 1);
      view.DragTo(view.lastMousePoint);
    }
  });
}

void TMemo::changeEvent(QEvent* event) {
  view_->guard.HandleEvent([&] {
    if (event->type() == QEvent::FontChange) {
      view_->layout.SetFont(font());
      update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
      update();
    }
  });
  QWidget::changeEvent(event);
}
