#include "ui/output_list/layout/line_layout.h"

#include "ui/output_list/layout/line_breaks.h"

#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <optional>

namespace output_list {

namespace {

// A layout keeps this many shaped rows; most lines have a row or two on screen at a time.
constexpr std::size_t kShapedRowsKept = 64;
// The line is read in stretches of this many columns, longer where a word is longer.
constexpr Column kStretchColumns = 1 << 16;
// Whether a line may break at a position depends on a few characters around it: a stretch is read
// from this many columns before where the wrapping goes on, and what lies this near its end is
// left for the next stretch.
constexpr Column kContextColumns = 64;
// The toolkit shapes at most this much of a row: a longer one (a run of blanks hanging past the
// edge, a grapheme of many marks) shows its beginning.
constexpr Column kShapedColumns = 1 << 14;

QFont WithoutKerning(QFont font) {
  font.setKerning(false);
  return font;
}

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\u3000';
}

}  // namespace

CharacterAdvances::CharacterAdvances(const QFont& font)
    : font_(WithoutKerning(font)),
      metrics_(font_),
      basicPlane_(0x10000, -1.0f),
      overhangs_(0x10000, -1.0f),
      tab_(QTextOption().tabStopDistance()),
      rowHeight_(std::ceil(metrics_.ascent() + metrics_.descent())) {}

qreal CharacterAdvances::Of(char32_t character) {
  if (character == U'\t') return tab_;
  if (character < 0x10000) {
    float& advance = basicPlane_[character];
    if (advance < 0) {
      advance =
          static_cast<float>(metrics_.horizontalAdvance(QChar(static_cast<char16_t>(character))));
    }
    return advance;
  }
  auto known = others_.constFind(character);
  if (known != others_.constEnd()) return *known;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&character, 1));
  others_.insert(character, advance);
  return advance;
}

qreal CharacterAdvances::Overhang(char32_t character) {
  if (character >= 0x10000) return 0;
  float& overhang = overhangs_[character];
  if (overhang < 0) {
    overhang = static_cast<float>(
        std::max<qreal>(0, -metrics_.rightBearing(QChar(static_cast<char16_t>(character)))));
  }
  return overhang;
}

// Where the wrapping of a line goes on, and what it knew before the last edit.
struct LineLayout::Wrapping {
  Column at = 0;        // every row that begins before this column is known
  qreal x = 0;          // the width of the last row up to `at`, its hanging blanks included
  bool inWord = false;  // `at` lies inside a word wider than a row, which breaks at graphemes
  bool done = false;

  // The rows after the last edit as they were: once a new row begins where one of them began,
  // moved by `shift`, the rest are the same.
  struct Before {
    std::vector<Column> rows;
    std::size_t next = 0;
    Column shift = 0;
    Column meetFrom = 0;  // from here on the text around a row start is as it was
    Column at = 0;
    qreal x = 0;
    bool inWord = false;
    bool done = false;
  };
  std::optional<Before> before;

  // Adds a row; true when it met an old row and the rest were taken over.
  bool Push(std::vector<Column>& rows, Column start);
  // Wraps what `stretch` tells of the line; false when it is too short to go on.
  bool Wrap(const LineStretch& stretch, std::vector<Column>& rows, CharacterAdvances& advances,
            qreal width, Column length);
};

bool LineLayout::Wrapping::Push(std::vector<Column>& rows, Column start) {
  rows.push_back(start);
  if (!before || start < before->meetFrom) return false;
  Before& old = *before;
  const Column oldStart = start - old.shift;
  while (old.next < old.rows.size() && old.rows[old.next] < oldStart) ++old.next;
  if (old.next == old.rows.size()) {
    before.reset();
    return false;
  }
  if (old.rows[old.next] != oldStart) return false;
  rows.reserve(rows.size() + (old.rows.size() - old.next - 1));
  for (std::size_t row = old.next + 1; row < old.rows.size(); ++row) {
    rows.push_back(old.rows[row] + old.shift);
  }
  at = old.at + old.shift;
  x = old.x;
  inWord = old.inWord;
  done = old.done;
  before.reset();
  return true;
}

bool LineLayout::Wrapping::Wrap(const LineStretch& stretch, std::vector<Column>& rows,
                                CharacterAdvances& advances, qreal width, Column length) {
  const QString& text = stretch.text;
  const Column base = stretch.start;
  const qsizetype size = text.size();
  // Breaks near the stretch's end may depend on what follows it, unless the line ends there.
  const qsizetype trusted = base + size >= length ? size : size - kContextColumns;
  qsizetype from = at - base;
  const qsizetype firstFrom = from;
  if (trusted <= from) return false;
  width = std::max<qreal>(width, 1);
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  // The advance of the character at `at`, which moves past it.
  const auto advanceAt = [&](qsizetype& position) {
    char32_t character = units[position++];
    if (QChar::isHighSurrogate(character) && position < size &&
        QChar::isLowSurrogate(units[position])) {
      character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units[position++]);
    }
    return advances.Of(character);
  };
  const auto widthOf = [&](qsizetype begin, qsizetype end) {
    qreal sum = 0;
    for (qsizetype position = begin; position < end;) sum += advanceAt(position);
    return sum;
  };
  const auto contentEndOf = [&](qsizetype begin, qsizetype end) {
    while (end > begin && IsBlank(units[end - 1])) --end;
    return end;
  };
  // Between two characters below the combining marks (and no carriage return before a line
  // feed) there is always a grapheme boundary; only other text needs the finder, made the first
  // time it does.
  std::unique_ptr<QTextBoundaryFinder> graphemes;
  const auto graphemeBoundary = [&](qsizetype position) {
    if (units[position] < 0x300 && units[position - 1] < 0x300 && units[position - 1] != u'\r') {
      return true;
    }
    if (!graphemes) {
      graphemes = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, text);
    }
    graphemes->setPosition(position);
    return graphemes->isAtBoundary();
  };
  // Where this stretch can take a word that goes on past it: before its last blanks, which may
  // hang, at a grapheme boundary.
  const auto wordLimit = [&](qsizetype begin) {
    qsizetype limit = contentEndOf(begin, trusted);
    while (limit > begin && !graphemeBoundary(limit)) --limit;
    return limit;
  };
  qreal rowX = x;
  const auto commit = [&](qsizetype position, bool word) {
    at = base + position;
    x = rowX;
    inWord = word;
    done = at >= length;
  };
  // A word wider than a row, [begin, end) of it: as many graphemes as fit on each row, at least
  // one. True when a new row met an old one.
  const auto breakWord = [&](qsizetype begin, qsizetype end) {
    for (qsizetype position = begin; position < end;) {
      qsizetype next = position;
      qreal advance = advanceAt(next);
      while (next < end && !graphemeBoundary(next)) advance += advanceAt(next);
      if (rowX + advance + advances.Overhang(units[next - 1]) > width &&
          rows.back() < base + position) {
        if (Push(rows, base + position)) return true;
        rowX = 0;
      }
      rowX += advance;
      position = next;
    }
    return false;
  };

  LineBreaks breaks(text);
  if (inWord) {
    const qsizetype to = breaks.Next(from);
    if (to > trusted) {
      const qsizetype limit = wordLimit(from);
      if (limit <= from) return false;
      if (breakWord(from, limit)) return true;
      commit(limit, true);
      return true;
    }
    const qsizetype contentEnd = contentEndOf(from, to);
    if (breakWord(from, contentEnd)) return true;
    rowX += widthOf(contentEnd, to);
    from = to;
    if (base + from >= length) {
      commit(from, false);
      return true;
    }
  }
  for (qsizetype to = breaks.Next(from);; to = breaks.Next(from)) {
    if (to > trusted) {
      // The word at `from` goes on past what this stretch tells; if what it tells is already
      // wider than a row, the word breaks at graphemes whatever follows.
      const qsizetype limit = wordLimit(from);
      if (limit > from && widthOf(from, limit) > width) {
        if (rows.back() < base + from) {
          if (Push(rows, base + from)) return true;
          rowX = 0;
        }
        if (breakWord(from, limit)) return true;
        commit(limit, true);
        return true;
      }
      commit(from, false);
      return from > firstFrom;
    }
    const qsizetype contentEnd = contentEndOf(from, to);
    const qreal content = widthOf(from, contentEnd);
    const qreal overhang = contentEnd > from ? advances.Overhang(units[contentEnd - 1]) : 0;
    const qreal blanks = widthOf(contentEnd, to);
    if (rowX + content + overhang > width && rows.back() < base + from) {
      if (Push(rows, base + from)) return true;
      rowX = 0;
    }
    if (rowX + content + overhang <= width) {
      rowX += content + blanks;
    } else {
      if (breakWord(from, contentEnd)) return true;
      rowX += blanks;
    }
    from = to;
    if (base + from >= length) {
      commit(from, false);
      return true;
    }
  }
}

// A row shaped by the toolkit as one line of its own.
struct LineLayout::ShapedRow {
  Column start = 0;
  QString text;  // the row's text, at most kShapedColumns of it
  std::unique_ptr<QTextLayout> layout;
  QTextLine Line() const { return layout->lineAt(0); }
  // A column of the row as a position in the shaped text.
  int PositionOf(Column column, Column rowEnd) const {
    return static_cast<int>(
        std::clamp(column, start, std::min<Column>(rowEnd, start + text.size())) - start);
  }
};

LineLayout::LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
                       qreal width)
    : source_(source),
      line_(line),
      advances_(advances),
      width_(width),
      length_(source.LineLength(line)),
      rowStarts_{0},
      wrapping_(std::make_unique<Wrapping>()) {
  wrapping_->done = length_ == 0;
}

LineLayout::~LineLayout() = default;

void LineLayout::WrapFurther() {
  Wrapping& wrapping = *wrapping_;
  for (Column wanted = kStretchColumns; !wrapping.done; wanted *= 2) {
    const Column from = wrapping.at - std::min(wrapping.at, kContextColumns);
    const Column to = std::min(length_, wrapping.at + wanted);
    if (wrapping.Wrap(source_.Stretch(line_, from, to), rowStarts_, advances_, width_, length_)) {
      return;
    }
  }
}

bool LineLayout::WrappedPast(Column column) const {
  return wrapping_->done || wrapping_->at > column;
}

std::int64_t LineLayout::RowCount() {
  while (!wrapping_->done) WrapFurther();
  return static_cast<std::int64_t>(rowStarts_.size());
}

bool LineLayout::HasRow(std::int64_t row) {
  if (row < 0) return false;
  while (static_cast<std::size_t>(row) >= rowStarts_.size() && !wrapping_->done) WrapFurther();
  return static_cast<std::size_t>(row) < rowStarts_.size();
}

Column LineLayout::RowStart(std::int64_t row) {
  HasRow(row);
  return rowStarts_.at(static_cast<std::size_t>(row));
}

Column LineLayout::RowEnd(std::int64_t row) {
  return HasRow(row + 1) ? rowStarts_[static_cast<std::size_t>(row + 1)] : length_;
}

std::int64_t LineLayout::RowOf(Column column) {
  while (!WrappedPast(column)) WrapFurther();
  const auto after = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), column);
  return std::max<std::int64_t>(0, (after - rowStarts_.begin()) - 1);
}

Column LineLayout::RowCaretEnd(std::int64_t row) {
  const Column end = RowEnd(row);
  if (!HasRow(row + 1)) return end;
  const Column start = RowStart(row);
  const ShapedRow& shaped = Shaped(row);
  if (end - start > shaped.text.size()) {
    // The row's end is not shaped: before its last character.
    return source_.Stretch(line_, end - 1, end).start;
  }
  if (end > start && QChar(shaped.text[end - 1 - start]).isSpace()) return end - 1;
  return std::max(start,
                  start + shaped.layout->previousCursorPosition(static_cast<int>(end - start)));
}

qreal LineLayout::XOf(std::int64_t row, Column column) {
  const ShapedRow& shaped = Shaped(row);
  return shaped.Line().cursorToX(shaped.PositionOf(column, RowEnd(row)));
}

Column LineLayout::ColumnAt(std::int64_t row, qreal x) {
  const ShapedRow& shaped = Shaped(row);
  const Column column =
      RowStart(row) + shaped.Line().xToCursor(x, QTextLine::CursorBetweenCharacters);
  return std::clamp(column, RowStart(row), RowCaretEnd(row));
}

qreal LineLayout::RowWidth(std::int64_t row) {
  return Shaped(row).Line().naturalTextWidth();
}

LineLayout::ShapedRow& LineLayout::Shaped(std::int64_t row) {
  auto known = shaped_.find(row);
  if (known != shaped_.end()) return *known->second;
  if (shaped_.size() >= kShapedRowsKept) shaped_.clear();

  auto shaped = std::make_unique<ShapedRow>();
  shaped->start = RowStart(row);
  const Column end = std::min(RowEnd(row), shaped->start + kShapedColumns);
  LineStretch stretch = source_.Stretch(line_, shaped->start, end);
  // Rows begin at characters, so the stretch begins with the row.
  const qsizetype skipped = static_cast<qsizetype>(shaped->start - stretch.start);
  shaped->text = stretch.text.mid(skipped);
  // A separator would end the toolkit's line early: the row must stay one line.
  for (QChar& unit : shaped->text) {
    if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) unit = u' ';
  }
  shaped->layout = std::make_unique<QTextLayout>(shaped->text, advances_.Font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  shaped->layout->setTextOption(option);
  shaped->layout->setCacheEnabled(true);
  QList<QTextLayout::FormatRange> formats;
  for (const QTextLayout::FormatRange& format : stretch.formats) {
    const qsizetype from = std::max<qsizetype>(format.start - skipped, 0);
    const qsizetype to =
        std::min<qsizetype>(format.start + format.length - skipped, shaped->text.size());
    if (from < to)
      formats.append({static_cast<int>(from), static_cast<int>(to - from), format.format});
  }
  if (!formats.isEmpty()) shaped->layout->setFormats(formats);
  shaped->layout->beginLayout();
  QTextLine line = shaped->layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(width_);
    line.setPosition({0, 0});
  }
  shaped->layout->endLayout();
  return *shaped_.emplace(row, std::move(shaped)).first->second;
}

void LineLayout::DrawRow(QPainter& painter, QPointF position, std::int64_t row,
                         const QList<ColumnFormat>& formats) {
  const ShapedRow& shaped = Shaped(row);
  const Column end = std::min<Column>(RowEnd(row), shaped.start + shaped.text.size());
  QList<QTextLayout::FormatRange> rowFormats;
  for (const ColumnFormat& format : formats) {
    const Column from = std::max(format.begin, shaped.start);
    const Column to = std::min(format.end, end);
    if (from < to) {
      rowFormats.append(
          {static_cast<int>(from - shaped.start), static_cast<int>(to - from), format.format});
    }
  }
  shaped.layout->draw(&painter, position, rowFormats);
}

void LineLayout::Edited(Column column, Column removed, Column inserted) {
  Wrapping& wrapping = *wrapping_;
  shaped_.clear();
  wrapping.before.reset();
  length_ = source_.LineLength(line_);
  // Nothing wrapped so far reads the edited text.
  if (!wrapping.done && column >= wrapping.at + kContextColumns) return;

  // The rows up to two before the edit's stay: an edit can pull a word back onto the row above,
  // or let a word broken across rows fit again.
  const auto after = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), column);
  std::size_t kept = static_cast<std::size_t>(after - rowStarts_.begin()) - 1;
  kept = kept >= 2 ? kept - 2 : 0;
  Wrapping::Before old;
  old.rows.assign(rowStarts_.begin() + static_cast<std::ptrdiff_t>(kept) + 1, rowStarts_.end());
  old.shift = inserted - removed;
  old.meetFrom = column + inserted + kContextColumns;
  old.at = wrapping.at;
  old.x = wrapping.x;
  old.inWord = wrapping.inWord;
  old.done = wrapping.done;
  rowStarts_.resize(kept + 1);

  wrapping.at = rowStarts_.back();
  wrapping.x = 0;
  wrapping.done = wrapping.at >= length_;
  wrapping.inWord = false;
  if (wrapping.at > 0 && !wrapping.done) {
    // A row that begins inside a word goes on breaking it at graphemes.
    const Column from = wrapping.at - std::min(wrapping.at, kContextColumns);
    const LineStretch around =
        source_.Stretch(line_, from, std::min(length_, wrapping.at + kContextColumns));
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, around.text);
    breaks.setPosition(static_cast<qsizetype>(wrapping.at - around.start));
    wrapping.inWord = !breaks.isAtBoundary();
  }
  if (!old.rows.empty()) wrapping.before = std::move(old);
}

}  // namespace output_list
