#include "ui/output_list/layout/row_shaping.h"

#include <QGlyphRun>
#include <QTextOption>

namespace output_list {

namespace {

// The toolkit's layout of one row: no wrapping, and left to right whatever the text, as the rows
// of a left-to-right editor are.
QTextOption RowOption() {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  return option;
}

}  // namespace

bool MayRunRightToLeft(char16_t unit) {
  return (unit >= 0x0590 && unit < 0x0900) || (unit >= 0xFB1D && unit < 0xFE00) ||
         (unit >= 0xFE70 && unit < 0xFF00) || unit == 0xD802 || unit == 0xD803 || unit == 0xD83A ||
         unit == 0xD83B || (unit >= 0x200E && unit <= 0x200F) ||
         (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

ShapedLine::ShapedLine(const QString& text, const QFont& font) : layout(text, font) {
  layout.setTextOption(RowOption());
  // Kept after the layout ends: else every position asked of the line shapes it again.
  layout.setCacheEnabled(true);
  layout.beginLayout();
  line = layout.createLine();
  if (line.isValid()) line.setNumColumns(static_cast<int>(text.size()));
  layout.endLayout();
}

std::optional<quint32> ShapedLine::FirstGlyph(qsizetype from, qsizetype to) const {
  const QList<QGlyphRun> runs = line.glyphRuns(static_cast<int>(from), static_cast<int>(to - from));
  if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty()) return std::nullopt;
  return runs.front().glyphIndexes().front();
}

ShapedRow::ShapedRow(const LineStretch& stretch, Column rowStart, const QFont& font, qreal width)
    : start(rowStart) {
  // Rows begin at characters, so the stretch begins with the row.
  const qsizetype skipped = static_cast<qsizetype>(start - stretch.start);
  text = stretch.text.mid(skipped);
  // A separator would end the toolkit's line early: the row must stay one line.
  for (QChar& unit : text) {
    if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) unit = u' ';
  }
  layout = std::make_unique<QTextLayout>(text, font);
  layout->setTextOption(RowOption());
  layout->setCacheEnabled(true);
  QList<QTextLayout::FormatRange> formats;
  for (const QTextLayout::FormatRange& format : stretch.formats) {
    const qsizetype from = std::max<qsizetype>(format.start - skipped, 0);
    const qsizetype to = std::min<qsizetype>(format.start + format.length - skipped, text.size());
    if (from < to)
      formats.append({static_cast<int>(from), static_cast<int>(to - from), format.format});
  }
  if (!formats.isEmpty()) layout->setFormats(formats);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(width);
    line.setPosition({0, 0});
  }
  layout->endLayout();
}

}  // namespace output_list
