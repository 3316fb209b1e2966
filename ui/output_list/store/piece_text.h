// The store's text as pieces: the piece tree, the open tail after it that takes appended lines in
// place at memcpy speed, the budget their chunks are charged to, and the rules that keep the
// pieces few and their chunks compact whatever the edits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/store/piece.h"
#include "ui/output_list/store/piece_tree.h"
#include "ui/output_list/store/text_counts.h"

namespace output_list {

// Offsets are bytes of the whole text, tree and tail together. An edit either is done or
// changes nothing.
struct PieceText {
  std::shared_ptr<Budget> budget = std::make_shared<Budget>();
  PieceTree tree{*budget};
  // Logically after every piece of the tree; its chunk grows in place while no one shares it.
  Piece tail;
  TextCounts total;

  void Recount() {
    total = tree.Sum();
    total += tail.counts;
  }

  // The piece that holds unit `target` (from 0) of the count `field`, or none past the end.
  PieceTree::Found Descend(std::uint64_t TextCounts::*field, std::uint64_t target) const {
    PieceTree::Found found = tree.Descend(field, target);
    if (found.piece) return found;
    if (tail.chunk && found.local < tail.counts.*field) {
      found.piece = &tail;
    } else {
      found.local = 0;
    }
    return found;
  }

  TextCounts CountsBefore(std::uint64_t offset) const;
  unsigned char ByteAt(std::uint64_t offset) const;

  // Calls visit(piece, from, to) for each piece's local part of [begin, end), in order.
  template <class Visit>
  void ForEachPiece(std::uint64_t begin, std::uint64_t end, Visit visit) const {
    if (!tree.ForEachPiece(begin, end, visit)) return;
    const std::uint64_t start = tree.Bytes();
    if (tail.chunk && start + tail.Size() > begin && start < end) {
      visit(tail, std::max(begin, start) - start, std::min(end, start + tail.Size()) - start);
    }
  }

  // `text` as new chunks of at most about kChunkBytes each.
  std::vector<Piece> MakePieces(std::string_view text);
  // The pieces of [begin, end); small parts of big chunks at its ends are copied, when memory
  // allows, so that the slice does not hold the rest of those chunks alive.
  std::vector<Piece> Collect(std::uint64_t begin, std::uint64_t end);
  // The pieces that put `text` in over [begin, end), its small stored neighbours folded in with
  // it when memory allows; [begin, end) grows by the neighbours they replace, and `folded` gets
  // their counts.
  std::vector<Piece> PiecesFor(std::uint64_t& begin, std::uint64_t& end, std::string_view text,
                               TextCounts& folded);
  // `pieces` as the text should hold them: neighbours of one source joined, and runs of small
  // stored ones copied together when memory allows, so that a slice pasted into the text again
  // and again does not multiply its small pieces.
  std::vector<Piece> Coalesced(const std::vector<Piece>& pieces);
  // Readies the open tail to take `size` more bytes and charges them; false, with nothing
  // charged, when they are too many for it.
  bool PrepareAppend(std::size_t size);
  // Appends what PrepareAppend readied the tail and charged for.
  void ApplyAppend(std::string_view first, std::string_view second) noexcept;
  // Replaces the tree's bytes [begin, end) by `pieces`.
  void Replace(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces);
  // Puts the open tail into the tree, so that the tree holds the whole text.
  void SealTail();

  // Appends `first` and then `second` at the end, through the open tail.
  void Append(std::string_view first, std::string_view second);
  // The bytes [begin, end), at most the capacity.
  std::string Text(std::uint64_t begin, std::uint64_t end) const;

 private:
  // The stored part of the piece that ends at `offset` (before it) or starts there (after it)
  // that an edit at `offset` may copy into its own new chunk: a part small enough to merge with
  // `extra` more bytes, or one that uses less than half of its chunk.
  std::string_view FoldableBefore(std::uint64_t offset, std::size_t extra) const;
  std::string_view FoldableAfter(std::uint64_t offset, std::size_t extra) const;
  // A new open tail for `appending` more bytes, starting with the last piece of the tree when
  // that is small and stored.
  void OpenTail(std::size_t appending);
};

}  // namespace output_list
