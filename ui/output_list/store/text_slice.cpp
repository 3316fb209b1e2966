// TextSlice: a stretch of text that shares its store's chunks and runs.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/failures.h"
#include "ui/output_list/store/text_slice_pieces.h"
#include "ui/output_list/store/text_store.h"

namespace output_list {

// Slices here are lists of pieces that refer to shared chunks, so copying or joining slices copies
// piece records and counts rather than text bytes. A null pieces_ stands for an empty slice, which
// is why it is tested before it is followed. Reading visits the pieces in order, and Text()
// gathers what Read() hands out into one string.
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
      // This total also counts holders outside `slices`. Two pieces here and one in the store give
      // references 2 against all 3, so the chunk is not counted. List each slice once, as a repeat
      // would inflate references.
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
    : pieces_(other.pieces_ ? engine::ReportingOutOfMemory(
                                  [&] { return std::make_unique<Pieces>(*other.pieces_); })
                            : nullptr) {}
// The copy is finished before the old pieces are let go, so a failed allocation or charge leaves
// this slice as it was.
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
    // Joined slices can repeat one chunk many times and so be far longer than what is stored; such
    // a text is refused before any allocation.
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
  engine::ReportingOutOfMemory(
      [&] { pieces_->Reserve(pieces_->pieces.size() + after.pieces_->pieces.size()); });
  // Room is there: nothing below allocates.
  pieces_->pieces.insert(pieces_->pieces.end(), after.pieces_->pieces.begin(),
                         after.pieces_->pieces.end());
  pieces_->counts += after.pieces_->counts;
}

bool TextSlice::EndsWithBreak() const {
  if (Empty()) return false;
  const Piece& last = pieces_->pieces.back();
  return engine::ReportingOutOfMemory([&] { return last.ByteAt(last.Size() - 1) == '\n'; });
}

TextSlice TextSlice::Joined(const TextSlice& after) const {
  TextSlice joined(*this);
  joined.Append(after);
  return joined;
}

void TextSlice::Read(const std::function<bool(std::string_view)>& visit) const {
  if (!pieces_) return;
  for (const Piece& piece : pieces_->pieces) {
    if (!piece.Read(0, piece.Size(), visit)) return;
  }
}

}  // namespace output_list
