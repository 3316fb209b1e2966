// Counts and positions in a series run's text: whole records in closed form from the run's
// lengths, only the records at the ends of a stretch made and counted.
#include "ui/output_list/store/run_text.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace output_list {

using engine::Integer;

RunText::RunText(std::shared_ptr<const engine::SeriesRun> series) : run(std::move(series)) {
  for (const auto& part : run->FixedParts()) {
    const TextCounts counts = CountText(part);
    fixedBytes += counts.bytes;
    fixedUtf16 += counts.utf16;
    fixedBreaks += counts.breaks;
  }
}

TextCounts RunText::CountsOf(std::uint64_t begin, std::uint64_t end) const {
  if (begin >= end) return {};
  std::string record;
  const Integer first = RecordOf(begin);
  const std::uint64_t firstStart = RecordStart(first);
  MakeRecord(first, record);
  if (end <= firstStart + record.size()) {
    return CountText(std::string_view(record).substr(begin - firstStart, end - begin));
  }
  TextCounts counts = CountText(std::string_view(record).substr(begin - firstStart));
  const std::uint64_t wholeStart = firstStart + record.size();
  const Integer last = RecordOf(end);
  const std::uint64_t lastStart = RecordStart(last);
  const auto whole = static_cast<std::uint64_t>(last - first - 1);
  const std::uint64_t wholeBytes = lastStart - wholeStart;
  counts.bytes += wholeBytes;
  counts.breaks += whole * (fixedBreaks + 1);
  counts.utf16 += wholeBytes - whole * (fixedBytes - fixedUtf16);
  if (end > lastStart) {
    MakeRecord(last, record);
    counts += CountText(std::string_view(record).substr(0, end - lastStart));
  }
  return counts;
}

std::uint64_t RunText::OffsetAfterBreak(std::uint64_t begin, std::uint64_t index) const {
  const std::uint64_t target = CountsOf(0, begin).breaks + index;
  const Integer record = static_cast<Integer>(target / (fixedBreaks + 1));
  if (fixedBreaks == 0) return RecordStart(record + 1);
  std::string text;
  MakeRecord(record, text);
  return RecordStart(record) + output_list::OffsetAfterBreak(text, target % (fixedBreaks + 1));
}

std::uint64_t RunText::OffsetOfUnit(std::uint64_t begin, std::uint64_t unit) const {
  const Integer first = RecordOf(begin);
  const std::uint64_t target =
      Utf16BeforeRecord(first) + CountsOf(RecordStart(first), begin).utf16 + unit;
  // The last record whose start lies at or before the unit: units before a record grow with it.
  // With ASCII fixed parts units are bytes, and the run finds the record itself.
  Integer low = first;
  Integer high = Records() - 1;
  if (fixedBytes == fixedUtf16) low = high = std::min(RecordOf(target), high);
  while (low < high) {
    const Integer middle = low + (high - low + 1) / 2;
    if (Utf16BeforeRecord(middle) <= target) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  std::string text;
  MakeRecord(low, text);
  const std::uint64_t at =
      RecordStart(low) + output_list::OffsetOfUnit(text, target - Utf16BeforeRecord(low));
  return std::max(at, begin);
}

}  // namespace output_list
