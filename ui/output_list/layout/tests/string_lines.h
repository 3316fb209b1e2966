// Lines held as strings, which the layout reads a stretch at a time as it reads the output list's
// own text; it counts what is read.
#pragma once

#include <QString>
#include <algorithm>
#include <vector>

#include "ui/output_list/layout/line_layout.h"

class StringLines : public output_list::LineSource {
 public:
  std::vector<QString> lines;
  mutable int reads = 0;
  mutable output_list::Column columnsRead = 0;
  mutable output_list::Column longestRead = 0;

  std::uint64_t LineCount() const override { return lines.size(); }
  output_list::Column LineLength(std::uint64_t line) const override {
    return lines.at(line).size();
  }
  output_list::LineStretch Stretch(std::uint64_t line, output_list::Column from,
                                   output_list::Column to) const override {
    const QString& text = lines.at(line);
    // Whole characters: a surrogate pair is never split.
    if (from > 0 && from < text.size() && text[from].isLowSurrogate()) --from;
    if (to > from && to < text.size() && text[to - 1].isHighSurrogate()) ++to;
    ++reads;
    columnsRead += to - from;
    longestRead = std::max(longestRead, to - from);
    return {text.mid(from, to - from), from, {}};
  }
};

// Where the rows of `layout`'s line begin, the line wrapped whole.
inline std::vector<output_list::Column> RowStarts(output_list::LineLayout& layout) {
  std::vector<output_list::Column> rows;
  for (std::int64_t row = 0; layout.HasRow(row); ++row) rows.push_back(layout.RowStart(row));
  return rows;
}

// Where the rows of `text` begin when it is wrapped to `width`.
inline std::vector<output_list::Column> WrapRows(const QString& text,
                                                 output_list::CharacterAdvances& advances,
                                                 qreal width) {
  StringLines source;
  source.lines.push_back(text);
  output_list::LineLayout layout(source, 0, advances, width);
  return RowStarts(layout);
}
