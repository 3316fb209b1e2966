// The store fuzzer's model of what undo and redo must give back, kept without the history's
// rules: every text the document had, in order (whole when small, as a hash beyond), each
// marked when the edit that made it must have begun a step of its own (anything but typing).
// An undo must go back to one of the texts before, no further than the last such edit; a redo
// gives back exactly the text its undo left; and once an undo showed where a step began, an
// undo from the same text must go back there again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace output_list {

class PlainHistory {
 public:
  PlainHistory();

  // A new edit made `text`; `beginsStep` when it cannot have joined the step before.
  void Edited(const std::string& text, bool beginsStep);
  // After appends, which may give the oldest steps back to make room.
  void MayHaveDropped() { mayHaveDropped_ = true; }

  // Checks what the document says it can undo and redo; throws a Mismatch when it differs.
  void CheckCan(bool canUndo, bool canRedo);
  // After an undo or a redo that left `text`.
  void Undone(const std::string& text);
  void Redone(const std::string& text);

 private:
  struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::optional<std::string> text;  // kept whole while small
    bool operator==(const Fingerprint& other) const;
  };
  static Fingerprint Of(const std::string& text);

  std::vector<Fingerprint> texts_;
  std::vector<bool> beginsStep_;
  std::size_t current_ = 0;
  std::size_t floor_ = 0;  // texts below it were given back
  std::vector<std::size_t> redo_;
  // Where an undo from a text went, once seen.
  std::map<std::size_t, std::size_t> stepStarts_;
  bool mayHaveDropped_ = false;
};

}  // namespace output_list
