/*
 * Answers where a line's rows begin, where a caret stands and how a row is painted, by wrapping
 * the line as far as the question needs and shaping the rows asked about. Row starts come from
 * `wrapper_`, but while an anchor is set, rows 0 and up come from the anchor's wrapper and
 * negative rows from `wrapper_`. Caret and drawing methods take a row's bounds from RowStart and
 * RowEnd and its layout from Shaped, which caches by row number. So a change of text or of
 * numbering has to empty that cache, and an edit has to reach each wrapper still in use.
 */
#include "ui/output_list/layout/line_layout.h"

#include <algorithm>

namespace output_list {

namespace {

// A layout keeps this many shaped rows; most lines have a row or two on screen at a time.
constexpr std::size_t kShapedRowsKept = 64;

}  // namespace

LineLayout::LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
                       qreal width)
    : source_(source),
      line_(line),
      advances_(advances),
      width_(width),
      wrapper_(source, line, advances, width) {}

LineLayout::LineLayout(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
                       qreal width, Column anchor)
    : LineLayout(source, line, advances, width) {
  // An anchor at 0 or at the line's end or past it is ignored: the layout then starts out settled,
  // with rows numbered from 0.
  if (anchor > 0 && anchor < Length()) {
    anchor_.reset(new Anchor{anchor, LineWrapper(source, line, advances, width, anchor)});
  }
}

LineLayout::~LineLayout() = default;

bool LineLayout::Settle(std::chrono::steady_clock::time_point deadline) {
  if (!anchor_) return true;
  // Stretches sized to take about a millisecond each, however much the text costs to wrap (emoji
  // a thousand times what plain words cost), so that the deadline is kept within one.
  using namespace std::chrono_literals;
  while (!wrapper_.WrappedPast(anchor_->column)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    wrapper_.WrapFurther(settleColumns_);
    const auto took = std::chrono::steady_clock::now() - now;
    // A quick stretch doubles the next one and a slow one halves it, between 64 and 1048576
    // columns: 2048 columns read in 300us make the next stretch 4096.
    if (took < 500us) settleColumns_ = std::min<Column>(2 * settleColumns_, Column{1} << 20);
    if (took > 2ms) settleColumns_ = std::max<Column>(settleColumns_ / 2, 64);
  }
  anchor_.reset();
  // Rows are cached by number, and without the anchor the same numbers mean other rows.
  shaped_.clear();
  return true;
}

// Needs an anchor. Counts the line's own row starts strictly before it: with starts 0, 80, 160 and
// an anchor at 100 the answer is 2, so row -1 covers 80 to 100, cut short at the anchor.
std::int64_t LineLayout::RowsBeforeAnchor() {
  while (!wrapper_.WrappedPast(anchor_->column)) wrapper_.WrapFurther();
  const std::vector<Column>& rows = wrapper_.RowStarts();
  return std::lower_bound(rows.begin(), rows.end(), anchor_->column) - rows.begin();
}

bool LineLayout::RowNear(Column column, Column columns) const {
  const auto near = [&](const LineWrapper& rows, Column target) {
    return target <= columns || rows.WrappedPast(target - columns);
  };
  // A row before the anchor gets its number by counting back from it, so the wrapping has to come
  // near the anchor, not just near `column`.
  if (anchor_ && column < anchor_->column) return near(wrapper_, anchor_->column);
  return near(anchor_ ? anchor_->rows : wrapper_, column);
}

std::int64_t LineLayout::FirstRow() {
  return anchor_ ? -RowsBeforeAnchor() : 0;
}

std::int64_t LineLayout::LastRow() {
  LineWrapper& rows = Rows();
  while (!rows.Done()) rows.WrapFurther();
  return static_cast<std::int64_t>(rows.RowStarts().size()) - 1;
}

bool LineLayout::HasRow(std::int64_t row) {
  if (row < 0) return anchor_ && row >= -RowsBeforeAnchor();
  LineWrapper& wrapper = Rows();
  const std::vector<Column>& rows = wrapper.RowStarts();
  while (static_cast<std::size_t>(row) >= rows.size() && !wrapper.Done()) wrapper.WrapFurther();
  return static_cast<std::size_t>(row) < rows.size();
}

Column LineLayout::RowStart(std::int64_t row) {
  // Called for its wrapping, not its answer: it finds the rows up to this one, and `at` below
  // throws if there is no such row.
  HasRow(row);
  if (row < 0 && anchor_) {
    // With 2 rows before the anchor, row -1 is entry 1 of the line's own rows and row -2 is entry
    // 0.
    return wrapper_.RowStarts().at(static_cast<std::size_t>(RowsBeforeAnchor() + row));
  }
  return Rows().RowStarts().at(static_cast<std::size_t>(row));
}

Column LineLayout::RowEnd(std::int64_t row) {
  return HasRow(row + 1) ? RowStart(row + 1) : Length();
}

std::int64_t LineLayout::RowOf(Column column) {
  if (anchor_ && column < anchor_->column) {
    const std::int64_t before = RowsBeforeAnchor();
    const std::vector<Column>& rows = wrapper_.RowStarts();
    // The search stops at the rows before the anchor, as `wrapper_` may already have found later
    // ones. With starts 0 and 80 before an anchor at 100, column 90 gives 2 - 1 - 2, row -1.
    const auto after = std::upper_bound(rows.begin(), rows.begin() + before, column);
    return std::max<std::int64_t>(1, after - rows.begin()) - 1 - before;
  }
  LineWrapper& wrapper = Rows();
  while (!wrapper.WrappedPast(column)) wrapper.WrapFurther();
  const std::vector<Column>& rows = wrapper.RowStarts();
  const auto after = std::upper_bound(rows.begin(), rows.end(), column);
  return std::max<std::int64_t>(0, (after - rows.begin()) - 1);
}

Column LineLayout::RowCaretEnd(std::int64_t row) {
  const Column end = RowEnd(row);
  // The last row has no row after it to claim its end column, so the caret may stand there.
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
  // The row's end column belongs to the next row, so a click past the text is pulled back: in a
  // row from 80 to 160 broken at a blank, to 159.
  return std::clamp(column, RowStart(row), RowCaretEnd(row));
}

qreal LineLayout::RowWidth(std::int64_t row) {
  return Shaped(row).Line().naturalTextWidth();
}

// The reference holds until the cache is emptied, which shaping another row can do; asking for the
// same row again leaves it valid.
ShapedRow& LineLayout::Shaped(std::int64_t row) {
  auto known = shaped_.find(row);
  if (known != shaped_.end()) return *known->second;
  if (shaped_.size() >= kShapedRowsKept) shaped_.clear();
  const Column start = RowStart(row);
  // Caps what is shaped, so a very long row does not become one huge string; callers must allow
  // for a text shorter than the row.
  const Column end = std::min(RowEnd(row), start + kShapedColumns);
  auto shaped = std::make_unique<ShapedRow>(source_.Stretch(line_, start, end), start,
                                            advances_.Font(), width_);
  return *shaped_.emplace(row, std::move(shaped)).first->second;
}

void LineLayout::DrawRow(QPainter& painter, QPointF position, std::int64_t row,
                         const QList<ColumnFormat>& formats) {
  const ShapedRow& shaped = Shaped(row);
  const Column end = std::min<Column>(RowEnd(row), shaped.start + shaped.text.size());
  QList<QTextLayout::FormatRange> rowFormats;
  for (const ColumnFormat& format : formats) {
    // Each format is cut to the shaped part of the row and made relative to it: columns 100 to 200
    // over a row from 80 to 160 become position 20, length 60.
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
  shaped_.clear();
  // Rows found from the anchor on go on from there after an edit at or past it; an edit before
  // it moves the text the anchor was in, and the line's own rows are found instead.
  if (anchor_ && column >= anchor_->column) {
    anchor_->rows.Edited(column, removed, inserted);
  } else {
    anchor_.reset();
  }
  // The line's own rows need the edit even while an anchor numbers the visible ones, since Settle
  // goes on from them and Length is read from here.
  wrapper_.Edited(column, removed, inserted);
}

std::unique_ptr<LineLayout> LineLayout::SplitAt(Column column) {
  anchor_.reset();
  auto rest = std::make_unique<LineLayout>(source_, line_ + 1, advances_, width_);
  // The rows after the break are handed over first, because the edit below removes them from this
  // line. Length still counts the old text there: 200 columns split at 150 lose 50.
  rest->wrapper_.ContinueFrom(wrapper_, column);
  Edited(column, Length() - column, 0);
  return rest;
}

void LineLayout::JoinedWith(const LineLayout* next) {
  anchor_.reset();
  shaped_.clear();
  // Length is still this line's own here, so it gives the column where the two lines meet.
  wrapper_.Joined(Length(), next ? &next->wrapper_ : nullptr);
}

void LineLayout::KnowSpaces(LineWrapper::Spaces spaces) {
  wrapper_.KnowSpaces(spaces);
  if (anchor_) anchor_->rows.KnowSpaces(spaces);
}

// Shaped rows are kept, since neither the text nor the row numbers change; both wrappers need the
// new number to read the right line later.
void LineLayout::MovedTo(std::uint64_t line) {
  line_ = line;
  wrapper_.MovedTo(line);
  if (anchor_) anchor_->rows.MovedTo(line);
}

}  // namespace output_list
