// The caret and the anchor kept inside the text, on character boundaries.
#include "ui/output_list/widget/selection.h"

namespace output_list {

std::uint64_t Selection::OnBoundary(std::uint64_t offset) const {
  offset = std::min(offset, store_.Size());
  return store_.OffsetAtUtf16(store_.Utf16Before(offset));
}

void Selection::Select(std::uint64_t anchor, std::uint64_t caret) {
  const std::uint64_t newAnchor = OnBoundary(anchor);
  caret_ = OnBoundary(caret);
  anchor_ = newAnchor;
}

void Selection::MoveCaret(std::uint64_t caret, bool extend) {
  caret_ = OnBoundary(caret);
  if (!extend) anchor_ = caret_;
}

void Selection::CollapseAfterEdit(std::uint64_t at) noexcept {
  caret_ = anchor_ = std::min(at, store_.Size());
}

}  // namespace output_list
