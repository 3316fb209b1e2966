#include "ui/output_list/widget/word_boundaries.h"

#include <QTextLayout>
#include <algorithm>

namespace output_list {
namespace {

int AsInt(qsizetype column) {
  return static_cast<int>(column);
}

// Whether the character ends a run of letters as punctuation does (or is a blank): the layout
// stops a caret between a letter and it.
bool EndsALetterRun(QChar character) {
  if (character.isSpace()) return true;
  const QTextLayout pair(QStringLiteral("a") + character);
  return pair.nextCursorPosition(0, QTextLayout::SkipWords) == 1;
}

}  // namespace

qsizetype NextWordStop(const QString& text, qsizetype column) {
  const QTextLayout layout(text);
  return layout.nextCursorPosition(AsInt(std::clamp<qsizetype>(column, 0, text.size())),
                                   QTextLayout::SkipWords);
}

qsizetype PreviousWordStop(const QString& text, qsizetype column) {
  const QTextLayout layout(text);
  return layout.previousCursorPosition(AsInt(std::clamp<qsizetype>(column, 0, text.size())),
                                       QTextLayout::SkipWords);
}

qsizetype StartOfWord(const QString& text, qsizetype column) {
  column = std::clamp<qsizetype>(column, 0, text.size());
  if (column == 0) return 0;
  // At the line's end after a blank or punctuation there is no word to start.
  if (column == text.size() && EndsALetterRun(text[column - 1])) return column;
  // From just after the character at the column, so that a column at a run's start stays.
  return PreviousWordStop(text, std::min(column + 1, text.size()));
}

qsizetype EndOfWord(const QString& text, qsizetype column) {
  column = std::clamp<qsizetype>(column, 0, text.size());
  if (column == text.size()) return column;
  // The next stop is the run's end with the blanks after it; the run itself has none.
  qsizetype end = NextWordStop(text, column);
  while (end > column && text[end - 1].isSpace()) --end;
  return end;
}

WordRange WordAt(const QString& text, qsizetype column) {
  const qsizetype begin = StartOfWord(text, column);
  return {begin, EndOfWord(text, begin)};
}

}  // namespace output_list
