// A piece of the store's text: a stretch of a stored chunk or of a series run's text, with its
// counts, so that the tree adds them up without looking at the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/store/run_text.h"
#include "ui/output_list/store/text_counts.h"

namespace output_list {

// Bytes [begin, end) of a chunk or of a run's text; positions called local count from `begin`.
struct Piece {
  std::shared_ptr<const Chunk> chunk;
  std::shared_ptr<const RunText> run;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  TextCounts counts;

  std::uint64_t Size() const { return end - begin; }
  std::string_view Stored() const {
    return std::string_view(chunk->bytes).substr(begin, end - begin);
  }
  // Counts of its local bytes [from, to).
  TextCounts CountsOf(std::uint64_t from, std::uint64_t to) const;
  // Its local bytes [from, to) as a piece of their own, counted, or with the counts given.
  Piece Part(std::uint64_t from, std::uint64_t to) const;
  Piece Part(std::uint64_t from, std::uint64_t to, const TextCounts& partCounts) const {
    Piece part = *this;
    part.begin = begin + from;
    part.end = begin + to;
    part.counts = partCounts;
    return part;
  }
  // Local positions of the byte after break `index` and of the character that holds UTF-16 unit
  // `unit`, both from 0.
  std::uint64_t OffsetAfterBreak(std::uint64_t index) const;
  std::uint64_t OffsetOfUnit(std::uint64_t unit) const;
  unsigned char ByteAt(std::uint64_t local) const;
  // Hands its local bytes [from, to) to `visit`, a record at a time for a run; false when
  // `visit` stopped.
  bool Read(std::uint64_t from, std::uint64_t to,
            const std::function<bool(std::string_view)>& visit) const;
};

// All of `chunk` as one piece.
Piece WholeChunk(std::shared_ptr<const Chunk> chunk);

}  // namespace output_list
