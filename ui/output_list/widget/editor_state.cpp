#include "ui/output_list/widget/editor_state.h"

#include <cmath>

#include "ui/output_list/widget/word_boundaries.h"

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
  pageCaretY = std::numeric_limits<qreal>::quiet_NaN();
  if (show) layout.EnsureVisible(PositionOf(caret));
  CaretChanged();
}

void EditorState::MoveCaret(std::uint64_t offset, bool extend) {
  caret = std::min(offset, store.Size());
  if (!extend) anchor = caret;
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
  history.Record(begin, std::move(removed), size, typing);
  if (!typing) history.CloseStep();
  layout.InvalidateFrom(store.LineOf(begin));
  TextChanged(begin, end - begin, size);
  caret = anchor = begin + size;
  preferredX = std::numeric_limits<qreal>::quiet_NaN();
  CaretMoved();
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

void EditorState::EndAppends() {
  if (appendDepth == 0 || --appendDepth > 0) return;
  const std::uint64_t end = store.Size();
  if (end == appendStart) return;
  history.Record(appendStart, TextSlice(), end - appendStart, false);
  history.CloseStep();
  layout.InvalidateFrom(appendFirstLine);
  TextChanged(appendStart, 0, end - appendStart);
  caret = anchor = end;
  preferredX = std::numeric_limits<qreal>::quiet_NaN();
  CaretMoved();
}

EditorState::Boundaries EditorState::AroundColumn(std::uint64_t line, int column) {
  const QString& text = layout.Layout(line).Text();
  if (text.size() <= kWholeLineSearched) return {text, 0};
  const int from = std::max(0, column - kSearchedAroundCaret);
  return {text.mid(from, 2 * kSearchedAroundCaret), from};
}

int EditorState::WordStop(TextPosition position,
                          qsizetype (*stop)(const QString& text, qsizetype column)) {
  const Boundaries around = AroundColumn(position.line, position.column);
  return around.offset + static_cast<int>(stop(around.text, position.column - around.offset));
}

int EditorState::LineLength(std::uint64_t line) {
  return layout.Layout(line).Length();
}

std::uint64_t EditorState::Moved(std::uint64_t from, Motion motion) {
  const TextPosition position = PositionOf(from);
  const auto anyBoundary = [](const QTextBoundaryFinder&) { return true; };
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
      return OffsetOf({position.line, WordStop(position, NextWordStop)});
    case Motion::PreviousWord:
      if (position.column == 0) return Moved(from, Motion::PreviousCharacter);
      return OffsetOf({position.line, WordStop(position, PreviousWordStop)});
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
      if (target == row) return from;
      return OffsetOf(layout.PositionInRow(target, preferredX));
    }
    case Motion::RowStart: {
      const RowIndex row = layout.RowOf(position);
      return OffsetOf({row.line, layout.Layout(row.line).RowStart(row.row)});
    }
    case Motion::RowEnd: {
      // The row's end; a row broken at a blank ends before it, so that the caret stays there.
      const RowIndex row = layout.RowOf(position);
      const LineLayout& rows = layout.Layout(row.line);
      int end = rows.RowEnd(row.row);
      if (row.row + 1 < rows.RowCount() && end > rows.RowStart(row.row) &&
          rows.Text()[end - 1].isSpace()) {
        --end;
      }
      return OffsetOf({row.line, end});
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
  if (motion == Motion::NextPage || motion == Motion::PreviousPage) {
    return MovePage(motion == Motion::NextPage, extend);
  }
  const std::uint64_t target = Moved(caret, motion);
  if (target == caret && (motion == Motion::NextRow || motion == Motion::PreviousRow)) {
    // On the last row Shift+Down selects to the end, on the first Shift+Up to the start; without
    // Shift the caret and the selection stay, as in the toolkit's edit boxes.
    if (extend) {
      preferredX = std::numeric_limits<qreal>::quiet_NaN();
      MoveCaret(motion == Motion::NextRow ? store.Size() : 0, true);
    }
    return;
  }
  MoveCaret(target, extend);
}

void EditorState::MovePage(bool down, bool extend) {
  TextPosition position = PositionOf(caret);
  layout.EnsureVisible(position);
  if (std::isnan(preferredX)) preferredX = layout.XOf(position);
  const qreal rowHeight = layout.RowHeight();
  // Where a row stands on screen as the toolkit's editors count it: the margin above the text
  // shows only while its first row is at the top.
  const auto margin = [&] { return layout.Top() == RowIndex{} ? qreal(kMarginAboveText) : 0; };
  const auto screenRow = [&](RowIndex row) {
    const std::vector<RowIndex> shown = layout.RowsShown();
    return std::int64_t(std::find(shown.begin(), shown.end(), row) - shown.begin());
  };
  const RowIndex from = layout.RowOf(position);
  // Page after page the caret keeps the height it had before the first.
  if (std::isnan(pageCaretY)) pageCaretY = margin() + screenRow(from) * rowHeight;
  const qreal caretY = pageCaretY;
  const RowIndex topBefore = layout.Top();
  RowIndex target;
  if (!layout.ScrollRows(down ? layout.WholeRowsShown() : -layout.WholeRowsShown())) {
    // At either end of the text the caret goes to its last or first row.
    target = layout.RowsFrom(from, down ? layout.WholeRowsShown() : -screenRow(from));
  } else {
    // The first row at (down) or above (up) the caret's height on the new page.
    const qreal rows = (caretY - margin()) / rowHeight;
    const std::int64_t onScreen =
        std::max<std::int64_t>(0, down ? std::int64_t(std::ceil(rows)) : std::int64_t(rows));
    target = layout.RowsFrom(layout.Top(), onScreen);
  }
  if (target == from && layout.Top() == topBefore) return;
  const std::uint64_t offset = OffsetOf(layout.PositionInRow(target, preferredX));
  if (offset != caret) {
    caret = offset;
    if (!extend) anchor = caret;
    CaretMoved(false);
    if (extend) SelectionChosen();
  } else {
    CaretChanged();
  }
  pageCaretY = caretY;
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
  // Backspaces one after the other make one undo step, as typing does; a line break taken out
  // is a step of its own.
  Replace(from, caret, {}, character && store.LineOf(from) == store.LineOf(caret));
}

void EditorState::DeleteForward(bool word) {
  if (HasSelection()) return ReplaceSelection({}, false);
  // A word goes with the blanks after it, up to where Ctrl+Right would stop.
  const std::uint64_t to = Moved(caret, word ? Motion::NextWord : Motion::NextCharacter);
  Replace(caret, to, {}, !word && store.LineOf(to) == store.LineOf(caret));
}

void EditorState::SelectWordAt(std::uint64_t offset) {
  const TextPosition position = PositionOf(offset);
  const Boundaries around = AroundColumn(position.line, position.column);
  const WordRange word = WordAt(around.text, position.column - around.offset);
  anchor = OffsetOf({position.line, around.offset + static_cast<int>(word.begin)});
  caret = OffsetOf({position.line, around.offset + static_cast<int>(word.end)});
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

void EditorState::AfterHistory(std::uint64_t sizeBefore, const EditedRange& range) {
  layout.InvalidateFrom(store.LineOf(std::min(range.begin, store.Size())));
  // What went out is what came in and the difference in size.
  const std::uint64_t inserted = range.end - range.begin;
  TextChanged(range.begin, sizeBefore + inserted - store.Size(), inserted);
  caret = anchor = std::min(range.end, store.Size());
  preferredX = std::numeric_limits<qreal>::quiet_NaN();
  CaretMoved();
}

}  // namespace output_list
