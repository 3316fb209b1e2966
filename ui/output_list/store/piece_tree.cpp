// Split and merge of the piece treap, and the edits made of them.
#include "ui/output_list/store/piece_tree.h"

#include <utility>

namespace output_list {
namespace {

using NodePtr = std::unique_ptr<PieceNode>;

const TextCounts& SumOf(const NodePtr& node) {
  return node ? node->sum : kNoCounts;
}

// Reads the children's sums as they stand, so they must be right first: whoever relinks a child
// calls this from the bottom up.
void Update(PieceNode& node) {
  node.sum = node.piece.counts;
  node.sum += SumOf(node.left);
  node.sum += SumOf(node.right);
}

NodePtr Merge(NodePtr left, NodePtr right) noexcept {
  if (!left) return right;
  if (!right) return left;
  if (left->priority >= right->priority) {
    left->right = Merge(std::move(left->right), std::move(right));
    Update(*left);
    return left;
  }
  right->left = Merge(std::move(left), std::move(right->left));
  Update(*right);
  return right;
}

// Splits at byte `offset`, which must lie on a piece boundary.
std::pair<NodePtr, NodePtr> Split(NodePtr node, std::uint64_t offset) noexcept {
  if (!node) return {};
  const std::uint64_t leftBytes = SumOf(node->left).bytes;
  if (offset <= leftBytes) {
    auto [first, second] = Split(std::move(node->left), offset);
    node->left = std::move(second);
    Update(*node);
    return {std::move(first), std::move(node)};
  }
  // The offset becomes relative to what follows this piece. One inside the piece would wrap below
  // zero, hence the boundary rule.
  auto [first, second] =
      Split(std::move(node->right), offset - leftBytes - node->piece.counts.bytes);
  node->right = std::move(first);
  Update(*node);
  return {std::move(node), std::move(second)};
}

// Replaces the piece of the node that starts at byte `offset` (a boundary) by `piece` of the
// same size; counts above it are brought up to date.
void ReplacePieceAt(PieceNode& node, std::uint64_t offset, Piece piece) noexcept {
  // The way down reads only the old counts and `Update` runs on the way back up, so the new piece
  // may also be shorter, as the left part from EnsureBoundary is.
  const std::uint64_t leftBytes = SumOf(node.left).bytes;
  if (offset < leftBytes) {
    ReplacePieceAt(*node.left, offset, std::move(piece));
  } else if (offset == leftBytes) {
    node.piece = std::move(piece);
  } else {
    ReplacePieceAt(*node.right, offset - leftBytes - node.piece.counts.bytes, std::move(piece));
  }
  Update(node);
}

}  // namespace

PieceTree::PieceTree(Budget& budget) : budget_(budget) {}
PieceTree::~PieceTree() = default;

std::uint32_t PieceTree::NextPriority() {
  // An xorshift step: a nonzero seed never becomes zero, a state it could not leave.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

PieceTree::NodePtr PieceTree::MakeNode(Piece piece) {
  budget_.ChargeStructure(kNodeBytes);
  NodePtr node;
  try {
    node = std::make_unique<PieceNode>(budget_);
  } catch (...) {
    // No node exists yet whose destructor would refund the charge; once one does, destroying it
    // gives the charge back.
    budget_.RefundStructure(kNodeBytes);
    throw;
  }
  node->priority = NextPriority();
  node->piece = std::move(piece);
  node->sum = node->piece.counts;
  return node;
}

PieceTree::Found PieceTree::Descend(std::uint64_t TextCounts::*field, std::uint64_t target) const {
  Found found;
  const PieceNode* node = root_.get();
  while (node) {
    const TextCounts& left = SumOf(node->left);
    if (target < left.*field) {
      node = node->left.get();
      continue;
    }
    target -= left.*field;
    found.before += left;
    // A piece with none of `field` is passed over: with breaks 2, 0 and 3 in three pieces, target
    // 2 ends at local 0 of the third.
    if (target < node->piece.counts.*field) {
      found.piece = &node->piece;
      found.local = target;
      return found;
    }
    target -= node->piece.counts.*field;
    found.before += node->piece.counts;
    node = node->right.get();
  }
  // Past the end `before` holds the whole tree's counts and `local` the excess, which
  // PieceText::Descend takes as the target in its tail.
  found.local = target;
  return found;
}

void PieceTree::EnsureBoundary(std::uint64_t offset) {
  if (offset == 0 || offset >= Bytes()) return;
  const Found found = Descend(&TextCounts::bytes, offset);
  if (found.local == 0) return;
  const Piece& piece = *found.piece;
  const TextCounts leftCounts = piece.CountsOf(0, found.local);
  Piece left = piece.Part(0, found.local, leftCounts);
  // Made while `piece` still refers to the uncut piece and before any change, as MakeNode may
  // throw. For a 10-byte piece at 20 and offset 24, the left part gets 4 bytes and this one 6.
  NodePtr right = MakeNode(piece.Part(found.local, piece.Size(), piece.counts - leftCounts));
  const std::uint64_t start = found.before.bytes;
  // From here nothing throws.
  ReplacePieceAt(*root_, start, std::move(left));
  // The tree lacks the right part's bytes for now, but `offset` is already where the left part
  // ends, so it can be split there.
  auto [first, second] = Split(std::move(root_), offset);
  root_ = Merge(Merge(std::move(first), std::move(right)), std::move(second));
}

PieceTree::Prepared PieceTree::Prepare(std::uint64_t begin, std::uint64_t end,
                                       std::vector<Piece> pieces) {
  Prepared prepared{begin, end, {}};
  prepared.nodes.reserve(pieces.size());
  // Empty pieces get no node. A throw here or in EnsureBoundary leaves the text as it was, though
  // a new boundary at `begin` may remain.
  for (auto& piece : pieces) {
    if (piece.Size() != 0) prepared.nodes.push_back(MakeNode(std::move(piece)));
  }
  EnsureBoundary(begin);
  EnsureBoundary(end);
  return prepared;
}

void PieceTree::Apply(Prepared&& prepared) noexcept {
  auto [left, rest] = Split(std::move(root_), prepared.begin);
  // `rest` starts at `begin`, so the cut is relative: replacing [20, 50) splits it at 30. With
  // equal ends `middle` is empty and this is a plain insertion.
  auto [middle, right] = Split(std::move(rest), prepared.end - prepared.begin);
  middle.reset();
  for (auto& node : prepared.nodes) left = Merge(std::move(left), std::move(node));
  prepared.nodes.clear();
  root_ = Merge(std::move(left), std::move(right));
}

void PieceTree::Replace(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces) {
  Apply(Prepare(begin, end, std::move(pieces)));
}

void PieceTree::PushBack(Piece piece) {
  // Made before `root_` is moved from, so that a throw leaves the tree whole.
  NodePtr node = MakeNode(std::move(piece));
  root_ = Merge(std::move(root_), std::move(node));
}

void PieceTree::Truncate(std::uint64_t offset) noexcept {
  auto [first, second] = Split(std::move(root_), offset);
  root_ = std::move(first);
  second.reset();
}

}  // namespace output_list
