// TextSlice: a stretch of text that shares its store's chunks and runs.
#include <string>

#include "engine/failures.h"
#include "ui/output_list/store/text_slice_pieces.h"
#include "ui/output_list/store/text_store.h"

namespace output_list {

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
  pieces_->counts += after.pieces_->counts;
}

void TextSlice::Read(const std::function<bool(std::string_view)>& visit) const {
  if (!pieces_) return;
  for (const Piece& piece : pieces_->pieces) {
    if (!piece.Read(0, piece.Size(), visit)) return;
  }
}

}  // namespace output_list
