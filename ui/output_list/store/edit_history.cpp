// Undo and redo of the output list's edits, each step holding a slice of the text it took out.
#include "ui/output_list/store/edit_history.h"

#include <utility>

#include "engine/failures.h"

namespace output_list {

// Keeps undo and redo as two lists of steps, where a step holds a place, the text to insert there
// and the bytes to take out first. An edit passes through in two halves: Prepare decides whether
// it joins the last step or needs its own and does the allocating, then Record, called once the
// text has changed, fills in the result. A new step waits meanwhile as an empty slot at the end of
// undo_, counted in slots_, and undo and redo are refused while one is held. Undo and Redo apply a
// step to the store and turn the text it took out into the opposite step on the other list.
EditHistory::Pending::Pending(Pending&& other) noexcept
    : history_(std::exchange(other.history_, nullptr)),
      way_(other.way_),
      at_(other.at_),
      insertedBytes_(other.insertedBytes_),
      typing_(other.typing_),
      continuable_(other.continuable_),
      joined_(std::move(other.joined_)) {}

// The slot this object may hold is given back first, or it would stay counted in slots_ with
// nobody to fill it. The source loses its history_, so one slot has one owner.
EditHistory::Pending& EditHistory::Pending::operator=(Pending&& other) noexcept {
  if (this != &other) {
    Release();
    history_ = std::exchange(other.history_, nullptr);
    way_ = other.way_;
    at_ = other.at_;
    insertedBytes_ = other.insertedBytes_;
    typing_ = other.typing_;
    continuable_ = other.continuable_;
    joined_ = std::move(other.joined_);
  }
  return *this;
}

EditHistory::Pending::~Pending() {
  Release();
}

// Just NewStep holds a slot; the other ways leave the undo list untouched until Record. Slots are
// empty and sit together at the end, so popping the last one is right whichever Pending lets go. A
// null history_ means the step was moved away, recorded or never made ready.
void EditHistory::Pending::Release() noexcept {
  if (history_ && way_ == Way::NewStep) {
    history_->undo_.pop_back();
    --history_->slots_;
  }
  history_ = nullptr;
}

EditHistory::Pending EditHistory::Prepare(std::uint64_t at, const TextSlice& removed,
                                          std::uint64_t insertedBytes, bool typing,
                                          bool continuable) {
  return engine::ReportingOutOfMemory([&] {
    Pending pending;
    pending.at_ = at;
    pending.insertedBytes_ = insertedBytes;
    pending.typing_ = typing;
    pending.continuable_ = continuable;
    // With a slot held, undo_.back() would be that empty slot and not the last step, so nothing is
    // joined then.
    if (StepsToUndo() > 0 && slots_ == 0) {
      const Step& last = undo_.back();
      // Typed text goes on from the text the last step put in, never from a deletion.
      if (typing && removed.Empty() && insertedBytes > 0 && last.continuation.at == at &&
          last.continuation.insertion == insertions_) {
        // For example, a step that put 3 bytes in at 10 continues at 13, so typing at 13 joins it.
        // The insertion number rejects a place that matches by chance after another insertion,
        // even one undone since; deletions do not raise it.
        pending.way_ = Pending::Way::GoOnTyping;
      } else if (stepOpen_ && typing && last.typing && insertedBytes == 0 && last.takeOut == 0 &&
                 !removed.Empty()) {
        // Backspace and Delete typed one after the other, with nothing typed in between.
        if (at + removed.Size() == last.at) {
          // Backspace: with the last deletion at 10, taking out [9, 10) ends where that one began,
          // so the new text goes in front and the step moves to 9. The join is built in the
          // Pending, so the last step stays as it was if this fails or is dropped.
          pending.joined_ = removed.Joined(last.putBack);
          pending.way_ = Pending::Way::JoinDeletion;
        } else if (at == last.at) {
          // Delete: the text after the caret moves up to the same offset, so the newly removed
          // text belongs behind what was removed before.
          pending.joined_ = last.putBack.Joined(removed);
          pending.at_ = last.at;
          pending.way_ = Pending::Way::JoinDeletion;
        }
      }
    }
    // An edit that takes nothing out and puts nothing in gets no slot, and so leaves no empty step
    // to undo.
    if (pending.way_ == Pending::Way::Nothing && (!removed.Empty() || insertedBytes > 0)) {
      undo_.emplace_back();
      // Counted after the slot exists, so that a failed allocation leaves slots_ in agreement with
      // the list.
      ++slots_;
      pending.way_ = Pending::Way::NewStep;
    }
    // Set last: until then the destructor of `pending` does nothing, so an exception above cannot
    // make it pop a step it does not own.
    pending.history_ = this;
    return pending;
  });
}

void EditHistory::Record(Pending&& pending, TextSlice removed) noexcept {
  if (pending.history_ != this) return;
  // From here the slot belongs to the history; left set, the destructor would pop the step just
  // recorded.
  pending.history_ = nullptr;
  redo_.clear();
  const std::uint64_t at = pending.at_;
  const std::uint64_t inserted = pending.insertedBytes_;
  const auto continuation = [&] {
    // The count goes up even when typing may not go on here, which also ends the continuation of
    // earlier steps.
    return Continuation{pending.continuable_ ? at + inserted : kNoContinuation, ++insertions_};
  };
  switch (pending.way_) {
    case Pending::Way::Nothing:
      return;
    case Pending::Way::GoOnTyping: {
      Step& last = undo_.back();
      // The place and the text to put back stay as they are: after typing 3 bytes and then 1 more,
      // takeOut is 4 and one undo removes them together.
      last.takeOut += inserted;
      last.continuation = continuation();
      stepOpen_ = true;
      return;
    }
    case Pending::Way::JoinDeletion: {
      Step& last = undo_.back();
      last.putBack = std::move(pending.joined_);
      last.at = at;
      return;
    }
    case Pending::Way::NewStep: {
      // The slot at the end stops being counted as held and thereby becomes the newest step.
      --slots_;
      Step& step = undo_.back();
      step = Step{at, std::move(removed), inserted, pending.typing_, {}};
      // A plain deletion keeps the default continuation, which is what stops later typing from
      // joining it.
      if (inserted > 0) step.continuation = continuation();
      // Backspace and Delete go on within the step only while nothing else comes between.
      stepOpen_ = pending.typing_;
      return;
    }
  }
}

void EditHistory::Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes,
                         bool typing, bool continuable) {
  // Prepare reads `removed` before the next line moves it away.
  Pending pending = Prepare(at, removed, insertedBytes, typing, continuable);
  Record(std::move(pending), std::move(removed));
}

EditHistory::Pending EditHistory::PrepareAppends() {
  return engine::ReportingOutOfMemory([&] {
    Pending pending;
    undo_.emplace_back();
    ++slots_;
    pending.way_ = Pending::Way::NewStep;
    pending.history_ = this;
    return pending;
  });
}

void EditHistory::RecordAppends(Pending&& pending, std::uint64_t at,
                                std::uint64_t insertedBytes) noexcept {
  if (insertedBytes == 0) {
    // `pending` is a reference, so returning alone would leave the slot held until the caller's
    // object dies. Moving it into a local gives the slot back here, and the redo list survives a
    // group that added nothing.
    Pending dropped = std::move(pending);
    return;
  }
  pending.at_ = at;
  pending.insertedBytes_ = insertedBytes;
  pending.typing_ = false;
  pending.continuable_ = false;
  Record(std::move(pending), TextSlice());
}

void EditHistory::CloseStep() {
  stepOpen_ = false;
  // Indexed from StepsToUndo() because slots may lie behind the last real step.
  if (StepsToUndo() > 0) undo_[StepsToUndo() - 1].continuation.at = kNoContinuation;
}

bool EditHistory::CanUndo() const {
  return StepsToUndo() > 0 && slots_ == 0;
}
bool EditHistory::CanRedo() const {
  return !redo_.empty() && slots_ == 0;
}

EditedRange EditHistory::Undo(TextStore& store) {
  if (!CanUndo()) return {};
  return engine::ReportingOutOfMemory([&] {
    Step& step = undo_.back();
    // Room is made before the text changes, so that the push_back below needs no allocation.
    redo_.reserve(redo_.size() + 1);
    // Looked up before the edit, which is sound because the text before step.at does not change.
    const std::uint64_t line = store.LineOf(step.at);
    TextStore::Edit edit = store.PrepareReplace(step.at, step.at + step.takeOut, step.putBack);
    // From here nothing fails: the text and both lists change together.
    const EditedRange range{step.at, step.at + step.putBack.Size(), edit.Removed().Counts(),
                            step.putBack.Counts(), line};
    TextSlice taken = store.Apply(std::move(edit));
    // The step is mirrored: undoing an insertion of "ab" at 1 yields a redo step that puts "ab"
    // back at 1 and takes out 0 bytes. The continuation travels along, so after a redo typing can
    // go on if nothing was inserted since; typing is false, so deletions no longer join it.
    redo_.push_back(Step{step.at, std::move(taken), step.putBack.Size(), false, step.continuation});
    undo_.pop_back();
    stepOpen_ = false;
    return range;
  });
}

EditedRange EditHistory::Redo(TextStore& store) {
  if (!CanRedo()) return {};
  return engine::ReportingOutOfMemory([&] {
    Step& step = redo_.back();
    const std::uint64_t line = store.LineOf(step.at);
    TextStore::Edit edit = store.PrepareReplace(step.at, step.at + step.takeOut, step.putBack);
    // Comes after the other steps that can fail, so an exception cannot leave an uncounted empty
    // step at the end of the list.
    undo_.emplace_back();
    // From here nothing fails: the text and both lists change together.
    const EditedRange range{step.at, step.at + step.putBack.Size(), edit.Removed().Counts(),
                            step.putBack.Counts(), line};
    TextSlice taken = store.Apply(std::move(edit));
    undo_.back() = Step{step.at, std::move(taken), step.putBack.Size(), false, step.continuation};
    redo_.pop_back();
    stepOpen_ = false;
    return range;
  });
}

bool EditHistory::DropOldest() {
  if (StepsToUndo() > 0) {
    // Slots are at the other end, so while StepsToUndo() is above zero the front is a real step.
    undo_.pop_front();
    if (StepsToUndo() == 0) stepOpen_ = false;
    return true;
  }
  if (!redo_.empty()) {
    // The step farthest from the present is the first one put on the redo list.
    redo_.erase(redo_.begin());
    return true;
  }
  return false;
}

std::uint64_t EditHistory::BytesKeptOnlyHere() const {
  return engine::ReportingOutOfMemory([&] {
    std::vector<const TextSlice*> slices;
    slices.reserve(undo_.size() + redo_.size());
    for (const Step& step : undo_) slices.push_back(&step.putBack);
    for (const Step& step : redo_) slices.push_back(&step.putBack);
    // The slices go in together because text shared by two steps is kept by both, and asking about
    // either alone would miss it.
    return TextSlice::BytesKeptOnlyBy(slices);
  });
}

void EditHistory::Clear() {
  // Slots held for edits being made stay, empty, for their edits to fill.
  while (StepsToUndo() > 0) undo_.pop_front();
  redo_.clear();
  stepOpen_ = false;
}

}  // namespace output_list
