// The caret and the anchor of the output list, which keep themselves on character boundaries
// inside the text whatever they are given: the one place they change.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/output_list/store/text_store.h"

namespace output_list {

class Selection {
 public:
  explicit Selection(const TextStore& store) : store_(store) {}

  // The caret is where the selection ends, the anchor where it began.
  std::uint64_t Caret() const { return caret_; }
  std::uint64_t Anchor() const { return anchor_; }
  std::uint64_t Begin() const { return std::min(caret_, anchor_); }
  std::uint64_t End() const { return std::max(caret_, anchor_); }
  bool Empty() const { return caret_ == anchor_; }

  // Both ends, each moved inside the text and to the start of the character that holds it.
  void Select(std::uint64_t anchor, std::uint64_t caret);
  // The caret alone (the anchor stays when `extend`, else it follows).
  void MoveCaret(std::uint64_t caret, bool extend);
  void Collapse(std::uint64_t at) { Select(at, at); }
  // After an edit, at `at`, which the document gives on a boundary: only kept inside the text.
  // Cannot fail.
  void CollapseAfterEdit(std::uint64_t at) noexcept;

 private:
  std::uint64_t OnBoundary(std::uint64_t offset) const;

  const TextStore& store_;
  std::uint64_t caret_ = 0;
  std::uint64_t anchor_ = 0;
};

}  // namespace output_list
