// Undo and redo for the output list: each step remembers where an edit happened, the text it
// took out (as a slice, so even a huge step is cheap) and how many bytes it put in. A step is
// made ready before its edit and recorded after it without allocating, so that an edit and its
// step happen together or not at all.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "ui/output_list/store/text_store.h"

namespace output_list {

// What an undo or redo changed, for the layout and for placing the caret afterwards.
struct EditedRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;   // end of the text put back
  TextCounts removed;      // of the text taken out
  TextCounts inserted;     // of the text put back
  std::uint64_t line = 0;  // the line that holds `begin`
};

class EditHistory {
  struct Step;

 public:
  // A step made ready for an edit not made yet: whatever recording it needs is allocated (a
  // slot for a new step is held at the end of the undo list), so that Record cannot fail.
  // Dropped unrecorded it leaves the history as it was.
  class Pending {
   public:
    Pending() = default;
    Pending(Pending&& other) noexcept;
    Pending& operator=(Pending&& other) noexcept;
    ~Pending();

   private:
    friend class EditHistory;
    enum class Way { Nothing, GoOnTyping, JoinDeletion, NewStep };
    void Release() noexcept;

    EditHistory* history_ = nullptr;
    Way way_ = Way::Nothing;
    std::uint64_t at_ = 0;
    std::uint64_t insertedBytes_ = 0;
    bool typing_ = false;
    bool continuable_ = false;
    TextSlice joined_;  // the deletions joined, for JoinDeletion
  };

  // Makes ready the step of an edit at `at` that takes `removed` out and puts `insertedBytes`
  // bytes in. Typed text (`typing` true) merges into the last step when it goes on right after
  // the text that step put in last and nothing else was put in since, as in the toolkit's
  // editors: after earlier typing, after typing over a selection, after a paste, even after an
  // undo of a step that put nothing in. `continuable` tells whether typing may go on after what
  // this edit put in (not after a line break, nor after a series output). Backspace and Delete
  // typed next to earlier ones (`typing` true, nothing put in) merge into one step; typing never
  // merges into a deletion. Raises EOutOfMemory, the history as it was, when memory runs out.
  Pending Prepare(std::uint64_t at, const TextSlice& removed, std::uint64_t insertedBytes,
                  bool typing, bool continuable);
  // Records the edit `pending` was made ready for, once it is made: `removed` is what it took
  // out. A new edit clears what could be redone.
  void Record(Pending&& pending, TextSlice removed) noexcept;
  // Both at once, for an edit already made; raises EOutOfMemory, the history as it was.
  void Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes, bool typing,
              bool continuable);
  void Record(std::uint64_t at, TextSlice removed, std::uint64_t insertedBytes, bool typing) {
    Record(at, std::move(removed), insertedBytes, typing, typing && insertedBytes > 0);
  }
  // A slot for a step whose size is known only later (a group of appends).
  Pending PrepareAppends();
  // Records the appends `pending` was made ready for: `insertedBytes` bytes put in at `at`;
  // nothing when there are none.
  void RecordAppends(Pending&& pending, std::uint64_t at, std::uint64_t insertedBytes) noexcept;
  // Ends the current step: the next edit starts a step of its own even when it is typing.
  void CloseStep();

  bool CanUndo() const;
  bool CanRedo() const;
  // Undoes or redoes one step on `store`: either the step is carried out and moves to the other
  // list, or (raising EOutOfMemory) the text and both lists stay as they were.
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
  // The steps that are not slots held for edits being made.
  std::size_t StepsToUndo() const { return undo_.size() - slots_; }

  std::deque<Step> undo_;  // the oldest first, so that it is dropped cheaply
  std::vector<Step> redo_;
  std::size_t slots_ = 0;  // at the end of undo_, held by Pending steps
  bool stepOpen_ = false;
  // Insertions counted from the first: typing joins a step only when the step's own insertion
  // is the last one made.
  std::uint64_t insertions_ = 0;
};

}  // namespace output_list
