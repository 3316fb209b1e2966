// A series run as the store sees it: its lines, each followed by '\n', as one text whose counts
// and positions are computed from the run's rule rather than from bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/series_run.h"
#include "ui/output_list/store/text_counts.h"

namespace output_list {

// Offsets are bytes of the run's text; a record is a line and its break.
struct RunText {
  std::shared_ptr<const engine::SeriesRun> run;
  std::uint64_t fixedBytes = 0;
  std::uint64_t fixedUtf16 = 0;
  std::uint64_t fixedBreaks = 0;

  explicit RunText(std::shared_ptr<const engine::SeriesRun> series);

  engine::Integer Records() const { return run->Count(); }
  std::uint64_t RecordStart(engine::Integer record) const {
    return run->BytesBefore(record) + static_cast<std::uint64_t>(record);
  }
  std::uint64_t End() const { return RecordStart(Records()); }
  // The record that holds `offset` (Records() at the end).
  engine::Integer RecordOf(std::uint64_t offset) const { return run->LineHoldingByte(offset, 1); }
  // The values' digits and signs are ASCII: a unit a byte.
  std::uint64_t Utf16BeforeRecord(engine::Integer record) const {
    const auto n = static_cast<std::uint64_t>(record);
    return run->BytesBefore(record) - n * fixedBytes + n * (fixedUtf16 + 1);
  }
  void MakeRecord(engine::Integer record, std::string& out) const {
    out.clear();
    run->AppendLineTo(out, record);
    out += '\n';
  }

  TextCounts CountsOf(std::uint64_t begin, std::uint64_t end) const;
  // The offset just after break number `index` (from 0) of the records from `begin` on.
  std::uint64_t OffsetAfterBreak(std::uint64_t begin, std::uint64_t index) const;
  // The character start that holds UTF-16 unit `unit` of the records from `begin` on.
  std::uint64_t OffsetOfUnit(std::uint64_t begin, std::uint64_t unit) const;
};

}  // namespace output_list
