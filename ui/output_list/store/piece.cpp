// Counting, seeking and reading inside one piece, whether it holds stored bytes or run text.
#include "ui/output_list/store/piece.h"

#include <utility>

namespace output_list {

TextCounts Piece::CountsOf(std::uint64_t from, std::uint64_t to) const {
  if (from == 0 && to == Size()) return counts;
  if (chunk) {
    // Whichever is shorter: the part, or what the piece holds beside it.
    if (from == 0 && 2 * to > Size()) return counts - CountText(Stored().substr(to));
    // Of 100 stored bytes, [10, 100) counts the 10 before it and subtracts them; [60, 100) counts
    // its own 40 below.
    if (to == Size() && 2 * from < Size()) return counts - CountText(Stored().substr(0, from));
    return CountText(Stored().substr(from, to - from));
  }
  return run->CountsOf(begin + from, begin + to);
}

Piece Piece::Part(std::uint64_t from, std::uint64_t to) const {
  // The copy shares the chunk or run and copies no text, so even a short part keeps the whole
  // chunk alive.
  Piece part = *this;
  part.begin = begin + from;
  part.end = begin + to;
  part.counts = CountsOf(from, to);
  return part;
}

std::uint64_t Piece::OffsetAfterBreak(std::uint64_t index) const {
  if (chunk) return output_list::OffsetAfterBreak(Stored(), index);
  // The run counts breaks from `begin` but answers in its own offsets: with `begin` 100, an answer
  // of 130 is local 30.
  return run->OffsetAfterBreak(begin, index) - begin;
}

std::uint64_t Piece::OffsetOfUnit(std::uint64_t unit) const {
  if (chunk) return output_list::OffsetOfUnit(Stored(), unit);
  return run->OffsetOfUnit(begin, unit) - begin;
}

unsigned char Piece::ByteAt(std::uint64_t local) const {
  if (chunk) return static_cast<unsigned char>(chunk->bytes[begin + local]);
  return run->ByteAt(begin + local);
}

bool Piece::Read(std::uint64_t from, std::uint64_t to,
                 const std::function<bool(std::string_view)>& visit) const {
  // An empty stretch is a success without a call to `visit`; false is kept for a visitor that
  // stopped.
  if (from >= to) return true;
  if (chunk) return visit(Stored().substr(from, to - from));
  return run->Read(begin + from, begin + to, visit);
}

Piece WholeChunk(std::shared_ptr<const Chunk> chunk) {
  Piece piece;
  piece.begin = 0;
  piece.end = chunk->bytes.size();
  piece.counts = CountText(chunk->bytes);
  // Moved last, since the size and counts above are still read through `chunk`.
  piece.chunk = std::move(chunk);
  return piece;
}

}  // namespace output_list
