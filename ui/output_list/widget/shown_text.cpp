// The lines as the output list shows them: the store's lines with the input method's composed
// text in its line, and the mapping of byte offsets to shown positions and back.
#include <algorithm>
#include <string>

#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/text_conversion.h"

namespace output_list {

std::uint64_t EditorState::LineCount() const {
  return store.LineCount();
}

Column EditorState::LineLength(std::uint64_t line) const {
  const std::uint64_t units =
      store.Utf16Before(store.LineEnd(line)) - store.Utf16Before(store.LineStart(line));
  return ShownColumn(line, static_cast<Column>(units));
}

LineStretch EditorState::StoredStretch(std::uint64_t line, Column from, Column to) const {
  const std::uint64_t lineStart = store.LineStart(line);
  const std::uint64_t lineEnd = store.LineEnd(line);
  const std::uint64_t base = store.Utf16Before(lineStart);
  // A unit inside a character stands for the character's start.
  const std::uint64_t begin =
      std::min(lineEnd, store.OffsetAtUtf16(base + static_cast<std::uint64_t>(from)));
  std::uint64_t end = std::min(lineEnd, store.OffsetAtUtf16(base + static_cast<std::uint64_t>(to)));
  if (end < lineEnd && store.Utf16Before(end) < base + static_cast<std::uint64_t>(to)) {
    end = std::min(lineEnd, store.OffsetAtUtf16(base + static_cast<std::uint64_t>(to) + 1));
  }
  // Read piece by piece: a stretch is small, and costs nothing of the capacity.
  std::string bytes;
  bytes.reserve(end - begin);
  store.Read(begin, end, [&](std::string_view part) {
    bytes.append(part);
    return true;
  });
  return {FromUtf8(bytes), static_cast<Column>(store.Utf16Before(begin) - base), {}};
}

LineStretch EditorState::Stretch(std::uint64_t line, Column from, Column to) const {
  const bool composing = !preedit.isEmpty() && line == preeditLine;
  if (!composing) return StoredStretch(line, from, to);
  const Column composed = preedit.size();
  LineStretch stretch = StoredStretch(line, StoredColumn(line, from), StoredColumn(line, to));
  if (from < preeditColumn + composed && to > preeditColumn) {
    // The composed text shows inside the stretch, underlined as the input method asks.
    const Column at = preeditColumn - stretch.start;
    stretch.text.insert(at, preedit);
    for (QTextLayout::FormatRange format : preeditFormats) {
      format.start += static_cast<int>(at);
      stretch.formats.append(format);
    }
  } else if (stretch.start >= preeditColumn) {
    stretch.start += composed;
  }
  return stretch;
}

Column EditorState::ShownColumn(std::uint64_t line, Column column) const {
  if (preedit.isEmpty() || line != preeditLine || column < preeditColumn) return column;
  return column + preedit.size();
}

Column EditorState::StoredColumn(std::uint64_t line, Column column) const {
  if (preedit.isEmpty() || line != preeditLine || column <= preeditColumn) return column;
  return std::max<Column>(preeditColumn, column - preedit.size());
}

TextPosition EditorState::PositionOf(std::uint64_t offset) const {
  offset = std::min(offset, store.Size());
  const std::uint64_t line = store.LineOf(offset);
  const std::uint64_t column = store.Utf16Before(offset) - store.Utf16Before(store.LineStart(line));
  return {line, ShownColumn(line, static_cast<Column>(column))};
}

std::uint64_t EditorState::OffsetOf(TextPosition position) const {
  const Column column = StoredColumn(position.line, position.column);
  const std::uint64_t start = store.LineStart(position.line);
  return std::min(
      store.LineEnd(position.line),
      store.OffsetAtUtf16(store.Utf16Before(start) + static_cast<std::uint64_t>(column)));
}

}  // namespace output_list
