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
  // Typing (`typing` true) right after earlier typing at the next position merges into its step,
  // and so do Backspace and Delete typed next to earlier ones (`typing` true, nothing put in);
  // typing never merges into a deletion.
  // A new edit clears what could be redone.
  void Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes, bool typing);
  // Ends the current step: the next edit starts a step of its own even when it is typing.
  void CloseStep();

  bool CanUndo() const;
  bool CanRedo() const;
  // Undoes or redoes one step on `store`.
  EditedRange Undo(TextStore& store);
  EditedRange Redo(TextStore& store);

  // Forgets the oldest step, to give memory back; false when there is none.
  bool DropOldest();
  void Clear();

 private:
  struct Step {
    std::uint64_t at = 0;
    TextSlice putBack;          // to insert at `at`
    std::uint64_t takeOut = 0;  // bytes to take out at `at` first
    bool typing = false;
  };
  // Carries out `step` on `store` and gives the step that reverses it.
  static Step Reverse(TextStore& store, const Step& step);

  std::deque<Step> undo_;  // the oldest first, so that it is dropped cheaply
  std::vector<Step> redo_;
  bool stepOpen_ = false;
};

}  // namespace output_list
