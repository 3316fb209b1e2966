// The document's edits: each one made ready whole (the store's new pieces and nodes, the
// history's step), then carried out by operations that cannot fail.
#include "ui/output_list/store/document.h"

#include <utility>

#include "engine/failures.h"

namespace output_list {

Document::Document(std::uint64_t capacityBytes) : store_(capacityBytes) {}

template <class Edit>
DocumentChange Document::Apply(Edit&& prepared, EditKind kind, bool endsWithBreak) {
  const bool typing = kind == EditKind::Typed;
  // Typing goes on after text, not after a line break, as the toolkit's editors take a break
  // for a block of its own.
  const std::uint64_t inserted = prepared.Inserted().bytes;
  const bool continuable = kind != EditKind::Replaced && inserted > 0 && !endsWithBreak;
  DocumentChange change;
  change.changed = true;
  change.at = prepared.Begin();
  change.removedBytes = prepared.End() - prepared.Begin();
  change.insertedBytes = inserted;
  change.removed = prepared.Removed().Counts();
  change.inserted = prepared.Inserted();
  change.firstLine = store_.LineOf(change.at);
  EditHistory::Pending step =
      history_.Prepare(change.at, prepared.Removed(), inserted, typing, continuable);
  // From here nothing fails: the text and its step change together.
  TextSlice removed = store_.Apply(std::move(prepared));
  history_.Record(std::move(step), std::move(removed));
  return change;
}

DocumentChange Document::Replace(std::uint64_t begin, std::uint64_t end, std::string_view text,
                                 EditKind kind) {
  end = std::min(end, store_.Size());
  begin = std::min(begin, end);
  if (begin == end && text.empty()) return {};
  return Apply(store_.PrepareReplace(begin, end, text), kind, !text.empty() && text.back() == '\n');
}

DocumentChange Document::Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice,
                                 EditKind kind) {
  end = std::min(end, store_.Size());
  begin = std::min(begin, end);
  if (begin == end && slice.Empty()) return {};
  const bool endsWithBreak = slice.EndsWithBreak();
  return Apply(store_.PrepareReplace(begin, end, slice), kind, endsWithBreak);
}

DocumentChange Document::Move(std::uint64_t begin, std::uint64_t end, std::uint64_t to) {
  end = std::min(end, store_.Size());
  begin = std::min(begin, end);
  to = std::min(to, store_.Size());
  if (begin == end || (to >= begin && to <= end)) return {};
  if (to > end) {
    const TextSlice moved = store_.Copy(end, to).Joined(store_.Copy(begin, end));
    return Replace(begin, to, moved, EditKind::Pasted);
  }
  const TextSlice moved = store_.Copy(begin, end).Joined(store_.Copy(to, begin));
  // The moved text ends before the replacement does: typing after it is a step of its own.
  return Replace(to, end, moved, EditKind::Replaced);
}

namespace {

DocumentChange Changed(const EditedRange& range) {
  DocumentChange change;
  change.changed = true;
  change.at = range.begin;
  change.removedBytes = range.removed.bytes;
  change.insertedBytes = range.end - range.begin;
  change.removed = range.removed;
  change.inserted = range.inserted;
  change.firstLine = range.line;
  return change;
}

}  // namespace

DocumentChange Document::Undo() {
  if (!history_.CanUndo()) return {};
  return Changed(history_.Undo(store_));
}

DocumentChange Document::Redo() {
  if (!history_.CanRedo()) return {};
  return Changed(history_.Redo(store_));
}

void Document::BeginAppends() {
  if (appendDepth_ > 0) {
    ++appendDepth_;
    return;
  }
  std::uint64_t firstLine = store_.LineCount() - 1;
  if (store_.LineEnd(firstLine) > store_.LineStart(firstLine)) ++firstLine;
  appendStep_ = history_.PrepareAppends();
  history_.CloseStep();
  appendStart_ = store_.Size();
  countsBeforeAppends_ = store_.Counts();
  appendFirstLine_ = firstLine;
  appendDepth_ = 1;
}

DocumentChange Document::EndAppends() noexcept {
  if (appendDepth_ == 0 || --appendDepth_ > 0) return {};
  const std::uint64_t end = store_.Size();
  history_.RecordAppends(std::move(appendStep_), appendStart_, end - appendStart_);
  if (end == appendStart_) return {};
  DocumentChange change;
  change.changed = true;
  change.at = appendStart_;
  change.insertedBytes = end - appendStart_;
  change.inserted = store_.Counts() - countsBeforeAppends_;
  change.firstLine = appendFirstLine_;
  return change;
}

template <class Append>
void Document::WithRoom(Append&& append) {
  try {
    append();
    return;
  } catch (const engine::EOutOfMemory&) {
    const std::uint64_t kept = history_.BytesKeptOnlyHere();
    if (kept == 0) throw;
    // Tried again with the room the steps would give back; the steps go only once it fits, the
    // oldest first, until the store is within its capacity again.
    const std::uint64_t capacity = store_.Capacity();
    store_.SetCapacity(capacity > UINT64_MAX - kept ? UINT64_MAX : capacity + kept);
    try {
      append();
    } catch (...) {
      store_.SetCapacity(capacity);
      throw;
    }
    store_.SetCapacity(capacity);
    while (store_.StoredBytes() > capacity && history_.DropOldest()) {
    }
  }
}

void Document::AppendLine(std::string_view line) {
  WithRoom([&] { store_.AppendLine(line); });
}

void Document::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  WithRoom([&] { store_.AppendRun(run); });
}

}  // namespace output_list
