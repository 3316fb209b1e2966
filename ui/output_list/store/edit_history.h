// Undo and redo for the output list: each step remembers where an edit happened, the text it
// took out (as a slice, so even a huge step is cheap) and how many bytes it put in.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "ui/output_list/store/text_store.h"

namespace output_list {

// What an undo or redo changed, for placing the caret and the selection afterwards.
struct EditedRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;  // end of the text put back
};

class EditHistory {
 public:
  // Records an edit made at `at`: `removed` was taken out and `insertedBytes` bytes put in.
  // Typed text (`typing` true) merges into the last step when it goes on right after the text
  // that step put in last and nothing else was put in since, as in the toolkit's editors: after
  // earlier typing, after typing over a selection, after a paste, even after an undo of a step
  // that put nothing in. `continuable` tells whether typing may go on after what this edit put
  // in (not after a line break, nor after a series output). Backspace and Delete typed next to
  // earlier ones (`typing` true, nothing put in) merge into one step; typing never merges into a
  // deletion. A new edit clears what could be redone.
  void Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes, bool typing,
              bool continuable);
  void Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes, bool typing) {
    Record(at, std::move(removed), insertedBytes, typing, typing && insertedBytes > 0);
  }
  // Ends the current step: the next edit starts a step of its own even when it is typing.
  void CloseStep();

  bool CanUndo() const;
  bool CanRedo() const;
  // Undoes or redoes one step on `store`.
  EditedRange Undo(TextStore& store);
  EditedRange Redo(TextStore& store);

  // Forgets the oldest step, to give memory back; false when there is none.
  bool DropOldest();
  // The stored bytes that forgetting every step would give back: those only the steps keep.
  std::uint64_t BytesKeptOnlyHere() const;
  void Clear();

 private:
  static constexpr std::uint64_t kNoContinuation = UINT64_MAX;
  // Where typing may go on within a step, kept as it goes to redo and back.
  struct Continuation {
    std::uint64_t at = kNoContinuation;  // where typed text joins the step
    std::uint64_t insertion = 0;         // which insertion put in the text it joins
  };
  struct Step {
    std::uint64_t at = 0;
    TextSlice putBack;          // to insert at `at`
    std::uint64_t takeOut = 0;  // bytes to take out at `at` first
    bool typing = false;
    Continuation continuation;
  };
  // Carries out `step` on `store` and gives the step that reverses it.
  static Step Reverse(TextStore& store, const Step& step);

  std::deque<Step> undo_;  // the oldest first, so that it is dropped cheaply
  std::vector<Step> redo_;
  bool stepOpen_ = false;
  // Insertions counted from the first: typing joins a step only when the step's own insertion
  // is the last one made.
  std::uint64_t insertions_ = 0;
};

}  // namespace output_list
