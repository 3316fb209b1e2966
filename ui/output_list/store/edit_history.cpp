// Undo and redo of the output list's edits, each step holding a slice of the text it took out.
#include "ui/output_list/store/edit_history.h"

#include <utility>

#include "engine/failures.h"

namespace output_list {

void EditHistory::Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes,
                         bool typing, bool continuable) {
  engine::ReportingOutOfMemory([&] {
    redo_.clear();
    if (!undo_.empty() && removed.Empty() && insertedBytes > 0) {
      Step& last = undo_.back();
      // Typed text goes on from the text the last step put in, never from a deletion.
      const bool typingGoesOn =
          typing && last.continuation.at == at && last.continuation.insertion == insertions_;
      if (typingGoesOn) {
        last.takeOut += insertedBytes;
        last.continuation = {continuable ? at + insertedBytes : kNoContinuation, ++insertions_};
        stepOpen_ = true;
        return;
      }
    }
    if (stepOpen_ && !undo_.empty()) {
      Step& last = undo_.back();
      // Backspace and Delete typed one after the other, with nothing typed in between.
      if (typing && last.typing && insertedBytes == 0 && last.takeOut == 0 && !removed.Empty()) {
        if (at + removed.Size() == last.at) {
          removed.Append(last.putBack);
          last.putBack = std::move(removed);
          last.at = at;
          return;
        }
        if (at == last.at) {
          last.putBack.Append(removed);
          return;
        }
      }
    }
    if (removed.Empty() && insertedBytes == 0) return;
    Continuation continuation;
    if (insertedBytes > 0) {
      continuation = {continuable ? at + insertedBytes : kNoContinuation, ++insertions_};
    }
    undo_.push_back(Step{at, std::move(removed), insertedBytes, typing, continuation});
    // Backspace and Delete go on within the step only while nothing else comes between.
    stepOpen_ = typing;
  });
}

void EditHistory::CloseStep() {
  stepOpen_ = false;
  if (!undo_.empty()) undo_.back().continuation.at = kNoContinuation;
}

bool EditHistory::CanUndo() const {
  return !undo_.empty();
}
bool EditHistory::CanRedo() const {
  return !redo_.empty();
}

EditHistory::Step EditHistory::Reverse(TextStore& store, const Step& step) {
  // Putting a slice back makes no bytes, so once the cut is done nothing fails but memory for
  // the tree's nodes; then the cut text goes back where it was.
  TextSlice taken = store.Cut(step.at, step.at + step.takeOut);
  try {
    store.Insert(step.at, step.putBack);
  } catch (...) {
    store.Insert(step.at, taken);
    throw;
  }
  return Step{step.at, std::move(taken), step.putBack.Size(), false, {}};
}

EditedRange EditHistory::Undo(TextStore& store) {
  if (undo_.empty()) return {};
  return engine::ReportingOutOfMemory([&] {
    redo_.reserve(redo_.size() + 1);
    Step reversed = Reverse(store, undo_.back());
    reversed.continuation = undo_.back().continuation;
    undo_.pop_back();
    const EditedRange range{reversed.at, reversed.at + reversed.takeOut};
    redo_.push_back(std::move(reversed));
    stepOpen_ = false;
    return range;
  });
}

EditedRange EditHistory::Redo(TextStore& store) {
  if (redo_.empty()) return {};
  return engine::ReportingOutOfMemory([&] {
    Step reversed = Reverse(store, redo_.back());
    reversed.continuation = redo_.back().continuation;
    const EditedRange range{reversed.at, reversed.at + reversed.takeOut};
    try {
      undo_.push_back(std::move(reversed));
    } catch (...) {
      // Memory for the step itself: the history forgets what it cannot hold.
      redo_.clear();
      throw;
    }
    redo_.pop_back();
    stepOpen_ = false;
    return range;
  });
}

bool EditHistory::DropOldest() {
  if (!undo_.empty()) {
    undo_.pop_front();
    if (undo_.empty()) stepOpen_ = false;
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
    return TextSlice::BytesKeptOnlyBy(slices);
  });
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
  stepOpen_ = false;
}

}  // namespace output_list
