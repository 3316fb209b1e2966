// What the layout reads the lines from: their count, their lengths and stretches of them as the
// toolkit's strings, so that no line is ever made a string whole however long it is.
#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>
#include <cstdint>

namespace output_list {

// Columns are UTF-16 positions in a line, from 0 to its length; a line may be longer than INT_MAX.
using Column = std::int64_t;

// Columns of a line as the toolkit's string.
struct LineStretch {
  QString text;
  Column start = 0;  // the column where `text` begins
  // What is drawn with the text besides it (the underline of input-method text), in positions of
  // `text`.
  QList<QTextLayout::FormatRange> formats;
};

// The lines the view shows.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::uint64_t LineCount() const = 0;
  // The length of line `line` without its break.
  virtual Column LineLength(std::uint64_t line) const = 0;
  // Columns [from, to) of line `line` (0 <= from <= to <= its length), widened to whole
  // characters: from the start of the character that holds `from` to the end of the one that
  // holds `to - 1`.
  virtual LineStretch Stretch(std::uint64_t line, Column from, Column to) const = 0;
};

}  // namespace output_list
