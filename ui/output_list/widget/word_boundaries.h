// Where a caret moving by words stops in a line, and which word a double click takes: the stops
// of the toolkit's own text layout (a run of letters or of punctuation, then the blanks after
// it), so that CJK runs, punctuation and numbers behave as in the toolkit's own edit boxes.
#pragma once

#include <QString>

namespace output_list {

// The stop after `column` of `text` (its length at the end), and the stop before it (0 at the
// start).
qsizetype NextWordStop(const QString& text, qsizetype column);
qsizetype PreviousWordStop(const QString& text, qsizetype column);

// The word at `column` as a double click selects it: the run of letters or of punctuation the
// column stands in or after, without the blanks around it; empty where there is none.
struct WordRange {
  qsizetype begin = 0;
  qsizetype end = 0;
};
WordRange WordAt(const QString& text, qsizetype column);

// Where the word around `column` begins and ends: the start of the run at or before the column,
// and the end of the run that starts there. Both stay at `column` where no run is found.
qsizetype StartOfWord(const QString& text, qsizetype column);
qsizetype EndOfWord(const QString& text, qsizetype column);

}  // namespace output_list
