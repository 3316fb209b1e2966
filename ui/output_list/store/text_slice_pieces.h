// What a TextSlice holds: its pieces in order and the budget of the store they came from, which
// the memory of the pieces is charged to.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/store/piece.h"
#include "ui/output_list/store/text_counts.h"
#include "ui/output_list/store/text_store.h"

namespace output_list {

struct TextSlice::Pieces {
  explicit Pieces(std::shared_ptr<Budget> owner) : budget(std::move(owner)) {}
  Pieces(const Pieces& other) : counts(other.counts), budget(other.budget) {
    Reserve(other.pieces.size());
    pieces = other.pieces;
  }
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() { budget->RefundStructure(charged); }

  // Room for `count` pieces, charged before it is taken; the pieces stay as they are.
  void Reserve(std::size_t count) {
    const std::uint64_t bytes = count * sizeof(Piece);
    if (bytes <= charged) return;
    budget->ChargeStructure(bytes - charged);
    try {
      pieces.reserve(count);
    } catch (...) {
      budget->RefundStructure(bytes - charged);
      throw;
    }
    charged = bytes;
  }
  // Holds `collected` as its pieces, charged; nothing changes when that fails.
  void Take(std::vector<Piece> collected) {
    const std::uint64_t bytes = collected.capacity() * sizeof(Piece);
    if (bytes > charged) budget->ChargeStructure(bytes - charged);
    if (bytes > charged) charged = bytes;
    pieces = std::move(collected);
    counts = TextCounts();
    for (const Piece& piece : pieces) counts += piece.counts;
  }

  std::vector<Piece> pieces;
  TextCounts counts;
  std::shared_ptr<Budget> budget;
  std::uint64_t charged = 0;  // structure bytes charged for `pieces`
};

}  // namespace output_list
