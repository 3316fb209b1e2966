#include "ui/output_list/layout/line_layout.h"

#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace output_list {

namespace {

// A layout keeps this many rows; most lines have a row or two on screen at a time.
constexpr std::size_t kRowLayoutsKept = 64;

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\u3000';
}

}  // namespace

CharacterAdvances::CharacterAdvances(const QFont& font)
    : font_(font),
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

qreal CharacterAdvances::Kerning(char32_t left, char32_t right) {
  if (left == U'\t' || right == U'\t' || !font_.kerning()) return 0;
  const quint64 pair = (quint64{left} << 32) | right;
  auto known = kerning_.constFind(pair);
  if (known != kerning_.constEnd()) return *known;
  const char32_t both[] = {left, right};
  const qreal kerning =
      metrics_.horizontalAdvance(QString::fromUcs4(both, 2)) - Of(left) - Of(right);
  kerning_.insert(pair, kerning);
  return kerning;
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

std::vector<int> WrapRows(const QString& text, CharacterAdvances& advances, qreal width) {
  std::vector<int> rows{0};
  const int length = static_cast<int>(text.size());
  if (length == 0) return rows;
  width = std::max<qreal>(width, 1);
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  // The advance of the character at `at` with its kerning against the one before, which moves
  // past it.
  char32_t previous = 0;
  const auto advanceAt = [&](int& at) {
    char32_t character = units[at++];
    if (QChar::isHighSurrogate(character) && at < length && QChar::isLowSurrogate(units[at])) {
      character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units[at++]);
    }
    const qreal kerning = previous != 0 ? advances.Kerning(previous, character) : 0;
    previous = character;
    return advances.Of(character) + kerning;
  };
  // Between two characters below the combining marks (and no carriage return before a line
  // feed) there is always a grapheme boundary; only other text needs the finder, made the first
  // time it does.
  std::unique_ptr<QTextBoundaryFinder> graphemes;
  const auto graphemeBoundary = [&](int at) {
    if (units[at] < 0x300 && units[at - 1] < 0x300 && units[at - 1] != u'\r') return true;
    if (!graphemes) {
      graphemes = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, text);
    }
    graphemes->setPosition(at);
    return graphemes->isAtBoundary();
  };

  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qreal x = 0;  // of the current row so far, its hanging blanks included
  int from = 0;
  for (int to = static_cast<int>(breaks.toNextBoundary()); to > 0 && from < length;
       to = static_cast<int>(breaks.toNextBoundary())) {
    if (to <= from) continue;
    int contentEnd = to;
    while (contentEnd > from && IsBlank(units[contentEnd - 1])) --contentEnd;
    qreal content = 0;
    for (int at = from; at < contentEnd;) content += advanceAt(at);
    const qreal overhang = contentEnd > from ? advances.Overhang(units[contentEnd - 1]) : 0;
    qreal blanks = 0;
    for (int at = contentEnd; at < to;) blanks += advanceAt(at);

    if (x + content + overhang > width && rows.back() < from) {
      rows.push_back(from);
      x = 0;
    }
    if (x + content + overhang <= width) {
      x += content + blanks;
    } else {
      // A word wider than a row: as many graphemes as fit on each row, at least one.
      for (int at = from; at < contentEnd;) {
        int next = at;
        qreal advance = advanceAt(next);
        while (next < contentEnd && !graphemeBoundary(next)) advance += advanceAt(next);
        if (x + advance + advances.Overhang(units[next - 1]) > width && rows.back() < at) {
          rows.push_back(at);
          x = 0;
        }
        x += advance;
        at = next;
      }
      x += blanks;
    }
    from = to;
  }
  return rows;
}

LineLayout::LineLayout(QString text, CharacterAdvances& advances, qreal width,
                       QList<QTextLayout::FormatRange> formats)
    : text_(std::move(text)),
      font_(advances.Font()),
      width_(width),
      rowStarts_(WrapRows(text_, advances, width)),
      formats_(std::move(formats)) {}

int LineLayout::RowEnd(int row) const {
  return row + 1 < RowCount() ? RowStart(row + 1) : Length();
}

int LineLayout::RowOf(int column) const {
  const auto after = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), column);
  return std::max(0, static_cast<int>(after - rowStarts_.begin()) - 1);
}

int LineLayout::RowCaretEnd(int row) const {
  const int end = RowEnd(row);
  if (row + 1 >= RowCount()) return end;
  const int start = RowStart(row);
  if (end > start && QChar(text_[end - 1]).isSpace()) return end - 1;
  RowLine(row);
  return std::max(start, start + rowLayouts_.at(row)->previousCursorPosition(end - start));
}

qreal LineLayout::XOf(int row, int column) const {
  const int start = RowStart(row);
  return RowLine(row).cursorToX(std::clamp(column, start, RowEnd(row)) - start);
}

int LineLayout::ColumnAt(int row, qreal x) const {
  const int column = RowStart(row) + RowLine(row).xToCursor(x, QTextLine::CursorBetweenCharacters);
  return std::clamp(column, RowStart(row), RowCaretEnd(row));
}

qreal LineLayout::RowWidth(int row) const {
  return RowLine(row).naturalTextWidth();
}

QTextLine LineLayout::RowLine(int row) const {
  auto known = rowLayouts_.find(row);
  if (known != rowLayouts_.end()) return known->second->lineAt(0);
  if (rowLayouts_.size() >= kRowLayoutsKept) rowLayouts_.clear();

  const int start = RowStart(row);
  const int end = RowEnd(row);
  QString rowText = text_.mid(start, end - start);
  // A separator would end the toolkit's line early: the row must stay one line.
  for (QChar& unit : rowText) {
    if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) unit = u' ';
  }
  auto layout = std::make_unique<QTextLayout>(rowText, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  QList<QTextLayout::FormatRange> rowFormats;
  for (const QTextLayout::FormatRange& format : formats_) {
    const int from = std::max(format.start, start);
    const int to = std::min(format.start + format.length, end);
    if (from < to) rowFormats.append({from - start, to - from, format.format});
  }
  if (!rowFormats.isEmpty()) layout->setFormats(rowFormats);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(width_);
    line.setPosition({0, 0});
  }
  layout->endLayout();
  QTextLine result = layout->lineAt(0);
  rowLayouts_.emplace(row, std::move(layout));
  return result;
}

void LineLayout::DrawRow(QPainter& painter, QPointF position, int row,
                         const QList<QTextLayout::FormatRange>& formats) const {
  RowLine(row);
  const int start = RowStart(row);
  const int end = RowEnd(row);
  QList<QTextLayout::FormatRange> rowFormats;
  for (const QTextLayout::FormatRange& format : formats) {
    const int from = std::max(format.start, start);
    const int to = std::min(format.start + format.length, end);
    if (from < to) rowFormats.append({from - start, to - from, format.format});
  }
  rowLayouts_.at(row)->draw(&painter, position, rowFormats);
}

void LineLayout::DrawCaret(QPainter& painter, QPointF position, int row, int column,
                           int width) const {
  RowLine(row);
  const int start = RowStart(row);
  rowLayouts_.at(row)->drawCursor(&painter, position,
                                  std::clamp(column, start, RowEnd(row)) - start, width);
}

}  // namespace output_list
