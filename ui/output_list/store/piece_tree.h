// The pieces of a text in order, as an implicit treap: each node carries the counts of its
// subtree, so that a byte, a UTF-16 unit or a break is found, and an edit made, in O(log pieces).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/output_list/store/piece.h"
#include "ui/output_list/store/text_counts.h"

namespace output_list {

// What a node costs the capacity: itself and the allocator's bookkeeping around it. Counted so
// that a text of very many pieces (a slice pasted into itself again and again) is refused as its
// bytes would be, instead of filling the machine.
inline constexpr std::uint64_t kNodeBytes = 160;

// A node of the tree; `sum` holds the counts of its whole subtree.
struct PieceNode {
  explicit PieceNode(Budget& owner) : budget(owner) {}
  PieceNode(const PieceNode&) = delete;
  PieceNode& operator=(const PieceNode&) = delete;
  ~PieceNode() { budget.RefundStructure(kNodeBytes); }

  Budget& budget;
  Piece piece;
  TextCounts sum;
  std::uint32_t priority = 0;
  std::unique_ptr<PieceNode> left;
  std::unique_ptr<PieceNode> right;
};

// Ordered by position and balanced by priorities from a fixed-seed generator, so that runs of the
// program repeat exactly.
class PieceTree {
 public:
  using NodePtr = std::unique_ptr<PieceNode>;

  // Its nodes are charged to `budget`, which must outlive it.
  explicit PieceTree(Budget& budget);
  ~PieceTree();
  PieceTree(const PieceTree&) = delete;
  PieceTree& operator=(const PieceTree&) = delete;

  // The counts of all its pieces.
  const TextCounts& Sum() const { return root_ ? root_->sum : kNoCounts; }
  std::uint64_t Bytes() const { return Sum().bytes; }

  struct Found {
    const Piece* piece = nullptr;  // none past the end
    TextCounts before;             // of the text before the piece
    std::uint64_t local = 0;       // what is left of the target: inside the piece, or past the end
  };
  // The piece that holds unit `target` (from 0) of the count `field`.
  Found Descend(std::uint64_t TextCounts::*field, std::uint64_t target) const;

  // Calls visit(piece, from, to) for each piece's local part of [begin, end), in order, until
  // it returns false; false when it did.
  template <class Visit>
  bool ForEachPiece(std::uint64_t begin, std::uint64_t end, Visit& visit) const {
    return VisitPieces(root_.get(), 0, begin, end, visit);
  }

  // Makes `offset` a piece boundary. The text stays the same; only this may throw.
  void EnsureBoundary(std::uint64_t offset);

  // A replacement made ready: its nodes made and its ends made piece boundaries, the text as it
  // was, so that carrying it out cannot fail. Nothing else may change the tree in between.
  struct Prepared {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::vector<NodePtr> nodes;
  };
  Prepared Prepare(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces);
  void Apply(Prepared&& prepared) noexcept;
  // Replaces the bytes [begin, end) by `pieces`: either it is done or nothing changes.
  void Replace(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces);
  // Puts `piece` after every other; nothing changes when that fails.
  void PushBack(Piece piece);
  // Drops every piece from `offset`, a piece boundary, on.
  void Truncate(std::uint64_t offset) noexcept;

 private:
  template <class Visit>
  static bool VisitPieces(const PieceNode* node, std::uint64_t base, std::uint64_t begin,
                          std::uint64_t end, Visit& visit) {
    if (!node || base >= end || base + node->sum.bytes <= begin) return true;
    if (!VisitPieces(node->left.get(), base, begin, end, visit)) return false;
    const std::uint64_t start = base + (node->left ? node->left->sum.bytes : 0);
    const std::uint64_t stop = start + node->piece.counts.bytes;
    if (stop > begin && start < end) {
      if (!visit(node->piece, std::max(begin, start) - start, std::min(end, stop) - start)) {
        return false;
      }
    }
    return VisitPieces(node->right.get(), stop, begin, end, visit);
  }

  std::uint32_t NextPriority();
  NodePtr MakeNode(Piece piece);

  Budget& budget_;
  NodePtr root_;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace output_list
