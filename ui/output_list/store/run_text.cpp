// Counts and positions in a series run's text: whole records in closed form from the run's
// lengths, and inside a record its fixed texts by their marks and its value made apart.
#include "ui/output_list/store/run_text.h"

#include <algorithm>
#include <utility>

namespace output_list {
namespace {

using engine::Integer;

// Bytes between two marks of a fixed text: a stretch of one is counted or searched by reading
// at most this much.
constexpr std::uint64_t kMarkDistance = 4096;

constexpr TextCounts kBreakCounts{1, 1, 1};

}  // namespace

MarkedText::MarkedText(std::string_view text) : text_(text) {
  // `text_` is only a view, so the text must outlive this object. After the mark at 0, one is
  // stored for each full distance: 10000 bytes give marks at 0, 4096 and 8192.
  marks_.reserve(text.size() / kMarkDistance + 1);
  marks_.push_back({});
  for (std::uint64_t at = 0; at < text.size(); at += kMarkDistance) {
    counts_ += CountText(text.substr(at, kMarkDistance));
    if (at + kMarkDistance <= text.size()) marks_.push_back(counts_);
  }
}

TextCounts MarkedText::CountsBefore(std::uint64_t offset) const {
  // Below the text's size the mark's index is always in range: offset 9000 takes the mark at 8192
  // and reads 808 bytes.
  if (offset >= text_.size()) return counts_;
  const std::uint64_t mark = offset / kMarkDistance;
  const std::uint64_t markOffset = mark * kMarkDistance;
  TextCounts counts = marks_[mark];
  counts += CountText(text_.substr(markOffset, offset - markOffset));
  return counts;
}

std::uint64_t MarkedText::Seek(std::uint64_t from, std::uint64_t count,
                               std::uint64_t TextCounts::*counted,
                               std::size_t (*find)(std::string_view, std::uint64_t)) const {
  // Counted from the text's start, as the marks are. With 3 breaks before `from` and `count` 4 the
  // target is 7; if the marks hold 0, 5 and 9, the search starts at the second, unless `from` lies
  // later, and looks for break 2 from there.
  const std::uint64_t target = CountsBefore(from).*counted + count;
  if (target >= counts_.*counted) return text_.size();
  // The last mark with no more of them before it than the target: what is sought lies after it,
  // within a mark's distance (a character cut by the mark was counted before it, so the unit's
  // character starts after the mark too).
  const auto after = std::upper_bound(
      marks_.begin(), marks_.end(), target,
      [counted](std::uint64_t sought, const TextCounts& mark) { return sought < mark.*counted; });
  const std::uint64_t start = std::max<std::uint64_t>(
      from, static_cast<std::uint64_t>(after - marks_.begin() - 1) * kMarkDistance);
  return start + find(text_.substr(start), target - CountsBefore(start).*counted);
}

std::uint64_t MarkedText::OffsetOfUnit(std::uint64_t from, std::uint64_t unit) const {
  return Seek(from, unit, &TextCounts::utf16, output_list::OffsetOfUnit);
}

std::uint64_t MarkedText::OffsetAfterBreak(std::uint64_t from, std::uint64_t index) const {
  return Seek(from, index, &TextCounts::breaks, output_list::OffsetAfterBreak);
}

RunText::RunText(std::shared_ptr<const engine::SeriesRun> series) : run_(std::move(series)) {
  parts_.reserve(run_->FixedParts().size());
  for (const auto& part : run_->FixedParts()) {
    parts_.emplace_back(part);
    fixed_ += parts_.back().Counts();
  }
}

// The same value stands between each two fixed parts: "a=", ", b=" and "" with value 7 give "a=7,
// b=7" and the break, in stretches at 0, 2, 3, 7, 8 and 8. Empty parts are handed over too, so a
// visitor must bear stretches of no length. With a single part no value is made.
template <class Visit>
void RunText::ForEachStretch(Integer record, engine::IntegerTextBuffer& value,
                             Visit&& visit) const {
  std::string_view digits;
  if (parts_.size() > 1) digits = engine::IntegerToText(run_->ValueAt(record), value);
  const TextCounts digitCounts{digits.size(), digits.size(), 0};
  std::uint64_t at = 0;
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    if (part > 0) {
      if (!visit(at, Stretch{digits, nullptr, digitCounts})) return;
      at += digits.size();
    }
    const MarkedText& fixed = parts_[part];
    if (!visit(at, Stretch{fixed.Text(), &fixed, fixed.Counts()})) return;
    at += fixed.Size();
  }
  visit(at, Stretch{"\n", nullptr, kBreakCounts});
}

TextCounts RunText::RecordCounts(Integer record, std::uint64_t from, std::uint64_t to) const {
  TextCounts counts;
  engine::IntegerTextBuffer value;
  ForEachStretch(record, value, [&](std::uint64_t at, const Stretch& stretch) {
    const std::uint64_t end = at + stretch.text.size();
    if (end <= from) return true;
    if (at >= to) return false;
    const std::uint64_t lo = std::max(from, at) - at;
    const std::uint64_t hi = std::min(to, end) - at;
    // A whole stretch needs no reading, since its counts are at hand; a cut fixed text goes by its
    // marks, and a cut value is short enough to count directly.
    if (lo == 0 && hi == stretch.text.size()) {
      counts += stretch.counts;
    } else if (stretch.marked) {
      counts += stretch.marked->CountsOf(lo, hi);
    } else {
      counts += CountText(stretch.text.substr(lo, hi - lo));
    }
    return true;
  });
  return counts;
}

TextCounts RunText::CountsOf(std::uint64_t begin, std::uint64_t end) const {
  if (begin >= end) return {};
  const Integer first = RecordOf(begin);
  const std::uint64_t firstStart = RecordStart(first);
  const std::uint64_t firstEnd = RecordStart(first + 1);
  if (end <= firstEnd) return RecordCounts(first, begin - firstStart, end - firstStart);
  TextCounts counts = RecordCounts(first, begin - firstStart, firstEnd - firstStart);
  const Integer last = RecordOf(end);
  const std::uint64_t lastStart = RecordStart(last);
  // `end` lies beyond the first record here, so `last` is at least `first + 1` and this cannot go
  // below zero.
  const auto whole = static_cast<std::uint64_t>(last - first - 1);
  const std::uint64_t wholeBytes = lastStart - firstEnd;
  counts.bytes += wholeBytes;
  counts.breaks += whole * (fixed_.breaks + 1);
  // Only the fixed parts can have fewer units than bytes. Three whole records of a 2-byte, 1-unit
  // fixed text and a one-digit value take 12 bytes with their breaks, and 12 - 3 * (2 - 1) = 9
  // units.
  counts.utf16 += wholeBytes - whole * (fixed_.bytes - fixed_.utf16);
  // When `end` is a record's start, or the run's end, where `last` is Records(), no partial record
  // is left to count.
  if (end > lastStart) counts += RecordCounts(last, 0, end - lastStart);
  return counts;
}

std::uint64_t RunText::OffsetAfterBreak(std::uint64_t begin, std::uint64_t index) const {
  // Breaks are numbered from the run's start because every record has equally many: with 2 in the
  // fixed parts, target 7 is break 1 of record 2, both from 0. The break must exist, as the record
  // is not compared with Records().
  const std::uint64_t target = CountsOf(0, begin).breaks + index;
  const auto record = static_cast<Integer>(target / (fixed_.breaks + 1));
  std::uint64_t breaks = target % (fixed_.breaks + 1);
  std::uint64_t found = 0;
  engine::IntegerTextBuffer value;
  ForEachStretch(record, value, [&](std::uint64_t at, const Stretch& stretch) {
    // The remainder is at most the number of breaks in the fixed parts, so the closing '\n' stops
    // the walk at the latest.
    if (stretch.counts.breaks <= breaks) {
      breaks -= stretch.counts.breaks;
      return true;
    }
    found = at + (stretch.marked ? stretch.marked->OffsetAfterBreak(0, breaks)
                                 : output_list::OffsetAfterBreak(stretch.text, breaks));
    return false;
  });
  return RecordStart(record) + found;
}

std::uint64_t RunText::OffsetOfUnit(std::uint64_t begin, std::uint64_t unit) const {
  const Integer first = RecordOf(begin);
  const std::uint64_t target =
      Utf16BeforeRecord(first) + CountsOf(RecordStart(first), begin).utf16 + unit;
  // The last record whose start lies at or before the unit: units before a record grow with it.
  // With ASCII fixed parts units are bytes, and the run finds the record itself.
  Integer low = first;
  Integer high = Records() - 1;
  if (fixed_.bytes == fixed_.utf16) low = high = std::min(RecordOf(target), high);
  while (low < high) {
    // Rounded up so that `low = middle` always advances: with 4 and 5 left, rounding down would
    // try 4 forever.
    const Integer middle = low + (high - low + 1) / 2;
    if (Utf16BeforeRecord(middle) <= target) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::uint64_t units = target - Utf16BeforeRecord(low);
  // Kept when the units run past the record's last stretch: the result is then the start of the
  // next record, or the run's end after the last one.
  std::uint64_t found = RecordStart(low + 1) - RecordStart(low);
  engine::IntegerTextBuffer value;
  ForEachStretch(low, value, [&](std::uint64_t at, const Stretch& stretch) {
    if (stretch.counts.utf16 <= units) {
      units -= stretch.counts.utf16;
      return true;
    }
    found = at + (stretch.marked ? stretch.marked->OffsetOfUnit(0, units)
                                 : output_list::OffsetOfUnit(stretch.text, units));
    return false;
  });
  return std::max(RecordStart(low) + found, begin);
}

unsigned char RunText::ByteAt(std::uint64_t offset) const {
  const Integer record = RecordOf(offset);
  const std::uint64_t local = offset - RecordStart(record);
  unsigned char byte = 0;
  engine::IntegerTextBuffer value;
  ForEachStretch(record, value, [&](std::uint64_t at, const Stretch& stretch) {
    // Stretches of no length pass this test too, so the index below always lies inside its
    // stretch.
    if (local >= at + stretch.text.size()) return true;
    byte = static_cast<unsigned char>(stretch.text[local - at]);
    return false;
  });
  return byte;
}

bool RunText::Read(std::uint64_t begin, std::uint64_t end,
                   const std::function<bool(std::string_view)>& visit) const {
  bool going = true;
  // Apart from `visit`, only `end` stops this loop, so it must not exceed End().
  for (Integer record = RecordOf(begin); going; ++record) {
    const std::uint64_t start = RecordStart(record);
    if (start >= end) break;
    engine::IntegerTextBuffer value;
    ForEachStretch(record, value, [&](std::uint64_t at, const Stretch& stretch) {
      const std::uint64_t from = std::max(begin, start + at);
      const std::uint64_t to = std::min(end, start + at + stretch.text.size());
      // Nothing to hand over: a stretch that is empty or before `begin` is passed, one at or after
      // `end` stops the walk. `going` stays true then, since only `visit` may make the result
      // false.
      if (from >= to) return start + at < end;
      // A value's digits live in `value`, which is gone after this record, so `visit` must copy
      // what it wants to keep.
      going = visit(stretch.text.substr(from - start - at, to - from));
      return going;
    });
  }
  return going;
}

}  // namespace output_list
