// The texts undo and redo must give back, checked as the document undoes and redoes.
#include "ui/output_list/store/fuzz/plain_history.h"

#include "ui/output_list/store/fuzz/store_checks.h"

namespace output_list {
namespace {

// Texts up to this size are kept whole; longer ones by their size and hash.
constexpr std::size_t kLongestKept = 4096;

}  // namespace

bool PlainHistory::Fingerprint::operator==(const Fingerprint& other) const {
  if (size != other.size || hash != other.hash) return false;
  return !text || !other.text || *text == *other.text;
}

PlainHistory::Fingerprint PlainHistory::Of(const std::string& text) {
  Fingerprint print;
  print.size = text.size();
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : text) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  }
  print.hash = hash;
  if (text.size() <= kLongestKept) print.text = text;
  return print;
}

PlainHistory::PlainHistory() {
  texts_.push_back(Of({}));
  beginsStep_.push_back(true);
}

void PlainHistory::Edited(const std::string& text, bool beginsStep) {
  // What could be redone is gone, and with it every text after the present one.
  texts_.resize(current_ + 1);
  beginsStep_.resize(current_ + 1);
  redo_.clear();
  stepStarts_.erase(stepStarts_.upper_bound(current_), stepStarts_.end());
  texts_.push_back(Of(text));
  beginsStep_.push_back(beginsStep);
  ++current_;
}

void PlainHistory::CheckCan(bool canUndo, bool canRedo) {
  if (!canUndo && current_ > floor_) {
    Expect(mayHaveDropped_, "nothing can be undone, though there were edits");
    floor_ = current_;
  }
  Expect(!canUndo || current_ > floor_, "an undo is offered before the first text");
  if (!canRedo && !redo_.empty()) {
    Expect(mayHaveDropped_, "nothing can be redone, though there were undos");
    redo_.clear();
  }
  Expect(!canRedo || !redo_.empty(), "a redo is offered after a new edit");
}

void PlainHistory::Undone(const std::string& text) {
  const Fingerprint now = Of(text);
  const auto known = stepStarts_.find(current_);
  std::size_t lowest = floor_;
  if (known != stepStarts_.end()) {
    lowest = known->second;
  } else {
    // No further back than the last edit that began a step of its own.
    for (std::size_t at = current_; at > floor_; --at) {
      if (beginsStep_[at]) {
        lowest = at - 1;
        break;
      }
    }
  }
  const std::size_t highest = known != stepStarts_.end() ? known->second : current_ - 1;
  for (std::size_t at = highest + 1; at-- > lowest;) {
    if (texts_[at] == now) {
      stepStarts_[current_] = at;
      redo_.push_back(current_);
      current_ = at;
      return;
    }
  }
  Fail("the undo gives a text that was not there at any point it may go back to (texts " +
       std::to_string(lowest) + " to " + std::to_string(highest) + ", from " +
       std::to_string(current_) + ")");
}

void PlainHistory::Redone(const std::string& text) {
  Expect(!redo_.empty(), "a redo with nothing undone");
  const std::size_t back = redo_.back();
  Expect(texts_[back] == Of(text), "the redo does not give back the text its undo left");
  redo_.pop_back();
  current_ = back;
}

}  // namespace output_list
