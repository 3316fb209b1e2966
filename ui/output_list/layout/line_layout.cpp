#include "ui/output_list/layout/line_layout.h"

#include "ui/output_list/layout/line_breaks.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <limits>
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
// Summed advances of a row are checked by shaping the row when they are this near its width for
// each character in it that the toolkit may shape otherwise than pairs of characters tell
// (letters joined into one glyph, marks, a script's forms in context).
constexpr qreal kDoubtfulAdvance = 2.0;
// A row is shaped for that only up to this long; a longer one (of marks that take no room) is
// summed.
constexpr qsizetype kShapedRowColumns = 4096;
// The characters after a row's end that its shaping takes in: what the font joins or kerns the
// last character with.
constexpr qsizetype kShapingContext = 8;

// Whether the font's shaping of `unit` may place it right to left, where a position's x no longer
// tells the advances before it.
bool MayRunRightToLeft(char16_t unit) {
  return (unit >= 0x0590 && unit < 0x0900) || (unit >= 0xFB1D && unit < 0xFE00) ||
         (unit >= 0xFE70 && unit < 0xFF00) || unit == 0xD802 || unit == 0xD803 || unit == 0xD83A ||
         unit == 0xD83B || (unit >= 0x200E && unit <= 0x200F) ||
         (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

// Where a row shaped from its start reaches: the x of the positions `end` and `next`, and how far
// the ink of the glyph that the toolkit asks for the row's last grapheme reaches past its advance.
struct RowAdvances {
  qreal end = 0;
  qreal next = 0;
  std::optional<qreal> overhang;  // nothing when no shorter line tells it
};

// `text` laid out as one line of its own, as the toolkit lays out a row.
struct ShapedLine {
  explicit ShapedLine(const QString& text, const QFont& font) : layout(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) line.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();
  }
  // The first glyph that the characters [from, to) are drawn with.
  std::optional<quint32> FirstGlyph(qsizetype from, qsizetype to) const {
    const QList<QGlyphRun> runs =
        line.glyphRuns(static_cast<int>(from), static_cast<int>(to - from));
    if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty()) return std::nullopt;
    return runs.front().glyphIndexes().front();
  }

  QTextLayout layout;
  QTextLine line;
};

// Shapes [begin, contextEnd) of `text` as the toolkit shapes a row that begins at `begin`, and
// gives the x of `end` and `next` (begin <= last <= end <= next <= contextEnd, the row's last
// grapheme beginning at `last`, none when last == end); nothing for text that may run right to
// left. `graphemeBefore` gives the grapheme boundary before a position.
template <typename GraphemeBefore>
std::optional<RowAdvances> ShapeRow(const QString& text, qsizetype begin, qsizetype last,
                                    qsizetype end, qsizetype next, qsizetype contextEnd,
                                    const QFont& font, const GraphemeBefore& graphemeBefore) {
  QString row = text.mid(begin, contextEnd - begin);
  for (QChar& unit : row) {
    if (MayRunRightToLeft(unit.unicode())) return std::nullopt;
    if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) unit = u' ';
  }
  const ShapedLine shaped(row, font);
  if (!shaped.line.isValid()) return std::nullopt;
  RowAdvances advances{shaped.line.cursorToX(static_cast<int>(end - begin)),
                       shaped.line.cursorToX(static_cast<int>(next - begin)), std::nullopt};
  if (last == end) return advances;
  // The toolkit lets the ink of the first glyph of the row's last cluster reach past the row's
  // end: the glyph of a ligature when the row ends with one. Its overhang is what a line that
  // ends with that glyph is wider than its advances, found on the shortest tail of the row that
  // the font draws with the same last glyph.
  const std::optional<quint32> glyph = shaped.FirstGlyph(last - begin, end - begin);
  for (qsizetype tail = last; glyph && tail >= begin && end - tail <= kShapingContext;
       tail = tail > begin ? graphemeBefore(tail) : begin - 1) {
    const ShapedLine ending(row.mid(tail - begin, end - tail), font);
    if (!ending.line.isValid() || ending.FirstGlyph(last - tail, end - tail) != glyph) continue;
    advances.overhang = std::max<qreal>(
        0, ending.line.naturalTextWidth() - ending.line.cursorToX(static_cast<int>(end - tail)));
    break;
  }
  return advances;
}

// Whether the font may shape `character` by more than its neighbours: marks and joiners that make
// clusters, scripts whose letters take their forms from the word around them, presentation forms
// and characters outside the basic plane.
bool ShapesInContext(char32_t character) {
  if (character < 0x300) return false;
  return character <= 0x36F || (character >= 0x483 && character <= 0x489) ||
         (character >= 0x590 && character <= 0x1DFF) ||
         (character >= 0x200B && character <= 0x206F) ||
         (character >= 0x20D0 && character <= 0x20FF) ||
         (character >= 0xA000 && character <= 0xABFF) ||
         (character >= 0xFB00 && character <= 0xFE2F) ||
         (character >= 0xFE70 && character <= 0xFEFF) || character >= 0x10000;
}

}  // namespace

CharacterAdvances::CharacterAdvances(const QFont& font)
    : font_(font),
      metrics_(font_),
      basicPlane_(0x10000, -1.0f),
      asciiPairs_(kAsciiEnd * kAsciiEnd, Pair{std::numeric_limits<float>::quiet_NaN(), false}),
      overhangs_(0x10000, -1.0f),
      tab_(QTextOption().tabStopDistance()),
      rowHeight_(std::ceil(metrics_.ascent() + metrics_.descent())) {}

qreal CharacterAdvances::Learn(char32_t character) {
  if (character < 0x10000) {
    float& advance = basicPlane_[character];
    advance = character == U'\t' ? static_cast<float>(tab_)
                                 : static_cast<float>(metrics_.horizontalAdvance(
                                       QChar(static_cast<char16_t>(character))));
    return advance;
  }
  auto known = others_.constFind(character);
  if (known != others_.constEnd()) return *known;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&character, 1));
  others_.insert(character, advance);
  return advance;
}

CharacterAdvances::Pair CharacterAdvances::LearnPair(char32_t left, char32_t right) {
  Pair* ascii =
      left < kAsciiEnd && right < kAsciiEnd ? &asciiPairs_[left * kAsciiEnd + right] : nullptr;
  if (left == U'\t' || right == U'\t') return ascii ? *ascii = Pair{} : Pair{};
  const quint64 key = (quint64{left} << 32) | right;
  auto known = pairs_.constFind(key);
  if (known != pairs_.constEnd()) return *known;
  const char32_t both[] = {left, right};
  const QString text = QString::fromUcs4(both, 2);
  Pair pair;
  pair.kerning = static_cast<float>(metrics_.horizontalAdvance(text) - Of(left) - Of(right));
  // A pair that shapes as its two advances draws each glyph as it stands; any other is asked
  // what glyphs it takes.
  if (pair.kerning != 0) {
    const auto glyphsOf = [this](const QString& shaped) {
      QTextLayout layout(shaped, font_);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      QList<quint32> glyphs;
      for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
      return glyphs;
    };
    pair.joins = glyphsOf(text) !=
                 glyphsOf(QString::fromUcs4(both, 1)) + glyphsOf(QString::fromUcs4(both + 1, 1));
  }
  if (ascii) return *ascii = pair;
  pairs_.insert(key, pair);
  return pair;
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
  int doubts = 0;       // how many characters of the last row up to `at` the sum may misjudge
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
    int doubts = 0;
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
  doubts = old.doubts;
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
  // The character at `position`, moving past it.
  const auto characterAt = [&](qsizetype& position) {
    char32_t character = units[position++];
    if (QChar::isHighSurrogate(character) && position < size &&
        QChar::isLowSurrogate(units[position])) {
      character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units[position++]);
    }
    return character;
  };
  // Every character whose advance the sum may misjudge is counted in `doubted`.
  int doubted = 0;
  // The advances of [begin, end) as the toolkit shapes the line: the font kerns a pair by the
  // advance of its first character, so a stretch holds the kerning of its last character against
  // the next one and none against the one before it. Each character is read once.
  const auto widthOf = [&](qsizetype begin, qsizetype end) {
    qreal sum = 0;
    if (begin >= end) return sum;
    qsizetype position = begin;
    char32_t character = characterAt(position);
    for (;;) {
      sum += advances.Of(character);
      if (ShapesInContext(character)) ++doubted;
      if (position >= size) break;
      qsizetype next = position;
      const char32_t following = characterAt(next);
      const CharacterAdvances::Pair pair = advances.PairOf(character, following);
      sum += pair.kerning;
      doubted += pair.joins;
      if (position >= end) break;
      character = following;
      position = next;
    }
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
  // Where the last grapheme of [begin, end) begins.
  const auto lastGrapheme = [&](qsizetype begin, qsizetype end) {
    qsizetype last = end - 1;
    while (last > begin && (QChar::isLowSurrogate(units[last]) || !graphemeBoundary(last))) --last;
    return last;
  };
  // How far the ink of [begin, end) reaches past its advance: the toolkit asks the glyph of the
  // last grapheme's first character.
  const auto lastOverhang = [&](qsizetype begin, qsizetype end) {
    qsizetype last = lastGrapheme(begin, end);
    return advances.Overhang(characterAt(last));
  };
  // Where this stretch can take a word that goes on past it: before its last blanks, which may
  // hang, at a grapheme boundary.
  const auto wordLimit = [&](qsizetype begin) {
    qsizetype limit = contentEndOf(begin, trusted);
    while (limit > begin && !graphemeBoundary(limit)) --limit;
    return limit;
  };
  qreal rowX = x;
  int rowDoubts = doubts;
  // Where the row goes on after [its start, end) by the toolkit's own shaping, when the last
  // question to `exceeds` had it shape the row and the row took [start, end).
  std::optional<qreal> shapedNext;
  // Whether a row that holds [its start, end) is wider than the row, its last ink `overhang`
  // past its advance. When the sum of advances `sum` is too near the width to tell (it has
  // `doubtful` characters that the font may join in ways no pair tells, or shape by the script's
  // context), the row is shaped from its start as the toolkit shapes it; `next` is where the row
  // would go on.
  const auto exceeds = [&](qreal sum, qreal overhang, int doubtful, qsizetype end, qsizetype next) {
    shapedNext.reset();
    if (std::abs(sum + overhang - width) > kDoubtfulAdvance * doubtful) {
      return sum + overhang > width;
    }
    const qsizetype rowStart = rows.back() - base;
    if (rowStart < 0 || next - rowStart > kShapedRowColumns) return sum + overhang > width;
    const std::optional<RowAdvances> shaped =
        ShapeRow(text, rowStart, end > rowStart ? lastGrapheme(rowStart, end) : end, end, next,
                 std::min(size, next + kShapingContext), advances.Font(),
                 [&](qsizetype position) { return lastGrapheme(rowStart, position); });
    if (!shaped) return sum + overhang > width;
    shapedNext = shaped->next;
    return shaped->end + shaped->overhang.value_or(overhang) > width;
  };
  const auto commit = [&](qsizetype position, bool word) {
    at = base + position;
    x = rowX;
    doubts = rowDoubts;
    inWord = word;
    done = at >= length;
  };
  // A word wider than a row, [begin, end) of it: as many graphemes as fit on each row, at least
  // one. True when a new row met an old one.
  const auto breakWord = [&](qsizetype begin, qsizetype end) {
    for (qsizetype position = begin; position < end;) {
      qsizetype next = position;
      characterAt(next);
      while (next < end && !graphemeBoundary(next)) characterAt(next);
      const int doubtedBefore = doubted;
      const qreal advance = widthOf(position, next);
      const int graphemeDoubts = doubted - doubtedBefore;
      qsizetype first = position;
      const qreal overhang = advances.Overhang(characterAt(first));
      const bool over = exceeds(rowX + advance, overhang, rowDoubts + graphemeDoubts, next, next);
      if (over && rows.back() < base + position) {
        if (Push(rows, base + position)) return true;
        rowX = advance;
        rowDoubts = graphemeDoubts;
      } else {
        rowX = !over && shapedNext ? *shapedNext : rowX + advance;
        rowDoubts += graphemeDoubts;
      }
      position = next;
    }
    return false;
  };

  LineBreaks breaks(text);
  if (inWord) {
    const qsizetype to = breaks.NextRowStart(from);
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
  for (qsizetype to = breaks.NextRowStart(from);; to = breaks.NextRowStart(from)) {
    if (to > trusted) {
      // The word at `from` goes on past what this stretch tells; if what it tells is already
      // wider than a row, the word breaks at graphemes whatever follows.
      const qsizetype limit = wordLimit(from);
      if (limit > from && widthOf(from, limit) > width) {
        if (rows.back() < base + from) {
          if (Push(rows, base + from)) return true;
          rowX = 0;
          rowDoubts = 0;
        }
        if (breakWord(from, limit)) return true;
        commit(limit, true);
        return true;
      }
      commit(from, false);
      return from > firstFrom;
    }
    const qsizetype contentEnd = contentEndOf(from, to);
    const int doubtedBefore = doubted;
    const qreal content = widthOf(from, contentEnd);
    const qreal overhang = contentEnd > from ? lastOverhang(from, contentEnd) : 0;
    const qreal blanks = widthOf(contentEnd, to);
    const int wordDoubts = doubted - doubtedBefore;
    bool over = exceeds(rowX + content, overhang, rowDoubts + wordDoubts, contentEnd, to);
    if (over && rows.back() < base + from) {
      if (Push(rows, base + from)) return true;
      rowX = 0;
      rowDoubts = 0;
      over = exceeds(content, overhang, wordDoubts, contentEnd, to);
    }
    if (!over) {
      rowX = shapedNext ? *shapedNext : rowX + content + blanks;
      rowDoubts += wordDoubts;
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
    Column from = wrapping.at - std::min(wrapping.at, kContextColumns);
    // From the last row's start, so that the row can be shaped whole when its end is in doubt.
    if (wrapping.at - rowStarts_.back() <= kShapedRowColumns) {
      from = std::min(from, rowStarts_.back());
    }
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
  // Blanks hanging past the row's end put the caret at its edge, as the toolkit's wrapped lines
  // do.
  return std::clamp<qreal>(shaped.Line().cursorToX(shaped.PositionOf(column, RowEnd(row))), 0,
                           width_);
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
  old.doubts = wrapping.doubts;
  old.inWord = wrapping.inWord;
  old.done = wrapping.done;
  rowStarts_.resize(kept + 1);

  wrapping.at = rowStarts_.back();
  wrapping.x = 0;
  wrapping.doubts = 0;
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
