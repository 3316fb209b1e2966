// The output list's text: stored bytes and series runs side by side as pieces of one text, with
// the counts of bytes, characters and line breaks that find any position quickly at any size.
// Standard C++ only, so that it is tested without any window.
//
// Its parts, from the bottom: text_counts (counting a stretch of bytes), chunk_budget (stored
// chunks and the capacity they are charged to), run_text (a series run seen as text), piece (a
// stretch of either), piece_tree (the treap of pieces) and piece_text (the tree with its open
// tail, and the rules that keep it compact); text_store.cpp and text_slice.cpp hold the classes
// below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/output_list/store/text_counts.h"

namespace engine {
class SeriesRun;
}

namespace output_list {

class TextSlice;
struct PieceText;

// Positions are byte offsets into the UTF-8 text, from 0 to Counts().bytes; lines are numbered
// from 0 and a text of n breaks has n + 1 lines (the last one possibly empty).
class TextStore {
 public:
  // `capacityBytes` bounds what the text holds alive at once: the bytes of stored text (the text
  // itself, what the edit history keeps and what slices hold), and beyond a fixed allowance
  // (kFreeStructureBytes) the memory of the pieces and nodes that describe them. Series runs'
  // lines take no part in it.
  explicit TextStore(std::uint64_t capacityBytes = UINT64_MAX);
  ~TextStore();
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  const TextCounts& Counts() const;
  std::uint64_t Size() const { return Counts().bytes; }
  std::uint64_t LineCount() const { return Counts().breaks + 1; }
  bool Empty() const { return Size() == 0; }
  bool EndsWithBreak() const;
  std::uint64_t Capacity() const;
  // Sets the capacity; stored bytes beyond a lower one stay, and nothing more is stored until
  // they are given back below it.
  void SetCapacity(std::uint64_t capacityBytes) noexcept;
  // Bytes of stored text alive now, counted against the capacity.
  std::uint64_t StoredBytes() const;
  // Everything the text holds alive now: its stored bytes and the memory of its pieces and
  // nodes (and of the history's and the slices'), of which all but a fixed allowance counts
  // against the capacity too.
  std::uint64_t HeldBytes() const;
  // How many pieces the text is held in (walks them all: for tests and measurements of how
  // compact the store stays).
  std::uint64_t PieceCount() const;

  // Where line `line` begins, and where it ends: at its break, or at the end of the text.
  std::uint64_t LineStart(std::uint64_t line) const;
  std::uint64_t LineEnd(std::uint64_t line) const;
  // The line that holds `offset`; the offset of a break belongs to the line it ends.
  std::uint64_t LineOf(std::uint64_t offset) const;

  // Line `line` without its break.
  std::string Line(std::uint64_t line) const;
  // The bytes [begin, end). Raises EOutOfMemory when they are more than the capacity.
  std::string Text(std::uint64_t begin, std::uint64_t end) const;
  // Hands the bytes [begin, end) to `visit` in order, a stretch at a time, without making all of
  // them at once (runs are read a line at a time); `visit` returns false to stop early.
  void Read(std::uint64_t begin, std::uint64_t end,
            const std::function<bool(std::string_view)>& visit) const;

  // Conversions between byte offsets and UTF-16 positions; a byte offset inside a character
  // counts as the character's start.
  std::uint64_t Utf16Before(std::uint64_t offset) const;
  std::uint64_t OffsetAtUtf16(std::uint64_t utf16) const;

  // An edit made ready by PrepareReplace: whatever it needs is allocated and charged, the text
  // as it was; Apply then carries it out and cannot fail. Dropped unapplied, it gives back what
  // it took. A text it puts in must live until it is applied.
  class Edit {
   public:
    Edit();
    ~Edit();
    Edit(Edit&&) noexcept;
    Edit& operator=(Edit&&) noexcept;

    std::uint64_t Begin() const;  // where it takes out and puts in
    std::uint64_t End() const;    // the end of what it takes out, in the text before it
    // What it takes out, as the slice Apply gives.
    const TextSlice& Removed() const;
    const TextCounts& Inserted() const;

   private:
    friend class TextStore;
    struct Parts;
    std::unique_ptr<Parts> parts_;
  };
  // Makes ready the replacement of [begin, end) by `text` or `slice`; raises EOutOfMemory and
  // changes nothing when the text would pass the capacity or memory runs out. Nothing else may
  // change the store before the edit is applied or dropped.
  Edit PrepareReplace(std::uint64_t begin, std::uint64_t end, std::string_view text);
  Edit PrepareReplace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice);
  // Carries out `edit`, which this store made ready; gives what it took out.
  TextSlice Apply(Edit&& edit) noexcept;

  // Edits. Each raises EOutOfMemory and changes nothing when the text would pass the capacity or
  // memory runs out.
  // Replaces [begin, end) and gives what it took out.
  TextSlice Replace(std::uint64_t begin, std::uint64_t end, std::string_view text);
  TextSlice Replace(std::uint64_t begin, std::uint64_t end, const TextSlice& slice);
  void Insert(std::uint64_t at, std::string_view text);
  void Insert(std::uint64_t at, const TextSlice& slice);
  // Takes [begin, end) out of the text and gives it back as a slice.
  TextSlice Cut(std::uint64_t begin, std::uint64_t end);
  // [begin, end) as a slice: cheap, it shares the text's memory.
  TextSlice Copy(std::uint64_t begin, std::uint64_t end) const;
  // Bytes from elsewhere (UTF-8, lines broken by '\n') as a slice charged to this store, each
  // block (of at most kChunkBytes, ending where a character does) a chunk as it is: a long paste
  // made in blocks is copied no more on its way in. Raises EOutOfMemory, with nothing charged,
  // when they pass the capacity or memory runs out.
  TextSlice SliceOf(std::vector<std::string> blocks) const;

  // The output list's append rule: after an empty text or a break, the line and then a break;
  // after a last line without a break, a break and then the line. Gives the offset where the
  // appended bytes begin.
  std::uint64_t AppendLine(std::string_view line);
  // Appends every line of the run by the same rule, as if one by one, holding them as the rule.
  std::uint64_t AppendRun(const std::shared_ptr<const engine::SeriesRun>& run);

 private:
  // [begin, end) as a slice of the text's pieces.
  TextSlice Collected(std::uint64_t begin, std::uint64_t end) const;

  std::unique_ptr<PieceText> text_;
};

// A stretch of text cut out of a store or copied from it. It shares the store's memory, so
// holding one costs little; making its bytes is bounded by the store's capacity.
class TextSlice {
 public:
  TextSlice();
  ~TextSlice();
  TextSlice(TextSlice&&) noexcept;
  TextSlice& operator=(TextSlice&&) noexcept;
  TextSlice(const TextSlice&);
  TextSlice& operator=(const TextSlice&);

  const TextCounts& Counts() const;
  std::uint64_t Size() const { return Counts().bytes; }
  bool Empty() const { return Size() == 0; }

  // All its bytes; raises EOutOfMemory when they are more than the capacity of the store it
  // came from.
  std::string Text() const;
  void Read(const std::function<bool(std::string_view)>& visit) const;

  // Joins `after` to its end (the history merges deletions typed one after the other); nothing
  // changes when that fails.
  void Append(const TextSlice& after);
  // Whether its last byte is a line break (false when it is empty).
  bool EndsWithBreak() const;
  // The same slice with `after` joined to its end.
  TextSlice Joined(const TextSlice& after) const;

  // The stored bytes that nothing but `slices` keeps alive: what forgetting them all gives back
  // to the capacity.
  static std::uint64_t BytesKeptOnlyBy(const std::vector<const TextSlice*>& slices);

 private:
  friend class TextStore;
  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
};

}  // namespace output_list
