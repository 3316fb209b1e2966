// TextStore: positions and edits of the output list's text, each one all or nothing, with
// running out of memory raised as EOutOfMemory.
#include "ui/output_list/store/text_store.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "engine/series_run.h"
#include "ui/output_list/store/piece_text.h"
#include "ui/output_list/store/run_text.h"
#include "ui/output_list/store/text_slice_pieces.h"

namespace output_list {

TextStore::TextStore(std::uint64_t capacityBytes) : text_(std::make_unique<PieceText>()) {
  text_->budget->capacity = capacityBytes;
}

TextStore::~TextStore() = default;

const TextCounts& TextStore::Counts() const {
  return text_->total;
}

bool TextStore::EndsWithBreak() const {
  const PieceText& text = *text_;
  if (text.total.bytes == 0) return false;
  if (text.tail.Size() != 0) return text.tail.chunk->bytes.back() == '\n';
  return engine::ReportingOutOfMemory([&] { return text.ByteAt(text.total.bytes - 1) == '\n'; });
}

namespace {

// The append rule's question, answered from the open tail without a call where it can be.
inline bool EndsOpen(const TextStore& store, const Piece& tail) {
  if (tail.Size() != 0) return tail.chunk->bytes.back() != '\n';
  return !store.Empty() && !store.EndsWithBreak();
}

}  // namespace

std::uint64_t TextStore::Capacity() const {
  return text_->budget->capacity;
}
void TextStore::SetCapacity(std::uint64_t capacityBytes) noexcept {
  text_->budget->capacity = capacityBytes;
}
std::uint64_t TextStore::StoredBytes() const {
  return text_->budget->used;
}

std::uint64_t TextStore::PieceCount() const {
  std::uint64_t pieces = 0;
  text_->ForEachPiece(0, Size(), [&](const Piece&, std::uint64_t, std::uint64_t) {
    ++pieces;
    return true;
  });
  return pieces;
}

std::uint64_t TextStore::LineStart(std::uint64_t line) const {
  if (line == 0) return 0;
  if (line > text_->total.breaks) return text_->total.bytes;
  return engine::ReportingOutOfMemory([&] {
    const PieceTree::Found found = text_->Descend(&TextCounts::breaks, line - 1);
    return found.before.bytes + found.piece->OffsetAfterBreak(found.local);
  });
}

std::uint64_t TextStore::LineEnd(std::uint64_t line) const {
  if (line >= text_->total.breaks) return text_->total.bytes;
  return LineStart(line + 1) - 1;
}

std::uint64_t TextStore::LineOf(std::uint64_t offset) const {
  return engine::ReportingOutOfMemory([&] { return text_->CountsBefore(offset).breaks; });
}

std::string TextStore::Line(std::uint64_t line) const {
  return Text(LineStart(line), LineEnd(line));
}

std::string TextStore::Text(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] { return text_->Text(begin, end); });
}

void TextStore::Read(std::uint64_t begin, std::uint64_t end,
                     const std::function<bool(std::string_view)>& visit) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  engine::ReportingOutOfMemory([&] {
    bool going = true;
    text_->ForEachPiece(begin, end, [&](const Piece& piece, std::uint64_t from, std::uint64_t to) {
      going = piece.Read(from, to, visit);
      return going;
    });
  });
}

std::uint64_t TextStore::Utf16Before(std::uint64_t offset) const {
  const PieceText& text = *text_;
  if (offset >= text.total.bytes) return text.total.utf16;
  return engine::ReportingOutOfMemory([&] {
    // An offset inside a character stands for the character's start.
    for (int back = 0; back < 3 && offset > 0 && IsContinuationByte(text.ByteAt(offset)); ++back) {
      --offset;
    }
    return text.CountsBefore(offset).utf16;
  });
}

std::uint64_t TextStore::OffsetAtUtf16(std::uint64_t utf16) const {
  const PieceText& text = *text_;
  if (utf16 >= text.total.utf16) return text.total.bytes;
  return engine::ReportingOutOfMemory([&] {
    const PieceTree::Found found = text.Descend(&TextCounts::utf16, utf16);
    return found.before.bytes + found.piece->OffsetOfUnit(found.local);
  });
}

void TextStore::Insert(std::uint64_t at, std::string_view text) {
  at = std::min(at, Size());
  engine::ReportingOutOfMemory([&] {
    if (at == Size()) {
      // At the end, through the open tail, so that typing after appends stays cheap.
      if (!text.empty()) text_->Append(text, {});
      return;
    }
    text_->Insert(at, text);
  });
}

void TextStore::Insert(std::uint64_t at, const TextSlice& slice) {
  if (slice.Empty()) return;
  at = std::min(at, Size());
  engine::ReportingOutOfMemory([&] {
    text_->SealTail();
    text_->Replace(at, at, slice.pieces_->pieces);
  });
}

TextSlice TextStore::Cut(std::uint64_t begin, std::uint64_t end) {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    TextSlice slice;
    slice.pieces_ = std::make_unique<TextSlice::Pieces>();
    slice.pieces_->budget = text_->budget;
    if (begin == end) return slice;
    slice.pieces_->counts = text_->CountsBefore(end) - text_->CountsBefore(begin);
    slice.pieces_->pieces = text_->Cut(begin, end);
    return slice;
  });
}

TextSlice TextStore::Copy(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    TextSlice slice;
    slice.pieces_ = std::make_unique<TextSlice::Pieces>();
    slice.pieces_->budget = text_->budget;
    if (begin == end) return slice;
    slice.pieces_->pieces = text_->Collect(begin, end);
    for (const Piece& piece : slice.pieces_->pieces) slice.pieces_->counts += piece.counts;
    return slice;
  });
}

std::uint64_t TextStore::AppendLine(std::string_view line) {
  return engine::ReportingOutOfMemory([&] {
    const std::uint64_t at = Size();
    if (EndsOpen(*this, text_->tail)) {
      text_->Append("\n", line);
    } else {
      text_->Append(line, "\n");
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
      const std::uint64_t firstEnd = text->RecordStart(1) - 1;
      if (firstEnd == 0 || text->ByteAt(firstEnd - 1) == '\n') {
        pieces = text_->MakePieces("\n" + run->LineAt(0));
        records.begin = text->RecordStart(1);
      } else {
        pieces = text_->MakePieces("\n");
        records.end -= 1;
      }
    }
    if (records.Size() != 0) {
      records.counts = text->CountsOf(records.begin, records.end);
      pieces.push_back(std::move(records));
    }
    text_->SealTail();
    text_->Replace(at, at, std::move(pieces));
    return at;
  });
}

}  // namespace output_list
