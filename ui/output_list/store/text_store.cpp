// The output list's text as a tree of pieces: stored chunks of UTF-8 and byte ranges of series
// runs, each subtree carrying its counts so that any line, byte or UTF-16 position is found
// without going through the text before it.
#include "ui/output_list/store/text_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "engine/series_run.h"

namespace output_list {
namespace {

using engine::Integer;

// New chunks are made of about this size; adjacent small pieces are merged up to it.
constexpr std::size_t kChunkBytes = 16 * 1024;

void Add(TextCounts& to, const TextCounts& counts) {
  to.bytes += counts.bytes;
  to.utf16 += counts.utf16;
  to.breaks += counts.breaks;
}

TextCounts Minus(TextCounts from, const TextCounts& counts) {
  from.bytes -= counts.bytes;
  from.utf16 -= counts.utf16;
  from.breaks -= counts.breaks;
  return from;
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// UTF-16 units are counted a byte at a time (a lead byte counts its character's units, a
// continuation byte none), so counts add up across any cut, even one inside a character.
unsigned Utf16Units(unsigned char byte) {
  return static_cast<unsigned>(!IsContinuation(byte)) + static_cast<unsigned>(byte >= 0xF0);
}

// Adds the breaks and UTF-16 units of `size` bytes to `counts`; with a constant size the compiler
// counts them with vector instructions.
inline void CountByteByByte(TextCounts& counts, const unsigned char* bytes, std::size_t size) {
  unsigned breaks = 0;
  unsigned units = 0;
  for (std::size_t i = 0; i < size; ++i) {
    breaks += bytes[i] == '\n';
    units += Utf16Units(bytes[i]);
  }
  counts.breaks += breaks;
  counts.utf16 += units;
}

TextCounts Count(std::string_view text) {
  TextCounts counts;
  counts.bytes = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size();
  // Blocks of a fixed size first.
  constexpr std::size_t kBlock = 64;
  while (size >= kBlock) {
    CountByteByByte(counts, bytes, kBlock);
    bytes += kBlock;
    size -= kBlock;
  }
  // The rest eight bytes at a time in a word (a short appended line is all rest); zero bytes
  // above the text's end in a word count as nothing.
  const auto countWord = [&counts](std::uint64_t word, std::size_t textBytes) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const auto sum = [](std::uint64_t highBits) {
      return ((highBits >> 7) * 0x0101010101010101u) >> 56;
    };
    const std::uint64_t breakBits = word ^ 0x0A0A0A0A0A0A0A0Au;
    const std::uint64_t breaks = ~(((breakBits & kLow7) + kLow7) | breakBits | kLow7);
    const std::uint64_t continuations = word & ~(word << 1) & kHigh;
    const std::uint64_t fourByteLeads = word & (word << 1) & (word << 2) & (word << 3) & kHigh;
    counts.breaks += sum(breaks);
    counts.utf16 += textBytes - sum(continuations) + sum(fourByteLeads);
  };
  while (size >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    countWord(word, 8);
    bytes += 8;
    size -= 8;
  }
  if (size == 0) return counts;
  if (std::endian::native == std::endian::little && text.size() >= 8) {
    // The last eight bytes of the text, shifted so that only those not yet counted remain.
    std::uint64_t word;
    std::memcpy(&word, bytes + size - 8, 8);
    countWord(word >> (8 * (8 - size)), size);
    return counts;
  }
  CountByteByByte(counts, bytes, size);
  return counts;
}

// The offset of the character start in `text` that holds UTF-16 unit `unit`.
std::size_t OffsetOfUnit(std::string_view text, std::uint64_t unit) {
  std::uint64_t units = 0;
  std::size_t i = 0;
  // Whole blocks before the unit are counted quickly; the last one a byte at a time.
  constexpr std::size_t kBlock = 256;
  while (text.size() - i >= kBlock) {
    const std::uint64_t blockUnits = Count(text.substr(i, kBlock)).utf16;
    if (units + blockUnits > unit) break;
    units += blockUnits;
    i += kBlock;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsContinuation(byte)) continue;
    units += Utf16Units(byte);
    if (units > unit) return i;
  }
  return text.size();
}

// The offset just after break number `index` (from 0) of `text`.
std::size_t OffsetAfterBreak(std::string_view text, std::uint64_t index) {
  std::size_t at = 0;
  // Whole blocks before the break are counted quickly; then a line at a time.
  constexpr std::size_t kBlock = 256;
  while (text.size() - at >= kBlock) {
    const std::uint64_t blockBreaks = Count(text.substr(at, kBlock)).breaks;
    if (blockBreaks > index) break;
    index -= blockBreaks;
    at += kBlock;
  }
  for (std::uint64_t i = 0;; ++i) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return text.size();
    ++at;
    if (i == index) return at;
  }
}

struct Chunk;
bool Pins(std::size_t partBytes, const Chunk& chunk);

// The bytes of stored text alive at once, shared by the store, its history and its slices.
struct Budget {
  std::uint64_t capacity = UINT64_MAX;
  std::uint64_t used = 0;

  std::uint64_t Remaining() const { return capacity > used ? capacity - used : 0; }
  void Charge(std::uint64_t bytes) {
    if (bytes > Remaining()) throw engine::EOutOfMemory();
    used += bytes;
  }
  void Refund(std::uint64_t bytes) { used -= bytes; }
};

// Stored bytes, never changed once shared; the one exception is the store's open tail, which
// grows in place while the store alone holds it.
struct Chunk {
  std::string bytes;
  std::shared_ptr<Budget> budget;

  explicit Chunk(std::shared_ptr<Budget> owner) : budget(std::move(owner)) {}
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { budget->Refund(bytes.size()); }
};

// A part of a chunk that keeps much more of it alive than it uses, which an edit beside it copies
// so that the store holds at most a third more than its text's bytes.
bool Pins(std::size_t partBytes, const Chunk& chunk) {
  return 4 * partBytes < 3 * chunk.bytes.size();
}

std::shared_ptr<const Chunk> MakeChunk(const std::shared_ptr<Budget>& budget,
                                       std::string_view bytes) {
  auto chunk = std::make_shared<Chunk>(budget);
  budget->Charge(bytes.size());
  try {
    chunk->bytes.assign(bytes);
  } catch (...) {
    budget->Refund(bytes.size());
    throw;
  }
  return chunk;
}

// A run as the store sees it: its records (each line followed by '\n') as one text.
struct RunText {
  std::shared_ptr<const engine::SeriesRun> run;
  std::uint64_t fixedBytes = 0;
  std::uint64_t fixedUtf16 = 0;
  std::uint64_t fixedBreaks = 0;

  explicit RunText(std::shared_ptr<const engine::SeriesRun> series) : run(std::move(series)) {
    for (const auto& part : run->FixedParts()) {
      const TextCounts counts = Count(part);
      fixedBytes += counts.bytes;
      fixedUtf16 += counts.utf16;
      fixedBreaks += counts.breaks;
    }
  }

  Integer Records() const { return run->Count(); }
  std::uint64_t RecordStart(Integer record) const {
    return run->BytesBefore(record) + static_cast<std::uint64_t>(record);
  }
  std::uint64_t End() const { return RecordStart(Records()); }
  // The record that holds `offset` (Records() at the end).
  Integer RecordOf(std::uint64_t offset) const { return run->LineHoldingByte(offset, 1); }
  std::uint64_t BreaksBeforeRecord(Integer record) const {
    return static_cast<std::uint64_t>(record) * (fixedBreaks + 1);
  }
  // The values' digits and signs are ASCII: a unit a byte.
  std::uint64_t Utf16BeforeRecord(Integer record) const {
    const auto n = static_cast<std::uint64_t>(record);
    return run->BytesBefore(record) - n * fixedBytes + n * (fixedUtf16 + 1);
  }
  void MakeRecord(Integer record, std::string& out) const {
    out.clear();
    run->AppendLineTo(out, record);
    out += '\n';
  }

  TextCounts CountsOf(std::uint64_t begin, std::uint64_t end) const {
    if (begin >= end) return {};
    std::string record;
    const Integer first = RecordOf(begin);
    const std::uint64_t firstStart = RecordStart(first);
    MakeRecord(first, record);
    if (end <= firstStart + record.size()) {
      return Count(std::string_view(record).substr(begin - firstStart, end - begin));
    }
    TextCounts counts = Count(std::string_view(record).substr(begin - firstStart));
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
      Add(counts, Count(std::string_view(record).substr(0, end - lastStart)));
    }
    return counts;
  }

  // The offset just after break number `index` (from 0) of the records from `begin` on.
  std::uint64_t OffsetAfterBreak(std::uint64_t begin, std::uint64_t index) const {
    const std::uint64_t target = CountsOf(0, begin).breaks + index;
    const Integer record = static_cast<Integer>(target / (fixedBreaks + 1));
    if (fixedBreaks == 0) return RecordStart(record + 1);
    std::string text;
    MakeRecord(record, text);
    return RecordStart(record) + output_list::OffsetAfterBreak(text, target % (fixedBreaks + 1));
  }

  // The character start that holds UTF-16 unit `unit` of the records from `begin` on.
  std::uint64_t OffsetOfUnit(std::uint64_t begin, std::uint64_t unit) const {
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
};

// One piece of the text: bytes [begin, end) of a chunk or of a run's records.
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
  TextCounts CountsOf(std::uint64_t from, std::uint64_t to) const {
    if (from == 0 && to == Size()) return counts;
    if (chunk) {
      // Whichever is shorter: the part, or what the piece holds beside it.
      if (from == 0 && 2 * to > Size()) return Minus(counts, Count(Stored().substr(to)));
      if (to == Size() && 2 * from < Size()) return Minus(counts, Count(Stored().substr(0, from)));
      return Count(Stored().substr(from, to - from));
    }
    return run->CountsOf(begin + from, begin + to);
  }
  Piece Part(std::uint64_t from, std::uint64_t to) const {
    Piece part = *this;
    part.begin = begin + from;
    part.end = begin + to;
    part.counts = CountsOf(from, to);
    return part;
  }
  Piece Part(std::uint64_t from, std::uint64_t to, const TextCounts& partCounts) const {
    Piece part = *this;
    part.begin = begin + from;
    part.end = begin + to;
    part.counts = partCounts;
    return part;
  }
  std::uint64_t OffsetAfterBreak(std::uint64_t index) const {
    if (chunk) return output_list::OffsetAfterBreak(Stored(), index);
    return run->OffsetAfterBreak(begin, index) - begin;
  }
  std::uint64_t OffsetOfUnit(std::uint64_t unit) const {
    if (chunk) return output_list::OffsetOfUnit(Stored(), unit);
    return run->OffsetOfUnit(begin, unit) - begin;
  }
  unsigned char ByteAt(std::uint64_t local) const {
    if (chunk) return static_cast<unsigned char>(chunk->bytes[begin + local]);
    const std::uint64_t at = begin + local;
    const Integer record = run->RecordOf(at);
    std::string text;
    run->MakeRecord(record, text);
    return static_cast<unsigned char>(text[at - run->RecordStart(record)]);
  }
  // Hands its local bytes [from, to) to `visit`, a record at a time for a run.
  bool Read(std::uint64_t from, std::uint64_t to,
            const std::function<bool(std::string_view)>& visit) const {
    if (from >= to) return true;
    if (chunk) return visit(Stored().substr(from, to - from));
    const std::uint64_t first = begin + from;
    const std::uint64_t last = begin + to;
    std::string text;
    for (Integer record = run->RecordOf(first);; ++record) {
      const std::uint64_t start = run->RecordStart(record);
      if (start >= last) return true;
      run->MakeRecord(record, text);
      const std::uint64_t lo = std::max(first, start) - start;
      const std::uint64_t hi = std::min<std::uint64_t>(last - start, text.size());
      if (!visit(std::string_view(text).substr(lo, hi - lo))) return false;
    }
  }
};

// A node of the piece tree; `sum` holds the counts of its whole subtree.
struct Node {
  Piece piece;
  TextCounts sum;
  std::uint32_t priority = 0;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;
};
using NodePtr = std::unique_ptr<Node>;

const TextCounts kNoCounts;
const TextCounts& SumOf(const NodePtr& node) {
  return node ? node->sum : kNoCounts;
}

void Update(Node& node) {
  node.sum = node.piece.counts;
  Add(node.sum, SumOf(node.left));
  Add(node.sum, SumOf(node.right));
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
  auto [first, second] =
      Split(std::move(node->right), offset - leftBytes - node->piece.counts.bytes);
  node->right = std::move(first);
  Update(*node);
  return {std::move(node), std::move(second)};
}

// Replaces the piece of the node that starts at byte `offset` (a boundary) by `piece` of the
// same size; counts above it are brought up to date.
void ReplacePieceAt(Node& node, std::uint64_t offset, Piece piece) noexcept {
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

// The pieces of a slice, in order, and the budget of the store they came from.
struct TextSlice::Pieces {
  std::vector<Piece> pieces;
  TextCounts counts;
  std::shared_ptr<Budget> budget;
};

// The text is an implicit treap of pieces (ordered by position, balanced by priorities from a
// fixed-seed generator, so runs repeat exactly): split and merge keep every seek and edit at
// O(log pieces), and the open tail beside it takes appended lines in place at memcpy speed.
struct TextStore::Tree {
  std::shared_ptr<Budget> budget = std::make_shared<Budget>();
  NodePtr root;
  // Logically after every piece of the tree; its chunk grows in place while no one shares it.
  Piece tail;
  TextCounts total;
  std::uint32_t seed = 0x9E3779B9u;

  std::uint32_t NextPriority() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  }

  NodePtr MakeNode(Piece piece) {
    auto node = std::make_unique<Node>();
    node->priority = NextPriority();
    node->piece = std::move(piece);
    node->sum = node->piece.counts;
    return node;
  }

  std::uint64_t TreeBytes() const { return SumOf(root).bytes; }

  void Recount() {
    total = SumOf(root);
    Add(total, tail.counts);
  }

  struct Found {
    const Piece* piece = nullptr;
    TextCounts before;        // of the text before the piece
    std::uint64_t local = 0;  // what is left of the target inside the piece
  };

  // The piece that holds unit `target` (from 0) of the count `field`, or none past the end.
  Found Descend(std::uint64_t TextCounts::*field, std::uint64_t target) const {
    Found found;
    const Node* node = root.get();
    while (node) {
      const TextCounts& left = SumOf(node->left);
      if (target < left.*field) {
        node = node->left.get();
        continue;
      }
      target -= left.*field;
      Add(found.before, left);
      if (target < node->piece.counts.*field) {
        found.piece = &node->piece;
        found.local = target;
        return found;
      }
      target -= node->piece.counts.*field;
      Add(found.before, node->piece.counts);
      node = node->right.get();
    }
    if (tail.chunk && target < tail.counts.*field) {
      found.piece = &tail;
      found.local = target;
    }
    return found;
  }

  TextCounts CountsBefore(std::uint64_t offset) const {
    if (offset >= total.bytes) return total;
    const Found found = Descend(&TextCounts::bytes, offset);
    TextCounts counts = found.before;
    Add(counts, found.piece->CountsOf(0, found.local));
    return counts;
  }

  unsigned char ByteAt(std::uint64_t offset) const {
    const Found found = Descend(&TextCounts::bytes, offset);
    return found.piece->ByteAt(found.local);
  }

  template <class Visit>
  static bool VisitPieces(const Node* node, std::uint64_t base, std::uint64_t begin,
                          std::uint64_t end, Visit& visit) {
    if (!node || base >= end || base + node->sum.bytes <= begin) return true;
    if (!VisitPieces(node->left.get(), base, begin, end, visit)) return false;
    const std::uint64_t start = base + SumOf(node->left).bytes;
    const std::uint64_t stop = start + node->piece.counts.bytes;
    if (stop > begin && start < end) {
      if (!visit(node->piece, std::max(begin, start) - start, std::min(end, stop) - start)) {
        return false;
      }
    }
    return VisitPieces(node->right.get(), stop, begin, end, visit);
  }

  // Calls visit(piece, from, to) for each piece's local part of [begin, end), in order.
  template <class Visit>
  void ForEachPiece(std::uint64_t begin, std::uint64_t end, Visit visit) const {
    if (!VisitPieces(root.get(), 0, begin, end, visit)) return;
    const std::uint64_t start = TreeBytes();
    if (tail.chunk && start + tail.Size() > begin && start < end) {
      visit(tail, std::max(begin, start) - start, std::min(end, start + tail.Size()) - start);
    }
  }

  // Tries to make `bytes` a new chunk; none when memory or the capacity do not allow it, for
  // the compactions that may be skipped.
  std::shared_ptr<const Chunk> TryMakeChunk(std::string_view bytes) {
    try {
      return MakeChunk(budget, bytes);
    } catch (const std::bad_alloc&) {
    } catch (const engine::EOutOfMemory&) {
    }
    return nullptr;
  }

  static Piece WholeChunk(std::shared_ptr<const Chunk> chunk) {
    Piece piece;
    piece.begin = 0;
    piece.end = chunk->bytes.size();
    piece.counts = Count(chunk->bytes);
    piece.chunk = std::move(chunk);
    return piece;
  }

  // `text` as new chunks of at most about kChunkBytes each.
  std::vector<Piece> MakePieces(std::string_view text) {
    std::vector<Piece> pieces;
    const std::size_t count = (text.size() + kChunkBytes - 1) / kChunkBytes;
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t from = text.size() * i / count;
      const std::size_t to = text.size() * (i + 1) / count;
      pieces.push_back(WholeChunk(MakeChunk(budget, text.substr(from, to - from))));
    }
    return pieces;
  }

  // The pieces of [begin, end); small parts of big chunks at its ends are copied, when memory
  // allows, so that the slice does not hold the rest of those chunks alive.
  std::vector<Piece> Collect(std::uint64_t begin, std::uint64_t end) {
    std::vector<Piece> pieces;
    ForEachPiece(begin, end, [&](const Piece& piece, std::uint64_t from, std::uint64_t to) {
      if (from == 0 && to == piece.Size()) {
        pieces.push_back(piece);
        return true;
      }
      Piece part = piece.Part(from, to);
      if (part.chunk && 2 * part.Size() < part.chunk->bytes.size()) {
        if (auto copy = TryMakeChunk(part.Stored())) {
          TextCounts counts = part.counts;
          part = WholeChunk(std::move(copy));
          part.counts = counts;
        }
      }
      pieces.push_back(std::move(part));
      return true;
    });
    return pieces;
  }

  // Makes `offset` a piece boundary of the tree. The text stays the same; only this may throw.
  void EnsureBoundary(std::uint64_t offset) {
    if (offset == 0 || offset >= TreeBytes()) return;
    const Found found = Descend(&TextCounts::bytes, offset);
    if (found.local == 0) return;
    const Piece& piece = *found.piece;
    const TextCounts leftCounts = piece.CountsOf(0, found.local);
    Piece left = piece.Part(0, found.local, leftCounts);
    NodePtr right =
        MakeNode(piece.Part(found.local, piece.Size(), Minus(piece.counts, leftCounts)));
    const std::uint64_t start = found.before.bytes;
    // From here nothing throws.
    ReplacePieceAt(*root, start, std::move(left));
    auto [first, second] = Split(std::move(root), offset);
    root = Merge(Merge(std::move(first), std::move(right)), std::move(second));
  }

  // Replaces the tree's bytes [begin, end) by `pieces`: either it is done or nothing changes.
  void Replace(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces) {
    std::vector<NodePtr> nodes;
    nodes.reserve(pieces.size());
    for (auto& piece : pieces) {
      if (piece.Size() != 0) nodes.push_back(MakeNode(std::move(piece)));
    }
    EnsureBoundary(begin);
    EnsureBoundary(end);
    auto [left, rest] = Split(std::move(root), begin);
    auto [middle, right] = Split(std::move(rest), end - begin);
    middle.reset();
    for (auto& node : nodes) left = Merge(std::move(left), std::move(node));
    root = Merge(std::move(left), std::move(right));
    Recount();
  }

  // Puts the open tail into the tree, so that the tree holds the whole text.
  void SealTail() {
    if (!tail.chunk) return;
    if (tail.chunk.use_count() == 1 && 2 * tail.Size() < tail.chunk->bytes.capacity()) {
      // A chunk that stops growing gives back the room kept for growing; what the history or a
      // slice may keep of it then costs only its bytes.
      try {
        const_cast<Chunk&>(*tail.chunk).bytes.shrink_to_fit();
      } catch (const std::bad_alloc&) {
      }
    }
    if (tail.Size() != 0) {
      NodePtr node = MakeNode(tail);
      root = Merge(std::move(root), std::move(node));
    }
    tail = Piece();
  }

  // The stored part of the piece that ends at `offset` (before it) or starts there (after it)
  // that an edit at `offset` may copy into its own new chunk: a part small enough to merge with
  // `extra` more bytes, or one that uses less than half of its chunk.
  std::string_view FoldableBefore(std::uint64_t offset, std::size_t extra) const {
    if (offset == 0) return {};
    const Found found = Descend(&TextCounts::bytes, offset - 1);
    if (!found.piece->chunk) return {};
    const std::string_view part = found.piece->Stored().substr(0, found.local + 1);
    if (part.size() + extra <= kChunkBytes || Pins(part.size(), *found.piece->chunk)) {
      return part;
    }
    return {};
  }
  std::string_view FoldableAfter(std::uint64_t offset, std::size_t extra) const {
    if (offset >= TreeBytes()) return {};
    const Found found = Descend(&TextCounts::bytes, offset);
    if (!found.piece->chunk) return {};
    const std::string_view part = found.piece->Stored().substr(found.local);
    if (part.size() + extra <= kChunkBytes || Pins(part.size(), *found.piece->chunk)) {
      return part;
    }
    return {};
  }

  void Insert(std::uint64_t at, std::string_view text) {
    if (text.empty()) return;
    SealTail();
    // Merged with its small neighbours when memory allows; else as chunks of its own.
    std::vector<Piece> pieces;
    std::uint64_t begin = at;
    std::uint64_t end = at;
    try {
      const std::string_view before = FoldableBefore(at, text.size());
      const std::string_view after = FoldableAfter(at, before.size() + text.size());
      if (!before.empty() || !after.empty()) {
        std::string joined;
        joined.reserve(before.size() + text.size() + after.size());
        joined.append(before).append(text).append(after);
        pieces = MakePieces(joined);
        begin = at - before.size();
        end = at + after.size();
      }
    } catch (const std::bad_alloc&) {
      pieces.clear();
    } catch (const engine::EOutOfMemory&) {
      pieces.clear();
    }
    if (pieces.empty()) {
      begin = end = at;
      pieces = MakePieces(text);
    }
    Replace(begin, end, std::move(pieces));
  }

  std::vector<Piece> Cut(std::uint64_t begin, std::uint64_t end) {
    SealTail();
    std::vector<Piece> pieces = Collect(begin, end);
    // The small stored neighbours that the cut brings together become one chunk.
    const std::string_view before = FoldableBefore(begin, 0);
    const std::string_view after = end < TreeBytes() ? FoldableAfter(end, 0) : std::string_view();
    if (!before.empty() && !after.empty() && before.size() + after.size() <= kChunkBytes) {
      std::string joined;
      std::shared_ptr<const Chunk> chunk;
      try {
        joined.reserve(before.size() + after.size());
        joined.append(before).append(after);
        chunk = TryMakeChunk(joined);
      } catch (const std::bad_alloc&) {
      }
      if (chunk) {
        const std::uint64_t from = begin - before.size();
        const std::uint64_t to = end + after.size();
        Replace(from, to, {WholeChunk(std::move(chunk))});
        return pieces;
      }
    }
    Replace(begin, end, {});
    return pieces;
  }

  // Appends bytes to the open tail, opening a new one when it is shared or full.
  void Append(std::string_view first, std::string_view second) {
    const std::size_t size = first.size() + second.size();
    if (!tail.chunk || tail.chunk.use_count() > 1 || tail.Size() + size > kChunkBytes) {
      if (size > kChunkBytes / 2) {
        std::string joined;
        joined.reserve(size);
        joined.append(first).append(second);
        Insert(total.bytes, joined);
        return;
      }
      OpenTail();
    }
    // Only this store holds the tail's chunk: growing it is seen by no one else.
    auto& bytes = const_cast<Chunk&>(*tail.chunk).bytes;
    budget->Charge(size);
    // Counted from where the caller made them, before they are copied: reading the copy back
    // at once would wait on the stores that just wrote it.
    TextCounts added = Count(first);
    Add(added, Count(second));
    bytes.append(first).append(second);
    tail.end = bytes.size();
    Add(tail.counts, added);
    Add(total, added);
  }

  // A new open tail, starting with the last piece of the tree when that is small and stored.
  void OpenTail() {
    auto chunk = std::make_shared<Chunk>(budget);
    chunk->bytes.reserve(kChunkBytes);
    const std::uint64_t treeBytes = TreeBytes() + tail.Size();
    SealTail();
    std::string_view last;
    if (treeBytes != 0) {
      const Found found = Descend(&TextCounts::bytes, treeBytes - 1);
      if (found.piece->chunk && found.local + 1 == found.piece->Size() &&
          2 * found.piece->Size() <= kChunkBytes) {
        last = found.piece->Stored();
      }
    }
    if (!last.empty()) {
      budget->Charge(last.size());
      chunk->bytes.assign(last);
      const std::uint64_t start = treeBytes - last.size();
      auto [first, second] = Split(std::move(root), start);
      root = std::move(first);
      second.reset();
    }
    tail = Piece();
    tail.chunk = std::move(chunk);
    tail.end = tail.chunk->bytes.size();
    tail.counts = Count(tail.chunk->bytes);
    Recount();
  }

  std::string Text(std::uint64_t begin, std::uint64_t end) const {
    if (end - begin > budget->capacity) throw engine::EOutOfMemory();
    std::string text;
    text.reserve(end - begin);
    ForEachPiece(begin, end, [&](const Piece& piece, std::uint64_t from, std::uint64_t to) {
      return piece.Read(from, to, [&](std::string_view part) {
        text.append(part);
        return true;
      });
    });
    return text;
  }
};

TextStore::TextStore(std::uint64_t capacityBytes) : tree_(std::make_unique<Tree>()) {
  tree_->budget->capacity = capacityBytes;
}

TextStore::~TextStore() = default;

const TextCounts& TextStore::Counts() const {
  return tree_->total;
}

bool TextStore::EndsWithBreak() const {
  const Tree& tree = *tree_;
  if (tree.total.bytes == 0) return false;
  if (tree.tail.Size() != 0) return tree.tail.chunk->bytes.back() == '\n';
  return engine::ReportingOutOfMemory([&] { return tree.ByteAt(tree.total.bytes - 1) == '\n'; });
}

namespace {

// The append rule's question, answered from the open tail without a call where it can be.
inline bool EndsOpen(const TextStore& store, const Piece& tail) {
  if (tail.Size() != 0) return tail.chunk->bytes.back() != '\n';
  return !store.Empty() && !store.EndsWithBreak();
}

}  // namespace

std::uint64_t TextStore::Capacity() const {
  return tree_->budget->capacity;
}
void TextStore::SetCapacity(std::uint64_t capacityBytes) noexcept {
  tree_->budget->capacity = capacityBytes;
}
std::uint64_t TextStore::StoredBytes() const {
  return tree_->budget->used;
}

std::uint64_t TextStore::PieceCount() const {
  std::uint64_t pieces = 0;
  tree_->ForEachPiece(0, Size(), [&](const Piece&, std::uint64_t, std::uint64_t) {
    ++pieces;
    return true;
  });
  return pieces;
}

std::uint64_t TextStore::LineStart(std::uint64_t line) const {
  if (line == 0) return 0;
  if (line > tree_->total.breaks) return tree_->total.bytes;
  return engine::ReportingOutOfMemory([&] {
    const Tree::Found found = tree_->Descend(&TextCounts::breaks, line - 1);
    return found.before.bytes + found.piece->OffsetAfterBreak(found.local);
  });
}

std::uint64_t TextStore::LineEnd(std::uint64_t line) const {
  if (line >= tree_->total.breaks) return tree_->total.bytes;
  return LineStart(line + 1) - 1;
}

std::uint64_t TextStore::LineOf(std::uint64_t offset) const {
  return engine::ReportingOutOfMemory([&] { return tree_->CountsBefore(offset).breaks; });
}

std::string TextStore::Line(std::uint64_t line) const {
  return Text(LineStart(line), LineEnd(line));
}

std::string TextStore::Text(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] { return tree_->Text(begin, end); });
}

void TextStore::Read(std::uint64_t begin, std::uint64_t end,
                     const std::function<bool(std::string_view)>& visit) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  engine::ReportingOutOfMemory([&] {
    bool going = true;
    tree_->ForEachPiece(begin, end, [&](const Piece& piece, std::uint64_t from, std::uint64_t to) {
      going = piece.Read(from, to, visit);
      return going;
    });
  });
}

std::uint64_t TextStore::Utf16Before(std::uint64_t offset) const {
  const Tree& tree = *tree_;
  if (offset >= tree.total.bytes) return tree.total.utf16;
  return engine::ReportingOutOfMemory([&] {
    // An offset inside a character stands for the character's start.
    for (int back = 0; back < 3 && offset > 0 && IsContinuation(tree.ByteAt(offset)); ++back) {
      --offset;
    }
    return tree.CountsBefore(offset).utf16;
  });
}

std::uint64_t TextStore::OffsetAtUtf16(std::uint64_t utf16) const {
  const Tree& tree = *tree_;
  if (utf16 >= tree.total.utf16) return tree.total.bytes;
  return engine::ReportingOutOfMemory([&] {
    const Tree::Found found = tree.Descend(&TextCounts::utf16, utf16);
    return found.before.bytes + found.piece->OffsetOfUnit(found.local);
  });
}

void TextStore::Insert(std::uint64_t at, std::string_view text) {
  at = std::min(at, Size());
  engine::ReportingOutOfMemory([&] {
    if (at == Size()) {
      // At the end, through the open tail, so that typing after appends stays cheap.
      if (!text.empty()) tree_->Append(text, {});
      return;
    }
    tree_->Insert(at, text);
  });
}

void TextStore::Insert(std::uint64_t at, const TextSlice& slice) {
  if (slice.Empty()) return;
  at = std::min(at, Size());
  engine::ReportingOutOfMemory([&] {
    tree_->SealTail();
    tree_->Replace(at, at, slice.pieces_->pieces);
  });
}

TextSlice TextStore::Cut(std::uint64_t begin, std::uint64_t end) {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    TextSlice slice;
    slice.pieces_ = std::make_unique<TextSlice::Pieces>();
    slice.pieces_->budget = tree_->budget;
    if (begin == end) return slice;
    slice.pieces_->counts = Minus(tree_->CountsBefore(end), tree_->CountsBefore(begin));
    slice.pieces_->pieces = tree_->Cut(begin, end);
    return slice;
  });
}

TextSlice TextStore::Copy(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    TextSlice slice;
    slice.pieces_ = std::make_unique<TextSlice::Pieces>();
    slice.pieces_->budget = tree_->budget;
    if (begin == end) return slice;
    slice.pieces_->pieces = tree_->Collect(begin, end);
    for (const Piece& piece : slice.pieces_->pieces) Add(slice.pieces_->counts, piece.counts);
    return slice;
  });
}

std::uint64_t TextStore::AppendLine(std::string_view line) {
  return engine::ReportingOutOfMemory([&] {
    const std::uint64_t at = Size();
    if (EndsOpen(*this, tree_->tail)) {
      tree_->Append("\n", line);
    } else {
      tree_->Append(line, "\n");
    }
    return at;
  });
}

std::uint64_t TextStore::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  return engine::ReportingOutOfMemory([&] {
    const std::uint64_t at = Size();
    auto text = std::make_shared<const RunText>(run);
    Piece records;
    records.run = text;
    records.end = text->End();
    std::vector<Piece> pieces;
    if (at != 0 && !EndsWithBreak()) {
      // After an open last line each line comes after a break of its own, until a line that is
      // empty or ends in a break leaves the text ending in a break; from there on the lines
      // follow as records. The lines of a run all end alike, so that is the first line or none.
      const std::string first = run->LineAt(0);
      if (first.empty() || first.back() == '\n') {
        pieces = tree_->MakePieces("\n" + first);
        records.begin = text->RecordStart(1);
      } else {
        pieces = tree_->MakePieces("\n");
        records.end -= 1;
      }
    }
    if (records.Size() != 0) {
      records.counts = text->CountsOf(records.begin, records.end);
      pieces.push_back(std::move(records));
    }
    tree_->SealTail();
    tree_->Replace(at, at, std::move(pieces));
    return at;
  });
}

std::uint64_t TextSlice::BytesKeptOnlyBy(const std::vector<const TextSlice*>& slices) {
  // A chunk is theirs alone when they hold every reference to it there is.
  struct Held {
    long references = 0;
    long all = 0;
    std::uint64_t bytes = 0;
  };
  std::unordered_map<const Chunk*, Held> held;
  for (const TextSlice* slice : slices) {
    if (!slice->pieces_) continue;
    for (const Piece& piece : slice->pieces_->pieces) {
      if (!piece.chunk) continue;
      Held& chunk = held[piece.chunk.get()];
      ++chunk.references;
      chunk.all = piece.chunk.use_count();
      chunk.bytes = piece.chunk->bytes.size();
    }
  }
  std::uint64_t bytes = 0;
  for (const auto& [chunk, counts] : held) {
    if (counts.references == counts.all) bytes += counts.bytes;
  }
  return bytes;
}

TextSlice::TextSlice() = default;
TextSlice::~TextSlice() = default;
TextSlice::TextSlice(TextSlice&&) noexcept = default;
TextSlice& TextSlice::operator=(TextSlice&&) noexcept = default;
TextSlice::TextSlice(const TextSlice& other)
    : pieces_(other.pieces_ ? std::make_unique<Pieces>(*other.pieces_) : nullptr) {}
TextSlice& TextSlice::operator=(const TextSlice& other) {
  if (this != &other) {
    pieces_ = other.pieces_ ? std::make_unique<Pieces>(*other.pieces_) : nullptr;
  }
  return *this;
}

const TextCounts& TextSlice::Counts() const {
  return pieces_ ? pieces_->counts : kNoCounts;
}

std::string TextSlice::Text() const {
  if (!pieces_) return {};
  return engine::ReportingOutOfMemory([&] {
    if (Size() > pieces_->budget->capacity) throw engine::EOutOfMemory();
    std::string text;
    text.reserve(Size());
    Read([&](std::string_view part) {
      text.append(part);
      return true;
    });
    return text;
  });
}

void TextSlice::Append(const TextSlice& after) {
  if (after.Empty()) return;
  if (Empty()) {
    *this = after;
    return;
  }
  engine::ReportingOutOfMemory([&] {
    pieces_->pieces.insert(pieces_->pieces.end(), after.pieces_->pieces.begin(),
                           after.pieces_->pieces.end());
  });
  Add(pieces_->counts, after.pieces_->counts);
}

void TextSlice::Read(const std::function<bool(std::string_view)>& visit) const {
  if (!pieces_) return;
  for (const Piece& piece : pieces_->pieces) {
    if (!piece.Read(0, piece.Size(), visit)) return;
  }
}

}  // namespace output_list
