// Edits of the store's text: new bytes merged with their small neighbours into new chunks, cuts
// that bring small neighbours together, and appends that grow the open tail in place.
#include "ui/output_list/store/piece_text.h"

#include <new>
#include <utility>

#include "engine/failures.h"

namespace output_list {

TextCounts PieceText::CountsBefore(std::uint64_t offset) const {
  if (offset >= total.bytes) return total;
  const PieceTree::Found found = Descend(&TextCounts::bytes, offset);
  TextCounts counts = found.before;
  counts += found.piece->CountsOf(0, found.local);
  return counts;
}

unsigned char PieceText::ByteAt(std::uint64_t offset) const {
  const PieceTree::Found found = Descend(&TextCounts::bytes, offset);
  return found.piece->ByteAt(found.local);
}

std::vector<Piece> PieceText::MakePieces(std::string_view text) {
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

std::vector<Piece> PieceText::Collect(std::uint64_t begin, std::uint64_t end) {
  std::vector<Piece> pieces;
  ForEachPiece(begin, end, [&](const Piece& piece, std::uint64_t from, std::uint64_t to) {
    if (from == 0 && to == piece.Size()) {
      pieces.push_back(piece);
      return true;
    }
    Piece part = piece.Part(from, to);
    if (part.chunk && 2 * part.Size() < part.chunk->bytes.size()) {
      if (auto copy = TryMakeChunk(budget, part.Stored())) {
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

void PieceText::Replace(std::uint64_t begin, std::uint64_t end, std::vector<Piece> pieces) {
  tree.Replace(begin, end, std::move(pieces));
  Recount();
}

void PieceText::SealTail() {
  if (!tail.chunk) return;
  if (tail.chunk.use_count() == 1 && 2 * tail.Size() < tail.chunk->bytes.capacity()) {
    // A chunk that stops growing gives back the room kept for growing; what the history or a
    // slice may keep of it then costs only its bytes.
    try {
      const_cast<Chunk&>(*tail.chunk).bytes.shrink_to_fit();
    } catch (const std::bad_alloc&) {
    }
  }
  if (tail.Size() != 0) tree.PushBack(tail);
  tail = Piece();
}

std::string_view PieceText::FoldableBefore(std::uint64_t offset, std::size_t extra) const {
  if (offset == 0) return {};
  const PieceTree::Found found = Descend(&TextCounts::bytes, offset - 1);
  if (!found.piece->chunk) return {};
  const std::string_view part = found.piece->Stored().substr(0, found.local + 1);
  if (part.size() + extra <= kChunkBytes || Pins(part.size(), *found.piece->chunk)) {
    return part;
  }
  return {};
}

std::string_view PieceText::FoldableAfter(std::uint64_t offset, std::size_t extra) const {
  if (offset >= tree.Bytes()) return {};
  const PieceTree::Found found = Descend(&TextCounts::bytes, offset);
  if (!found.piece->chunk) return {};
  const std::string_view part = found.piece->Stored().substr(found.local);
  if (part.size() + extra <= kChunkBytes || Pins(part.size(), *found.piece->chunk)) {
    return part;
  }
  return {};
}

std::vector<Piece> PieceText::PiecesFor(std::uint64_t& begin, std::uint64_t& end,
                                        std::string_view text, TextCounts& folded) {
  folded = TextCounts();
  try {
    const std::string_view before = FoldableBefore(begin, text.size());
    const std::string_view after = FoldableAfter(end, before.size() + text.size());
    // A cut folds only the neighbours it brings together.
    const bool fold = text.empty() ? !before.empty() && !after.empty() &&
                                         before.size() + after.size() <= kChunkBytes
                                   : !before.empty() || !after.empty();
    if (fold) {
      std::string joined;
      joined.reserve(before.size() + text.size() + after.size());
      joined.append(before).append(text).append(after);
      std::vector<Piece> pieces = MakePieces(joined);
      begin -= before.size();
      end += after.size();
      folded = CountText(before);
      folded += CountText(after);
      return pieces;
    }
  } catch (const std::bad_alloc&) {
  } catch (const engine::EOutOfMemory&) {
  }
  return MakePieces(text);
}

namespace {

// Pieces this small are copied together when a slice of them goes into the text.
constexpr std::uint64_t kSmallPiece = kChunkBytes / 4;

bool Continues(const Piece& piece, const Piece& next) {
  if (piece.end != next.begin) return false;
  return (piece.chunk && piece.chunk == next.chunk) || (piece.run && piece.run == next.run);
}

}  // namespace

std::vector<Piece> PieceText::Coalesced(const std::vector<Piece>& pieces) {
  std::vector<Piece> joined;
  joined.reserve(pieces.size());
  for (const Piece& piece : pieces) {
    if (!joined.empty() && Continues(joined.back(), piece)) {
      joined.back().end = piece.end;
      joined.back().counts += piece.counts;
    } else {
      joined.push_back(piece);
    }
  }
  std::vector<Piece> coalesced;
  coalesced.reserve(joined.size());
  std::string bytes;
  for (std::size_t first = 0; first < joined.size();) {
    std::size_t last = first;
    std::uint64_t size = 0;
    while (last < joined.size() && joined[last].chunk && joined[last].Size() < kSmallPiece &&
           size + joined[last].Size() <= kChunkBytes) {
      size += joined[last++].Size();
    }
    if (last - first >= 2) {
      std::shared_ptr<const Chunk> chunk;
      try {
        bytes.clear();
        bytes.reserve(size);
        for (std::size_t at = first; at < last; ++at) bytes.append(joined[at].Stored());
        chunk = TryMakeChunk(budget, bytes);
      } catch (const std::bad_alloc&) {
      }
      if (chunk) {
        coalesced.push_back(WholeChunk(std::move(chunk)));
        first = last;
        continue;
      }
    }
    // Shared as they are: one that is not small, or what memory does not allow to copy.
    last = std::max(last, first + 1);
    for (; first < last; ++first) coalesced.push_back(joined[first]);
  }
  return coalesced;
}

bool PieceText::PrepareAppend(std::size_t size) {
  if (!tail.chunk || tail.chunk.use_count() > 1 || tail.Size() + size > kChunkBytes ||
      tail.chunk->bytes.capacity() < tail.chunk->bytes.size() + size) {
    if (size > kChunkBytes / 2) return false;
    OpenTail(size);
  }
  budget->Charge(size);
  return true;
}

void PieceText::ApplyAppend(std::string_view first, std::string_view second) noexcept {
  // Only this store holds the tail's chunk, with room for the bytes: growing it is seen by no
  // one else and allocates nothing.
  auto& bytes = const_cast<Chunk&>(*tail.chunk).bytes;
  // Counted from where the caller made them, before they are copied: reading the copy back
  // at once would wait on the stores that just wrote it.
  TextCounts added = CountText(first);
  added += CountText(second);
  bytes.append(first).append(second);
  tail.end = bytes.size();
  tail.counts += added;
  total += added;
}

void PieceText::Append(std::string_view first, std::string_view second) {
  const std::size_t size = first.size() + second.size();
  if (PrepareAppend(size)) return ApplyAppend(first, second);
  std::string joined;
  joined.reserve(size);
  joined.append(first).append(second);
  std::uint64_t begin = total.bytes;
  std::uint64_t end = begin;
  SealTail();
  TextCounts folded;
  std::vector<Piece> pieces = PiecesFor(begin, end, joined, folded);
  Replace(begin, end, std::move(pieces));
}

void PieceText::OpenTail(std::size_t appending) {
  auto chunk = std::make_shared<Chunk>(budget);
  chunk->bytes.reserve(kChunkBytes);
  const std::uint64_t treeBytes = tree.Bytes() + tail.Size();
  SealTail();
  std::string_view last;
  if (treeBytes != 0) {
    const PieceTree::Found found = Descend(&TextCounts::bytes, treeBytes - 1);
    // While its old chunk is alive, the copy costs its bytes once more: it is left in the tree
    // when that would refuse an append that fits, or when something else (the history, a
    // slice) keeps the old chunk alive after the piece is gone.
    if (found.piece->chunk && found.piece->chunk.use_count() == 1 &&
        found.local + 1 == found.piece->Size() && 2 * found.piece->Size() <= kChunkBytes &&
        found.piece->Size() + appending <= budget->Remaining()) {
      last = found.piece->Stored();
    }
  }
  if (!last.empty()) {
    budget->Charge(last.size());
    chunk->bytes.assign(last);
    tree.Truncate(treeBytes - last.size());
  }
  tail = Piece();
  tail.chunk = std::move(chunk);
  tail.end = tail.chunk->bytes.size();
  tail.counts = CountText(tail.chunk->bytes);
  Recount();
}

std::string PieceText::Text(std::uint64_t begin, std::uint64_t end) const {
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

}  // namespace output_list
