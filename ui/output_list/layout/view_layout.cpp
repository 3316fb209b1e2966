#include "ui/output_list/layout/view_layout.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace output_list {

namespace {

// After the width changed, a line is laid out from an anchor at the view's top when the top lies
// this deep in it: wrapping the rows before it would take longer than a frame.
constexpr Column kAnchorColumns = Column{1} << 16;
// A caret far from the rows found is shown from an anchor this many columns before it: enough
// for the rows of a screen above it, few enough to wrap within a frame.
constexpr Column kAnchorLead = 8192;

}  // namespace

ViewLayout::ViewLayout(const LineSource& source)
    : source_(source), advances_(std::make_unique<CharacterAdvances>(QFont())) {}

void ViewLayout::SetFont(const QFont& font) {
  advances_ = std::make_unique<CharacterAdvances>(font);
  InvalidateAll();
}

void ViewLayout::SetSize(qreal width, qreal height) {
  height_ = height;
  if (width == width_) return;
  // The text the view's top showed stays at the top: the row that begins where it began.
  Column topColumn = 0;
  if (auto known = byLine_.find(top_.line); known != byLine_.end()) {
    LineLayout& layout = *known->second->second;
    if (layout.HasRow(top_.row)) topColumn = layout.RowStart(top_.row);
  }
  // Long runs of blanks read for the old width are what the text holds for the new one too.
  std::vector<std::pair<std::uint64_t, LineWrapper::Spaces>> spaces;
  for (const auto& [line, layout] : recent_) {
    const std::optional<LineWrapper::Spaces> read = layout->SpacesRead();
    if (read && read->to - read->from >= kAnchorColumns) spaces.emplace_back(line, *read);
  }
  // The new layouts are made before the old ones go, so that a failure leaves the old width.
  decltype(recent_) laidOut;
  decltype(byLine_) byLine;
  if (topColumn >= kAnchorColumns && top_.line < source_.LineCount()) {
    laidOut.emplace_front(
        top_.line, std::make_unique<LineLayout>(source_, top_.line, *advances_, width, topColumn));
    byLine[top_.line] = laidOut.begin();
  }
  recent_.swap(laidOut);
  byLine_.swap(byLine);
  anchored_.reset();
  width_ = width;
  if (!recent_.empty() && recent_.front().second->Anchored()) {
    anchored_ = top_.line;
    top_.row = 0;
  }
  for (const auto& [line, run] : spaces) Layout(line).KnowSpaces(run);
}

bool ViewLayout::Settle(std::chrono::steady_clock::time_point deadline) {
  if (!anchored_) return true;
  auto known = byLine_.find(*anchored_);
  if (known == byLine_.end()) {
    anchored_.reset();
    return true;
  }
  LineLayout& layout = *known->second->second;
  std::optional<Column> topColumn;
  if (top_.line == *anchored_ && layout.HasRow(top_.row)) topColumn = layout.RowStart(top_.row);
  if (!layout.Settle(deadline)) return false;
  anchored_.reset();
  if (topColumn) TopAt(*topColumn);
  return true;
}

LineLayout* ViewLayout::AnchoredTop() {
  if (!anchored_ || *anchored_ != top_.line) return nullptr;
  auto known = byLine_.find(top_.line);
  if (known == byLine_.end() || !known->second->second->Anchored()) return nullptr;
  return known->second->second.get();
}

void ViewLayout::TopAt(Column column) {
  LineLayout& layout = Layout(top_.line);
  top_.row = layout.RowOf(std::clamp<Column>(column, 0, layout.Length()));
}

void ViewLayout::TopAtOrAnchor(Column column) {
  LineLayout& layout = Layout(top_.line);
  column = std::clamp<Column>(column, 0, layout.Length());
  if (column < kAnchorColumns || layout.RowNear(column, kAnchorColumns)) {
    top_.row = layout.RowOf(column);
    return;
  }
  // Made before the old layout goes, so that a failure leaves the view as it was. At the line's
  // very end, its last character begins the top row.
  auto anchored =
      std::make_unique<LineLayout>(source_, top_.line, *advances_, width_,
                                   GraphemeStart(top_.line, std::min(column, layout.Length() - 1)));
  if (!anchored->Anchored()) {
    top_.row = layout.RowOf(column);
    return;
  }
  Install(top_.line, std::move(anchored));
  top_.row = 0;
}

std::unique_ptr<LineLayout> ViewLayout::LaidOutBefore(std::uint64_t line, Column column) const {
  const Column from = column - kAnchorLead;
  // Not far into the line, its own rows are found from the start at once.
  if (from < kAnchorColumns) return std::make_unique<LineLayout>(source_, line, *advances_, width_);
  return std::make_unique<LineLayout>(source_, line, *advances_, width_, GraphemeStart(line, from));
}

void ViewLayout::Install(std::uint64_t line, std::unique_ptr<LineLayout> layout) {
  const bool anchored = layout->Anchored();
  // One line at a time is laid out from an anchor: another one is laid out anew when next shown.
  if (anchored_ && *anchored_ != line) DropLine(*anchored_);
  byLine_.find(line)->second->second = std::move(layout);
  anchored_.reset();
  if (anchored) anchored_ = line;
}

void ViewLayout::InvalidateFrom(std::uint64_t line) {
  if (anchored_ && *anchored_ >= line) {
    // The top's row is numbered as the line's own rows number it from now on.
    if (LineLayout* anchored = AnchoredTop(); anchored && anchored->HasRow(top_.row)) {
      const Column column = anchored->RowStart(top_.row);
      anchored_.reset();
      DropFrom(line);
      TopAtOrAnchor(column);
      return;
    }
    anchored_.reset();
  }
  DropFrom(line);
}

void ViewLayout::DropLine(std::uint64_t line) {
  auto known = byLine_.find(line);
  if (known == byLine_.end()) return;
  recent_.erase(known->second);
  byLine_.erase(known);
  if (anchored_ && *anchored_ == line) anchored_.reset();
}

void ViewLayout::DropFrom(std::uint64_t line) {
  for (auto entry = recent_.begin(); entry != recent_.end();) {
    if (entry->first >= line) {
      byLine_.erase(entry->first);
      entry = recent_.erase(entry);
    } else {
      ++entry;
    }
  }
}

void ViewLayout::InvalidateAll() {
  anchored_.reset();
  byLine_.clear();
  recent_.clear();
}

void ViewLayout::Edited(std::uint64_t line, Column column, Column removed, Column inserted) {
  auto known = byLine_.find(line);
  if (known == byLine_.end()) return;
  LineLayout& layout = *known->second->second;
  // The top's text moves with the edit when the layout leaves its anchor.
  std::optional<Column> topColumn;
  if (AnchoredTop() == &layout && layout.HasRow(top_.row)) topColumn = layout.RowStart(top_.row);
  layout.Edited(column, removed, inserted);
  if (!topColumn || layout.Anchored()) return;
  anchored_.reset();
  if (column < *topColumn) {
    *topColumn = column + removed >= *topColumn ? column : *topColumn + inserted - removed;
  }
  TopAtOrAnchor(*topColumn);
}

void ViewLayout::Split(std::uint64_t line, Column column) {
  auto known = byLine_.find(line);
  std::optional<Column> topColumn;
  if (known != byLine_.end() && AnchoredTop() == known->second->second.get() &&
      known->second->second->HasRow(top_.row)) {
    topColumn = known->second->second->RowStart(top_.row);
  }
  if (anchored_ && *anchored_ == line) anchored_.reset();
  std::unique_ptr<LineLayout> rest =
      known != byLine_.end() ? known->second->second->SplitAt(column) : nullptr;
  Renumber(line, 1);
  if (rest) Keep(line + 1, std::move(rest));
  if (topColumn) TopAtOrAnchor(std::min(*topColumn, column));
}

void ViewLayout::Joined(std::uint64_t line) {
  auto first = byLine_.find(line);
  auto second = byLine_.find(line + 1);
  std::optional<Column> topColumn;
  if (LineLayout* anchored = AnchoredTop();
      anchored && top_.line - line <= 1 && anchored->HasRow(top_.row)) {
    topColumn = anchored->RowStart(top_.row);
    // Columns of the second line come after the first's, which are as many as it had.
    if (top_.line == line + 1) {
      *topColumn += source_.LineLength(line) - anchored->Length();
      top_.line = line;
    }
  }
  if (anchored_ && *anchored_ - line <= 1) anchored_.reset();
  if (first != byLine_.end()) {
    first->second->second->JoinedWith(second != byLine_.end() ? second->second->second.get()
                                                              : nullptr);
  }
  if (second != byLine_.end()) {
    recent_.erase(second->second);
    byLine_.erase(second);
  }
  Renumber(line + 1, -1);
  if (topColumn) TopAtOrAnchor(*topColumn);
}

void ViewLayout::Renumber(std::uint64_t line, int lines) {
  byLine_.clear();
  if (anchored_ && *anchored_ > line) {
    *anchored_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(*anchored_) + lines);
  }
  for (auto entry = recent_.begin(); entry != recent_.end(); ++entry) {
    if (entry->first > line) {
      entry->first += static_cast<std::uint64_t>(static_cast<std::int64_t>(lines));
      entry->second->MovedTo(entry->first);
    }
    byLine_[entry->first] = entry;
  }
}

LineLayout& ViewLayout::Layout(std::uint64_t line) {
  auto known = byLine_.find(line);
  if (known != byLine_.end()) {
    recent_.splice(recent_.begin(), recent_, known->second);
    return *recent_.front().second;
  }
  Keep(line, std::make_unique<LineLayout>(source_, line, *advances_, width_));
  return *recent_.front().second;
}

void ViewLayout::Keep(std::uint64_t line, std::unique_ptr<LineLayout> layout) {
  recent_.emplace_front(line, std::move(layout));
  try {
    byLine_[line] = recent_.begin();
  } catch (...) {
    // The list and the map hold the same layouts.
    recent_.pop_front();
    throw;
  }
  // Enough for a few screens, so that moving about near the caret lays out nothing twice.
  const std::size_t kept =
      std::max<std::size_t>(128, 4 * static_cast<std::size_t>(WholeRowsShown()));
  while (recent_.size() > kept) {
    byLine_.erase(recent_.back().first);
    recent_.pop_back();
  }
}

void ViewLayout::Normalize() {
  const std::uint64_t lines = source_.LineCount();
  if (top_.line >= lines) top_ = {lines - 1, 0};
  LineLayout& layout = Layout(top_.line);
  if (top_.row < 0 && !layout.HasRow(top_.row)) top_.row = layout.FirstRow();
  if (!layout.HasRow(top_.row)) top_.row = layout.LastRow();
}

RowIndex ViewLayout::Top() {
  Normalize();
  return top_;
}

bool ViewLayout::AtTextStart() {
  Normalize();
  return top_.line == 0 && Layout(0).RowStart(top_.row) == 0;
}

int ViewLayout::WholeRowsShown() const {
  return std::max(1, static_cast<int>(std::floor(height_ / RowHeight())));
}

std::vector<RowIndex> ViewLayout::RowsShown() {
  Normalize();
  std::vector<RowIndex> rows;
  RowIndex row = top_;
  for (qreal y = 0;; y += RowHeight()) {
    rows.push_back(row);
    if (y + RowHeight() >= height_ || !NextRow(row)) break;
  }
  return rows;
}

bool ViewLayout::NextRow(RowIndex& row) {
  if (Layout(row.line).HasRow(row.row + 1)) {
    ++row.row;
    return true;
  }
  if (row.line + 1 >= source_.LineCount()) return false;
  row = {row.line + 1, Layout(row.line + 1).FirstRow()};
  return true;
}

bool ViewLayout::PreviousRow(RowIndex& row) {
  if (row.row == 0) AnchorAbove(row);
  // Above row 0 of a layout made from an anchor, the rows before the anchor are found first.
  if (row.row > 0 || row.row > Layout(row.line).FirstRow()) {
    --row.row;
    return true;
  }
  if (row.line == 0) return false;
  row.line -= 1;
  AnchorNearEnd(row.line);
  row.row = Layout(row.line).LastRow();
  return true;
}

void ViewLayout::AnchorNearEnd(std::uint64_t line) {
  const Column end = source_.LineLength(line);
  // Another line's anchor, or the top in this line, keep the rows as they are numbered.
  if (end - kAnchorLead < kAnchorColumns || (anchored_ && *anchored_ != line) ||
      top_.line == line || Layout(line).RowNear(end, kAnchorColumns)) {
    return;
  }
  Install(line, LaidOutBefore(line, end));
}

RowIndex ViewLayout::RowsFrom(RowIndex row, std::int64_t rows) {
  for (; rows > 0 && NextRow(row); --rows) {
  }
  for (; rows < 0 && PreviousRow(row); ++rows) {
  }
  return row;
}

bool ViewLayout::ScrollRows(std::int64_t rows) {
  Normalize();
  const RowIndex before = top_;
  if (rows > 0) {
    // The top goes down with the last whole row on screen until that is the text's last row;
    // rows beyond are wrapped only as far as the view goes.
    RowIndex bottom = top_;
    std::int64_t below = 0;
    while (below < WholeRowsShown() - 1 && NextRow(bottom)) ++below;
    if (below < WholeRowsShown() - 1) return false;
    for (; rows > 0 && NextRow(bottom); --rows) NextRow(top_);
  } else {
    top_ = RowsFrom(top_, rows);
  }
  return top_ != before;
}

void ViewLayout::AnchorNear(TextPosition position) {
  if (position.line >= source_.LineCount()) return;
  const std::uint64_t line = position.line;
  const Column column = std::clamp<Column>(position.column, 0, source_.LineLength(line));
  if (Layout(line).RowNear(column, kAnchorColumns)) return;
  // Made before the old layout goes, so that a failure leaves the view as it was.
  std::unique_ptr<LineLayout> anew = LaidOutBefore(line, column);
  const std::int64_t row = anew->RowOf(column);
  Install(line, std::move(anew));
  // The caret was far from the screen: the view comes to it from above, its row at the bottom,
  // as far as the rows from the anchor go.
  top_ = {line, std::max<std::int64_t>(0, row - (WholeRowsShown() - 1))};
}

void ViewLayout::AnchorAbove(RowIndex& row) {
  LineLayout& layout = Layout(row.line);
  if (!layout.Anchored()) return;
  const Column anchor = layout.RowStart(0);
  if (layout.RowNear(anchor - 1, kAnchorColumns)) return;
  // Made before the old layout goes, so that a failure leaves the view as it was.
  std::unique_ptr<LineLayout> anew = LaidOutBefore(row.line, anchor);
  const std::int64_t anchorRow = anew->RowOf(anchor);
  // The top's text stays at the top; it lies after the old anchor, near it.
  std::optional<std::int64_t> topRow;
  if (top_.line == row.line) topRow = anew->RowOf(layout.RowStart(top_.row));
  Install(row.line, std::move(anew));
  if (topRow) top_.row = *topRow;
  row.row = anchorRow;
}

Column ViewLayout::GraphemeStart(std::uint64_t line, Column column) const {
  constexpr Column kAround = 64;
  const LineStretch stretch = source_.Stretch(line, std::max<Column>(0, column - kAround),
                                              std::min(source_.LineLength(line), column + kAround));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stretch.text);
  graphemes.setPosition(std::clamp<qsizetype>(column - stretch.start, 0, stretch.text.size()));
  qsizetype at = graphemes.position();
  if (!graphemes.isAtBoundary()) at = graphemes.toPreviousBoundary();
  return stretch.start + std::max<qsizetype>(at, 0);
}

void ViewLayout::EnsureVisible(TextPosition position) {
  Normalize();
  AnchorNear(position);
  const RowIndex row = RowOf(position);
  if (row < top_) {
    top_ = row;
    return;
  }
  const int whole = WholeRowsShown();
  if (RowsFrom(top_, whole - 1) < row) top_ = RowsFrom(row, -(whole - 1));
}

RowIndex ViewLayout::RowOf(TextPosition position) {
  const std::uint64_t line = std::min(position.line, source_.LineCount() - 1);
  return {line, Layout(line).RowOf(position.column)};
}

std::optional<RowIndex> ViewLayout::ShownRowOf(TextPosition position) {
  const RowIndex top = Top();
  if (position.line < top.line ||
      (position.line == top.line && position.column < Layout(top.line).RowStart(top.row))) {
    return std::nullopt;
  }
  return RowOf(position);
}

qreal ViewLayout::XOf(TextPosition position) {
  LineLayout& layout = Layout(position.line);
  return layout.XOf(layout.RowOf(position.column), position.column);
}

TextPosition ViewLayout::PositionInRow(RowIndex row, qreal x) {
  return {row.line, Layout(row.line).ColumnAt(row.row, x)};
}

TextPosition ViewLayout::PositionAt(QPointF point) {
  const std::vector<RowIndex> rows = RowsShown();
  const auto index = static_cast<std::size_t>(
      std::clamp(std::floor(point.y() / RowHeight()), 0.0, static_cast<double>(rows.size() - 1)));
  return PositionInRow(rows[index], point.x());
}

bool ViewLayout::RowTop(RowIndex row, qreal& y) {
  const std::vector<RowIndex> rows = RowsShown();
  const auto found = std::find(rows.begin(), rows.end(), row);
  if (found == rows.end()) return false;
  y = static_cast<qreal>(found - rows.begin()) * RowHeight();
  return true;
}

QRectF ViewLayout::CaretRect(TextPosition position) {
  qreal y = 0;
  const std::optional<RowIndex> row = ShownRowOf(position);
  if (!row || !RowTop(*row, y)) return {};
  return {XOf(position), y, 1, RowHeight()};
}

}  // namespace output_list
