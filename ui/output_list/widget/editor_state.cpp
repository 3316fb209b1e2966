#include "ui/output_list/widget/editor_state.h"

#include <cmath>

namespace output_list {
namespace {

// Lines longer than this are searched for word and character boundaries near the caret only.
constexpr int kWholeLineSearched = 1 << 16;
constexpr int kSearchedAroundCaret = 4096;

}  // namespace

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

EditorState::EditorState(std::uint64_t capacityBytes) : store(capacityBytes), layout(*this) {}

EditorState::~EditorState() = default;

std::uint64_t EditorState::LineCount() const {
  return store.LineCount();
}

QString EditorState::LineText(std::uint64_t line, QList<QTextLayout::FormatRange>& formats) const {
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

int EditorState::ShownColumn(std::uint64_t line, int column) const {
  if (preedit.isEmpty() || line != preeditLine || column < preeditColumn) return column;
  return column + static_cast<int>(preedit.size());
}

int EditorState::StoredColumn(std::uint64_t line, int column) const {
  if (preedit.isEmpty() || line != preeditLine || column <= preeditColumn) return column;
  return std::max(preeditColumn, column - static_cast<int>(preedit.size()));
}

TextPosition EditorState::PositionOf(std::uint64_t offset) const {
  offset = std::min(offset, store.Size());
  const std::uint64_t line = store.LineOf(offset);
  const std::uint64_t column = store.Utf16Before(offset) - store.Utf16Before(store.LineStart(line));
  return {line, ShownColumn(line, static_cast<int>(column))};
}

std::uint64_t EditorState::OffsetOf(TextPosition position) const {
  const int column = StoredColumn(position.line, position.column);
  const std::uint64_t start = store.LineStart(position.line);
  return std::min(
      store.LineEnd(position.line),
      store.OffsetAtUtf16(store.Utf16Before(start) + static_cast<std::uint64_t>(column)));
}

void EditorState::CaretMoved(bool show) {
  if (show) layout.EnsureVisible(PositionOf(caret));
  CaretChanged();
}

void EditorState::MoveCaret(std::uint64_t offset, bool extend) {
  caret = std::min(offset, store.Size());
  if (!extend) anchor = caret;
  history.CloseStep();
  CaretMoved();
  if (extend) SelectionChosen();
}

template <class Insert>
void EditorState::ReplaceBy(std::uint64_t begin, std::uint64_t end, std::uint64_t size,
                            Insert&& insert, bool typing) {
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
  RecordStored(begin, std::move(removed), size, typing);
  TextEdited(begin, end - begin, size);
}

template <class Accept>
int EditorState::Boundary(std::uint64_t line, int column, QTextBoundaryFinder::BoundaryType type,
                          bool forward, Accept&& accept) {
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

void EditorState::Replace(std::uint64_t begin, std::uint64_t end, std::string_view text,
                          bool typing) {
  ReplaceBy(
      begin, end, text.size(), [&](std::uint64_t at) { store.Insert(at, text); }, typing);
}

void EditorState::Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice) {
  ReplaceBy(
      begin, end, slice.Size(), [&](std::uint64_t at) { store.Insert(at, slice); }, false);
}

void EditorState::ReplaceSelection(std::string_view text, bool typing) {
  Replace(SelectionBegin(), SelectionEnd(), text, typing);
}

void EditorState::BeginAppends() {
  if (appendDepth++ > 0) return;
  appendStart = store.Size();
  appendFirstLine = store.LineCount() - 1;
  history.CloseStep();
}

void EditorState::EndAppends() noexcept {
  if (appendDepth == 0 || --appendDepth > 0) return;
  const std::uint64_t end = store.Size();
  if (end == appendStart) return;
  RecordStored(appendStart, TextSlice(), end - appendStart, false);
  TextEdited(appendStart, 0, end - appendStart);
}

void EditorState::RecordStored(std::uint64_t at, TextSlice removed, std::uint64_t inserted,
                               bool typing) noexcept {
  try {
    history.Record(at, std::move(removed), inserted, typing);
    if (!typing) history.CloseStep();
  } catch (...) {
    history.Clear();
    ReportLater(std::current_exception());
  }
}

void EditorState::TextEdited(std::uint64_t at, std::uint64_t removed,
                             std::uint64_t inserted) noexcept {
  try {
    layout.InvalidateFrom(store.LineOf(std::min(at, store.Size())));
  } catch (...) {
    layout.InvalidateAll();
  }
  try {
    TextChanged(at, removed, inserted);
  } catch (...) {
    ReportLater(std::current_exception());
  }
  caret = anchor = std::min(at + inserted, store.Size());
  preferredX = std::numeric_limits<qreal>::quiet_NaN();
  try {
    layout.EnsureVisible(PositionOf(caret));
  } catch (...) {
    // The caret stays off screen; the paint falls back from the line and reports it.
  }
  try {
    CaretChanged();
  } catch (...) {
    ReportLater(std::current_exception());
  }
}

EditorState::Boundaries EditorState::AroundColumn(std::uint64_t line, int column) {
  const QString& text = layout.Layout(line).Text();
  if (text.size() <= kWholeLineSearched) return {text, 0};
  const int from = std::max(0, column - kSearchedAroundCaret);
  return {text.mid(from, 2 * kSearchedAroundCaret), from};
}

int EditorState::LineLength(std::uint64_t line) {
  return layout.Layout(line).Length();
}

std::uint64_t EditorState::Moved(std::uint64_t from, Motion motion) {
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
      return OffsetOf({position.line, Boundary(position.line, position.column,
                                               QTextBoundaryFinder::Grapheme, true, anyBoundary)});
    case Motion::PreviousCharacter:
      if (position.column == 0) {
        return position.line > 0 ? store.LineEnd(position.line - 1) : from;
      }
      return OffsetOf({position.line, Boundary(position.line, position.column,
                                               QTextBoundaryFinder::Grapheme, false, anyBoundary)});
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

void EditorState::Move(Motion motion, bool extend) {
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

std::uint64_t EditorState::PreviousCodePoint(std::uint64_t from) const {
  if (from == 0) return 0;
  const std::uint64_t utf16 = store.Utf16Before(from);
  std::uint64_t before = store.OffsetAtUtf16(utf16 - 1);
  if (before == from) before = from - 1;
  return before;
}

void EditorState::DeleteBackward(Motion motion) {
  if (HasSelection()) return ReplaceSelection({}, false);
  const bool character = motion == Motion::PreviousCharacter;
  const std::uint64_t from = character ? PreviousCodePoint(caret) : Moved(caret, motion);
  // Backspaces one after the other make one undo step, as typing does.
  Replace(from, caret, {}, character);
}

void EditorState::DeleteForward(bool word) {
  if (HasSelection()) return ReplaceSelection({}, false);
  std::uint64_t to = caret;
  if (word) {
    const TextPosition position = PositionOf(caret);
    if (position.column >= LineLength(position.line)) {
      to = Moved(caret, Motion::NextCharacter);
    } else {
      to = OffsetOf(
          {position.line, Boundary(position.line, position.column, QTextBoundaryFinder::Word, true,
                                   [](const QTextBoundaryFinder& finder) {
                                     return bool(finder.boundaryReasons() &
                                                 QTextBoundaryFinder::EndOfItem);
                                   })});
    }
  } else {
    to = Moved(caret, Motion::NextCharacter);
  }
  Replace(caret, to, {}, !word);
}

void EditorState::SelectWordAt(std::uint64_t offset) {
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
  SelectionChosen();
}

void EditorState::Undo() {
  if (!history.CanUndo()) return;
  const std::uint64_t before = store.Size();
  AfterHistory(before, history.Undo(store));
}

void EditorState::Redo() {
  if (!history.CanRedo()) return;
  const std::uint64_t before = store.Size();
  AfterHistory(before, history.Redo(store));
}

void EditorState::AfterHistory(std::uint64_t sizeBefore, const EditedRange& range) noexcept {
  // What went out is what came in and the difference in size.
  const std::uint64_t inserted = range.end - range.begin;
  TextEdited(range.begin, sizeBefore + inserted - store.Size(), inserted);
}

}  // namespace output_list
