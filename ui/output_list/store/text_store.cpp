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

// Positions are found by descending the piece tree by a running count, and edits are made in two
// steps: PrepareReplace() does the work that can fail and keeps the result in an Edit, then
// Apply() puts it in place without failing. Short text added at the end can go into an open tail;
// other edits seal the tail first and replace a range of the tree. An Edit describes the text it
// was prepared on, so it must be applied before anything else changes the store. Removed text
// comes back as a slice that shares the store's budget.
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
  // A tail that holds bytes is the end of the text, so its last byte answers without a search of
  // the tree.
  if (text.tail.Size() != 0) return text.tail.chunk->bytes.back() == '\n';
  return engine::ReportingOutOfMemory([&] { return text.ByteAt(text.total.bytes - 1) == '\n'; });
}

namespace {

// The append rule's question, answered from the open tail without a call where it can be.
inline bool EndsOpen(const TextStore& store, const Piece& tail) {
  if (tail.Size() != 0) return tail.chunk->bytes.back() != '\n';
  // An empty store is not open, so its first line gets no break in front.
  return !store.Empty() && !store.EndsWithBreak();
}

}  // namespace

std::uint64_t TextStore::Capacity() const {
  return text_->budget->capacity;
}
// Only the limit changes: text already stored stays, even when the new limit is below what is
// used.
void TextStore::SetCapacity(std::uint64_t capacityBytes) noexcept {
  text_->budget->capacity = capacityBytes;
}
std::uint64_t TextStore::StoredBytes() const {
  return text_->budget->used;
}
std::uint64_t TextStore::HeldBytes() const {
  return text_->budget->Held();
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
      // A false from the visitor has to stop the walk over the pieces too, not just the reading of
      // this one.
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
      // Three steps are enough, as a character has at most three continuation bytes. With a
      // four-byte character at 10, offset 12 goes back to 10; otherwise its lead byte would add
      // both of its units to the count.
      --offset;
    }
    return text.CountsBefore(offset).utf16;
  });
}

std::uint64_t TextStore::OffsetAtUtf16(std::uint64_t utf16) const {
  const PieceText& text = *text_;
  // Past this test the unit exists, so the descent has a piece to find. Both units of a four-byte
  // character give its first byte: after one "a", units 1 and 2 both give offset 1.
  if (utf16 >= text.total.utf16) return text.total.bytes;
  return engine::ReportingOutOfMemory([&] {
    const PieceTree::Found found = text.Descend(&TextCounts::utf16, utf16);
    return found.before.bytes + found.piece->OffsetOfUnit(found.local);
  });
}

struct TextStore::Edit::Parts {
  explicit Parts(std::shared_ptr<Budget> owner) : budget(std::move(owner)) {}
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  // An edit dropped without being applied gives back the bytes it had charged for the tail;
  // Apply() sets the charge to zero so that they are not refunded once they are stored.
  ~Parts() { budget->Refund(charged); }

  std::shared_ptr<Budget> budget;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  TextSlice removed;
  TextCounts inserted;
  // Either the tree's replacement, or bytes for the open tail, charged until they are appended.
  PieceTree::Prepared tree;
  // A view, not a copy: the caller's text must stay alive and unchanged until the edit is applied.
  std::string_view appended;
  std::uint64_t charged = 0;
};

TextStore::Edit::Edit() = default;
TextStore::Edit::~Edit() = default;
TextStore::Edit::Edit(Edit&&) noexcept = default;
TextStore::Edit& TextStore::Edit::operator=(Edit&&) noexcept = default;

std::uint64_t TextStore::Edit::Begin() const {
  return parts_ ? parts_->begin : 0;
}
std::uint64_t TextStore::Edit::End() const {
  return parts_ ? parts_->end : 0;
}
// Call this on a prepared edit only, since a default or applied one has no parts to refer to.
const TextSlice& TextStore::Edit::Removed() const {
  return parts_->removed;
}
const TextCounts& TextStore::Edit::Inserted() const {
  return parts_ ? parts_->inserted : kNoCounts;
}

namespace {

// Counts stay far from overflowing however often a text is pasted into itself.
constexpr std::uint64_t kLongestText = std::uint64_t{1} << 60;

void CheckLength(std::uint64_t size, std::uint64_t removed, std::uint64_t inserted) {
  // The first test keeps the last subtraction from wrapping, and callers clamp the range so that
  // `removed` is at most `size`. Replacing 40 of 100 bytes by 10 compares 60 with the limit less
  // 10.
  if (inserted > kLongestText || size - removed > kLongestText - inserted) {
    throw engine::EOutOfMemory();
  }
}

}  // namespace

TextSlice TextStore::Collected(std::uint64_t begin, std::uint64_t end) const {
  TextSlice slice;
  slice.pieces_ = std::make_unique<TextSlice::Pieces>(text_->budget);
  // An empty range still gets its Pieces, and with them the budget, but collects nothing.
  if (begin != end) slice.pieces_->Take(text_->Collect(begin, end));
  return slice;
}

TextStore::Edit TextStore::PrepareReplace(std::uint64_t begin, std::uint64_t end,
                                          std::string_view text) {
  // The end is clamped first, so a reversed range becomes an insertion: 8 to 5 turns into 5 to 5.
  // With 10 bytes of text, 12 to 20 turns into 10 to 10.
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    CheckLength(Size(), end - begin, text.size());
    Edit edit;
    edit.parts_ = std::make_unique<Edit::Parts>(text_->budget);
    Edit::Parts& parts = *edit.parts_;
    parts.begin = begin;
    parts.end = end;
    if (begin == end && begin == Size() && !text.empty() && text.size() <= kChunkBytes) {
      // At the end, through the open tail, so that typing after appends stays cheap.
      parts.removed = Collected(begin, begin);
      // Nothing between this call and the setting of parts.charged can throw, so the charge always
      // gets an owner. When the tail can't take the text, the edit goes on through the tree below.
      if (text_->PrepareAppend(text.size())) {
        parts.inserted = CountText(text);
        parts.appended = text;
        parts.charged = text.size();
        return edit;
      }
    }
    // The replacement is prepared on the tree alone, so the tail must be closed before a range is
    // looked up there.
    text_->SealTail();
    // The new text first: the copies the removed slice may make of small parts are made only
    // where room is left, and never refuse the edit.
    std::uint64_t from = begin;
    // This range may grow to take in small neighbours, while begin and end keep the caller's. If 3
    // bytes before the range are folded into 5 new ones, the pieces hold 8, and 8 - 3 leaves 5 as
    // inserted.
    std::uint64_t to = end;
    TextCounts folded;
    std::vector<Piece> pieces = text_->PiecesFor(from, to, text, folded);
    // Counted once, as the new chunks were made: theirs, less the neighbours folded in.
    for (const Piece& piece : pieces) parts.inserted += piece.counts;
    parts.inserted = parts.inserted - folded;
    parts.removed = Collected(begin, end);
    parts.tree = text_->tree.Prepare(from, to, std::move(pieces));
    return edit;
  });
}

TextStore::Edit TextStore::PrepareReplace(std::uint64_t begin, std::uint64_t end,
                                          const TextSlice& slice) {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] {
    CheckLength(Size(), end - begin, slice.Size());
    Edit edit;
    edit.parts_ = std::make_unique<Edit::Parts>(text_->budget);
    Edit::Parts& parts = *edit.parts_;
    parts.begin = begin;
    parts.end = end;
    // The slice carries its counts, so its text needn't be read again.
    parts.inserted = slice.Counts();
    text_->SealTail();
    parts.removed = Collected(begin, end);
    std::vector<Piece> pieces;
    if (!slice.Empty()) pieces = text_->Coalesced(slice.pieces_->pieces);
    parts.tree = text_->tree.Prepare(begin, end, std::move(pieces));
    return edit;
  });
}

TextSlice TextStore::Apply(Edit&& edit) noexcept {
  Edit::Parts& parts = *edit.parts_;
  // The tail route is taken only for text that isn't empty, so a charge above zero tells the two
  // kinds of edit apart.
  if (parts.charged != 0) {
    text_->ApplyAppend(parts.appended, {});
    parts.charged = 0;
  } else {
    text_->tree.Apply(std::move(parts.tree));
    text_->Recount();
  }
  TextSlice removed = std::move(parts.removed);
  edit.parts_.reset();
  return removed;
}

TextSlice TextStore::Replace(std::uint64_t begin, std::uint64_t end, std::string_view text) {
  return Apply(PrepareReplace(begin, end, text));
}

TextSlice TextStore::Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice) {
  return Apply(PrepareReplace(begin, end, slice));
}

void TextStore::Insert(std::uint64_t at, std::string_view text) {
  // Returning early also keeps an empty insertion from sealing the open tail.
  if (!text.empty()) Replace(at, at, text);
}

void TextStore::Insert(std::uint64_t at, const TextSlice& slice) {
  if (!slice.Empty()) Replace(at, at, slice);
}

TextSlice TextStore::Cut(std::uint64_t begin, std::uint64_t end) {
  return Replace(begin, end, std::string_view());
}

TextSlice TextStore::Copy(std::uint64_t begin, std::uint64_t end) const {
  end = std::min(end, Size());
  begin = std::min(begin, end);
  return engine::ReportingOutOfMemory([&] { return Collected(begin, end); });
}

TextSlice TextStore::SliceOf(std::vector<std::string> blocks) const {
  return engine::ReportingOutOfMemory([&] {
    std::vector<Piece> pieces;
    pieces.reserve(blocks.size());
    for (std::string& block : blocks) {
      // Empty blocks are skipped so that the slice holds no piece of zero bytes.
      if (block.empty()) continue;
      auto chunk = std::make_shared<Chunk>(text_->budget);
      // Charged before it is taken, and given back with the chunk when a later block fails.
      text_->budget->Charge(block.size());
      chunk->bytes = std::move(block);
      pieces.push_back(WholeChunk(std::move(chunk)));
    }
    TextSlice slice;
    slice.pieces_ = std::make_unique<TextSlice::Pieces>(text_->budget);
    slice.pieces_->Take(std::move(pieces));
    return slice;
  });
}

// A text keeps the way it ends: "cd" added to "ab" gives "ab\ncd", and added to "ab\n" gives
// "ab\ncd\n". The result is the size before the append, so in the first case it is the offset of
// the break, not of "cd".
std::uint64_t TextStore::AppendLine(std::string_view line) {
  return engine::ReportingOutOfMemory([&] {
    const std::uint64_t at = Size();
    CheckLength(at, 0, line.size() + 1);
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
    CheckLength(at, 0, text->End() + 1);
    Piece records;
    records.run = text;
    records.end = text->End();
    std::vector<Piece> pieces;
    if (at != 0 && !EndsWithBreak()) {
      // After an open last line each line comes after a break of its own, until a line that is
      // empty or ends in a break leaves the text ending in a break; from there on the lines
      // follow as records. The lines of a run all end alike, so that is the first line or none.
      const std::uint64_t firstEnd = text->RecordStart(1) - 1;
      // After "ab", the lines "x" and "y" become "\n" and the records "x\ny", without their last
      // break. Two empty lines become "\n" for the first and one record "\n" for the second,
      // giving "ab\n\n".
      if (firstEnd == 0 || text->ByteAt(firstEnd - 1) == '\n') {
        pieces = text_->MakePieces("\n" + run->LineAt(0));
        records.begin = text->RecordStart(1);
      } else {
        pieces = text_->MakePieces("\n");
        records.end -= 1;
      }
    }
    // A run of one line that was written out above leaves no records, and no empty piece is added
    // for them.
    if (records.Size() != 0) {
      records.counts = text->CountsOf(records.begin, records.end);
      pieces.push_back(std::move(records));
    }
    // The pieces are made by now, so a failure while making them has left the store untouched.
    text_->SealTail();
    text_->Replace(at, at, std::move(pieces));
    return at;
  });
}

}  // namespace output_list
