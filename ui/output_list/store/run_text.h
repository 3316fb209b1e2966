// A series run as the store sees it: its lines, each followed by '\n', as one text whose counts
// and positions are computed from the run's rule rather than from bytes. A line is never made
// whole to read a part of it: its fixed texts are read where they are, with marks of their
// counts, and its value is made apart, so that a stretch of a line of any length costs its own
// size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/integer_text.h"
#include "engine/series_run.h"
#include "ui/output_list/store/text_counts.h"

namespace output_list {

// A fixed text of a run's lines with the counts before every mark, so that a stretch of it is
// counted, and a unit or a break found in it, by reading at most a mark's distance.
class MarkedText {
 public:
  explicit MarkedText(std::string_view text);

  std::string_view Text() const { return text_; }
  std::uint64_t Size() const { return text_.size(); }
  const TextCounts& Counts() const { return counts_; }
  // Counts of [0, offset) and of [from, to).
  TextCounts CountsBefore(std::uint64_t offset) const;
  TextCounts CountsOf(std::uint64_t from, std::uint64_t to) const {
    return CountsBefore(to) - CountsBefore(from);
  }
  // The character start from `from` on that holds UTF-16 unit `unit` counted from `from`, and
  // the offset just after break `index` from `from` on; the text's size when there is none.
  std::uint64_t OffsetOfUnit(std::uint64_t from, std::uint64_t unit) const;
  std::uint64_t OffsetAfterBreak(std::uint64_t from, std::uint64_t index) const;

 private:
  // The offset from `from` on where `count` more of what `counted` counts have passed, found by
  // `find` from the last mark before it.
  std::uint64_t Seek(std::uint64_t from, std::uint64_t count, std::uint64_t TextCounts::*counted,
                     std::size_t (*find)(std::string_view, std::uint64_t)) const;

  std::string_view text_;
  TextCounts counts_;
  std::vector<TextCounts> marks_;  // counts of [0, i * kMarkDistance)
};

// Offsets are bytes of the run's text; a record is a line and its break.
class RunText {
 public:
  explicit RunText(std::shared_ptr<const engine::SeriesRun> series);

  const engine::SeriesRun& Run() const { return *run_; }
  std::uint64_t FixedBytes() const { return fixed_.bytes; }

  engine::Integer Records() const { return run_->Count(); }
  std::uint64_t RecordStart(engine::Integer record) const {
    return run_->BytesBefore(record) + static_cast<std::uint64_t>(record);
  }
  std::uint64_t End() const { return RecordStart(Records()); }
  // The record that holds `offset` (Records() at the end).
  engine::Integer RecordOf(std::uint64_t offset) const { return run_->LineHoldingByte(offset, 1); }
  // The values' digits and signs are ASCII: a unit a byte.
  std::uint64_t Utf16BeforeRecord(engine::Integer record) const {
    const auto n = static_cast<std::uint64_t>(record);
    return run_->BytesBefore(record) - n * fixed_.bytes + n * (fixed_.utf16 + 1);
  }

  TextCounts CountsOf(std::uint64_t begin, std::uint64_t end) const;
  // The offset just after break number `index` (from 0) of the records from `begin` on.
  std::uint64_t OffsetAfterBreak(std::uint64_t begin, std::uint64_t index) const;
  // The character start that holds UTF-16 unit `unit` of the records from `begin` on.
  std::uint64_t OffsetOfUnit(std::uint64_t begin, std::uint64_t unit) const;
  unsigned char ByteAt(std::uint64_t offset) const;
  // Hands the bytes [begin, end) to `visit` in order, in stretches that are the fixed texts and
  // values of the records; false when `visit` stopped.
  bool Read(std::uint64_t begin, std::uint64_t end,
            const std::function<bool(std::string_view)>& visit) const;

 private:
  // One of the stretches a record is made of: a fixed text, the value or the break.
  struct Stretch {
    std::string_view text;
    const MarkedText* marked = nullptr;  // for a fixed text
    TextCounts counts;
  };
  // Hands the stretches of `record` to `visit` with the record's offset where each begins, until
  // `visit` returns false. `value` holds the value's digits meanwhile.
  template <class Visit>
  void ForEachStretch(engine::Integer record, engine::IntegerTextBuffer& value,
                      Visit&& visit) const;
  // Counts of the record's bytes [from, to).
  TextCounts RecordCounts(engine::Integer record, std::uint64_t from, std::uint64_t to) const;

  std::shared_ptr<const engine::SeriesRun> run_;
  std::vector<MarkedText> parts_;
  TextCounts fixed_;  // of all fixed parts of a record together
};

}  // namespace output_list
