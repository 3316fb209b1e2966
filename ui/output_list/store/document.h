// The output list's document: its text, the history of its edits, the groups that make a run of
// appends one undo step, and the rule that gives the history's memory back to appends. Every
// edit is one call here, and either the whole edit with its undo step happens or nothing does:
// each call allocates all it needs before it changes anything. What changed comes back as one
// value, for the widget's layout, accessibility and signals to follow.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/output_list/store/edit_history.h"
#include "ui/output_list/store/text_store.h"

namespace engine {
class SeriesRun;
}

namespace output_list {

// How an edit joins the history.
enum class EditKind {
  Typed,     // typed text, or Backspace and Delete of a character: joins the typing before it
  Pasted,    // a text put in at once (paste, drop, a commit of the input method, Enter): typing
             // after it joins its step
  Replaced,  // a replacement for the program or an assistive technology: a step of its own
};

// What an edit, an undo, a redo or a group of appends changed. Byte offsets are of the text
// after it.
struct DocumentChange {
  bool changed = false;
  std::uint64_t at = 0;
  std::uint64_t removedBytes = 0;
  std::uint64_t insertedBytes = 0;
  TextCounts removed;
  TextCounts inserted;
  std::uint64_t firstLine = 0;  // the first line whose text changed
};

class Document {
 public:
  explicit Document(std::uint64_t capacityBytes = UINT64_MAX);

  const TextStore& Store() const { return store_; }
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }

  // Takes [begin, end) out and puts `text` (or `slice`, a slice of this document) in, as one
  // step of the history or as part of the step before (see EditKind). Raises EOutOfMemory with
  // the text and the history as they were when it cannot be done whole.
  DocumentChange Replace(std::uint64_t begin, std::uint64_t end, std::string_view text,
                         EditKind kind);
  DocumentChange Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice,
                         EditKind kind);
  // Moves [begin, end) to `to`, outside it, as one step: the stretch between them and the moved
  // text make one replacement, so that one undo puts both back. Typing may join it only when
  // the moved text ends where the replacement does (a move forward).
  DocumentChange Move(std::uint64_t begin, std::uint64_t end, std::uint64_t to);
  // One step back or forward; nothing when there is none. Raises EOutOfMemory with the text and
  // the history as they were.
  DocumentChange Undo();
  DocumentChange Redo();

  // The appends between the two make one undo step; groups nest. The step's slot is held when
  // the outer group begins (which may raise EOutOfMemory), so that ending it cannot fail. While
  // a group is open nothing can be undone or redone, and nothing but appends may be made (the
  // windows hold the user's input meanwhile).
  void BeginAppends();
  DocumentChange EndAppends() noexcept;
  bool Appending() const { return appendDepth_ > 0; }
  // The output list's append rule (TextStore::AppendLine, AppendRun), inside a group. When the
  // capacity is reached, the history's oldest steps give their memory back, but only when that
  // makes room: an append that would not fit even so raises EOutOfMemory with the text and the
  // history as they were.
  void AppendLine(std::string_view line);
  void AppendRun(const std::shared_ptr<const engine::SeriesRun>& run);

 private:
  template <class Edit>
  DocumentChange Apply(Edit&& prepared, EditKind kind, bool endsWithBreak);
  template <class Append>
  void WithRoom(Append&& append);

  TextStore store_;
  EditHistory history_;
  int appendDepth_ = 0;
  std::uint64_t appendStart_ = 0;
  TextCounts countsBeforeAppends_;
  // The first line the appends change: the last one, unless it has text, which they leave as
  // it is (they add a break after it).
  std::uint64_t appendFirstLine_ = 0;
  EditHistory::Pending appendStep_;
};

}  // namespace output_list
