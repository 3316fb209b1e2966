#include "ui/output_list/layout/view_layout.h"

#include <algorithm>
#include <cmath>

namespace output_list {

ViewLayout::ViewLayout(const LineSource& source)
    : source_(source), advances_(std::make_unique<CharacterAdvances>(QFont())) {}

void ViewLayout::SetFont(const QFont& font) {
  advances_ = std::make_unique<CharacterAdvances>(font);
  InvalidateAll();
}

void ViewLayout::SetSize(qreal width, qreal height) {
  if (width != width_) InvalidateAll();
  width_ = width;
  height_ = height;
}

void ViewLayout::InvalidateFrom(std::uint64_t line) {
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
  byLine_.clear();
  recent_.clear();
}

void ViewLayout::Edited(std::uint64_t line, Column column, Column removed, Column inserted) {
  auto known = byLine_.find(line);
  if (known != byLine_.end()) known->second->second->Edited(column, removed, inserted);
}

void ViewLayout::Split(std::uint64_t line, Column column) {
  auto known = byLine_.find(line);
  std::unique_ptr<LineLayout> rest =
      known != byLine_.end() ? known->second->second->SplitAt(column) : nullptr;
  Renumber(line, 1);
  if (rest) Keep(line + 1, std::move(rest));
}

void ViewLayout::Joined(std::uint64_t line) {
  auto first = byLine_.find(line);
  auto second = byLine_.find(line + 1);
  if (first != byLine_.end()) {
    first->second->second->JoinedWith(second != byLine_.end() ? second->second->second.get()
                                                              : nullptr);
  }
  if (second != byLine_.end()) {
    recent_.erase(second->second);
    byLine_.erase(second);
  }
  Renumber(line + 1, -1);
}

void ViewLayout::Renumber(std::uint64_t line, int lines) {
  byLine_.clear();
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
  byLine_[line] = recent_.begin();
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
  if (top_.row < 0) top_.row = 0;
  LineLayout& layout = Layout(top_.line);
  if (!layout.HasRow(top_.row)) top_.row = layout.RowCount() - 1;
}

RowIndex ViewLayout::Top() {
  Normalize();
  return top_;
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
  row = {row.line + 1, 0};
  return true;
}

bool ViewLayout::PreviousRow(RowIndex& row) {
  if (row.row > 0) {
    --row.row;
    return true;
  }
  if (row.line == 0) return false;
  row.line -= 1;
  row.row = Layout(row.line).RowCount() - 1;
  return true;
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

void ViewLayout::EnsureVisible(TextPosition position) {
  Normalize();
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
  if (!RowTop(RowOf(position), y)) return {};
  return {XOf(position), y, 1, RowHeight()};
}

}  // namespace output_list
